#pragma once

#include "board/board.h"

// Plays a move that GenerateMoves made for this very position and writes the
// save fields of the move. Returns the code of the piece taken, 0 if none.
int MakeMove(Move& move, Position& pos);

// Takes back the move last made with the same record.
void UnmakeMove(const Move& move, Position& pos);

// Passes the turn; the record becomes the null move's path entry.
void MakeNullMove(Move& move, Position& pos);
void UnmakeNullMove(const Move& move, Position& pos);
