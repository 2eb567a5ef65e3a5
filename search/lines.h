#pragma once

#include "search/search.h"

// A search that shows several lines: each iteration searches the best root
// move, then the best of the others, and so on, every line inside its own
// aspiration window around its last score. The main thread's root state is
// always the best line's, so that the move played, the expected reply and
// the clock read it as in a search of one line.

// Forgets the lines of the last search; depth 1 of a new search.
void StartLines();

// One iteration of every line at the depth; the lines are then ordered best
// first and reported. Returns the best line's score. A stop before every
// line is done goes back to the lines of the last complete iteration; in
// depth 1, it leaves the lines found so far.
int SearchLines(SearchThread& t, int depth);

// The scores of the lines that hold a move and a score, each first move
// once, the main thread's line first; returns their count.
int LineScores(int scores[MAX_LINES]);

// Makes line k of those LineScores counts the first: the main thread's root
// state, and so the move played, are then its own.
void PreferLine(int k);

// Reports every line (the best from the main thread's root state), each at
// the depth it was last completed, which is one depth for all but in depth 1;
// a line whose first move an earlier one has taken meanwhile is left out.
void ReportLines();

// The reports ReportLines makes, kept: each with a copy of its line in
// copies, to which it points. Returns their count.
int CopyLineReports(SearchReport reports[MAX_LINES], PvLine copies[MAX_LINES]);
