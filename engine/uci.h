#pragma once

#include "search/deepening.h"
#include "search/search.h"

// Handles the UCI command in szLine whose first word is szCommand. Words the
// protocol does not know are ignored. Returns after every command but quit.
void HandleUciCommand();

// The last go plays a game move (a clock or a move time), not an analysis:
// only then may the book answer or a level play. The book knows positions,
// not the way the front end sent them; its option and the game's first
// half-moves are the loop's to check.
int GoPlaysGameMove();

// No go has been seen yet, as a run starts.
void SetUciDefaults();

// The info line of a report: depth, score (cp, or mate in moves), a bound
// after a fail high or low, nodes, speed, time and the line.
void FormatUciInfo(char* szText, const SearchReport& report);
void PrintUciInfo(const SearchReport& report);

// The root move the search starts on, once the search has run a second.
void PrintCurrentMove(const Move& move, int number);

// The end of a search under UCI, from its answer: the last line, or lines,
// and the best move with the reply the line expects. The last line before
// the move is always the move's own; a root without a legal move gets its
// score, mate 0 or cp 0, and bestmove 0000.
void SendBestMove(const SearchAnswer& answer);

// A book move under UCI: its line with a score, that it is the book's, and
// the move.
void SendBookMove(const Move& move);
