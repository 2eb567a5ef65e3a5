#pragma once

#include <cstdint>

#include "board/board.h"

// Fills list (room for MAX_MOVES) with the legal moves of the side to move,
// with MF_CHECK on every checking move and the ordering score in nScore.
// With capturesOnly, only captures (en passant included) and promotions.
// Order: king, queen, rook, bishop and knight moves by ascending origin and
// destination, then castling king side before queen side, then pawn moves by
// ascending origin and destination with promotions to Q, R, B, N.
void GenerateMoves(const Position& pos, Move list[], uint16_t& count, int capturesOnly);

// The same list, found by trying every pseudo-legal move on the bitboards.
// GenerateMoves falls back on it for positions no game reaches (a missing or
// extra king, a side to move that could take the other king, more pieces than
// the list has room for); the tests hold the two against each other.
int GenerateMovesByTrial(const Position& pos, Move list[], int capturesOnly);
