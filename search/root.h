#pragma once

#include <cstdint>

#include "search/search.h"

const int THINKING_TEXT_SIZE = 512;

// Forgets the thread's last result and its killers: a new search, which
// depth 1 starts by itself.
void NewSearch(SearchThread& t);

// One iteration of the thread at the root inside an aspiration window around
// the last score; returns the iteration's score, or the last good result's
// when the iteration found none. For the main thread, bestMove is the first
// move of the line kept; it is cleared when no line exists at all.
int SearchRoot(SearchThread& t, int depth);

// Called by the search whenever a root move becomes best: keeps the marks the
// clock reads and, on the main thread, prints the thinking line with "!"
// after a fail high and "?" after a fail low.
void ReportRootMove(SearchThread& t, int v, int alpha, int beta);

// Prints (while posting), logs and, with kibitz allowed and wanted, kibitzes
// one thinking line of the main thread's rootLine with the nodes of all
// threads. side is the side to move at the root, used
// for the point of view in analysis.
void PrintThinkingLine(int score, int side, const char* szMark, int kibitz);

// The thinking line of rootLine for the score (already from the point of view
// shown) after elapsed milliseconds, line end included.
void FormatThinkingLine(char* szText, int score, const char* szMark, uint32_t elapsed);

// The same as a UCI info line: depth, score (cp, or mate in moves), a bound
// after a fail high or low, nodes, speed, time and the line.
void FormatUciInfo(char* szText, int score, const char* szMark, uint32_t elapsed);
