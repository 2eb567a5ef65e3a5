#pragma once

#include "board/board.h"

// The engine's game: new games, the draw rules announced, the expected reply
// on the board while pondering, the book.

// Puts the start position on the game and forgets everything of the last
// game: the search's tables, killers and history, the book and ponder state.
void NewGame();

// Prints (and logs) the first draw rule that holds after the last recorded
// move; true when one does.
bool AnnounceDraw();

// Takes the expected reply back when it stands on the game position; does
// nothing the second time.
void TakeBackPonderMove();

// True when the FEN reads as a position that lacks a king of either side. The
// board takes such positions (perft and the tests set them up), but the
// engine plays no game from one. Several kings of a side are no reason.
bool FenLacksKing(const char* szFen);

// The book's move for the game position, while the book is switched on and
// the game in its first 60 half-moves: one that is legal there and among the
// root moves the search would choose from (rootMoves), since a restricted
// root takes no other. False when the book has none of those. A polyglot
// book named (BookFile) answers in place of the engine's own, within its own
// half-moves (BookDepth), and a refused one leaves the engine without a book.
bool FindBookMove(Move& move);

