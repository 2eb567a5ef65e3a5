#pragma once

#include <cstdint>

#include "board/board.h"

// Move-ordering scores, in bands. The generator scores captures from
// ORDER_CAPTURE up and quiet moves 0; the search adds history (kept below
// ORDER_UNREDUCED), lifts killers and puts its hash and internal-deepening
// moves above everything.
//   ORDER_IID_MOVE         first: the internal-deepening search's best move
//   ORDER_HASH_MOVE        the move the transposition table remembers
//   ORDER_CAPTURE + ...    captures: 16 x victim - attacker above the base
//   ORDER_KILLER_FIRST     the killers of the ply, just above the base: below
//   ORDER_KILLER_SECOND    every capture but the king's of a rook, minor or pawn,
//                          which comes out below the base and below the killers
//   ORDER_UNREDUCED        moves scored from here on are never reduced
//   0 ... ORDER_HISTORY_LIMIT  quiet moves by their history
const int ORDER_CAPTURE = 1 << 21;
const int ORDER_KILLER_FIRST = ORDER_CAPTURE + 2;
const int ORDER_KILLER_SECOND = ORDER_CAPTURE + 1;
const int ORDER_UNREDUCED = ORDER_CAPTURE / 2;
const int ORDER_HISTORY_LIMIT = ORDER_UNREDUCED - 1;
const int ORDER_HASH_MOVE = ORDER_CAPTURE / 2 * 5;
const int ORDER_IID_MOVE = ORDER_CAPTURE * 4;

// Fills list (room for MAX_MOVES) with the legal moves of the side to move,
// with MF_CHECK on every checking move and the ordering score in nScore.
// With capturesOnly, only captures (en passant included) and promotions.
// Order: king, queen, rook, bishop and knight moves by ascending origin and
// destination, then castling king side before queen side, then pawn moves by
// ascending origin and destination with promotions to Q, R, B, N.
void GenerateMoves(const Position& pos, Move list[], uint16_t& count, int capturesOnly);

// How many legal moves the position has: GenerateMoves's count, without the
// list (perft's last ply).
int CountMoves(const Position& pos);

// The same list, found by trying every pseudo-legal move on the bitboards.
// GenerateMoves falls back on it for positions no game reaches (a missing or
// extra king, a side to move that could take the other king, more pieces than
// the list has room for); the tests hold the two against each other.
int GenerateMovesByTrial(const Position& pos, Move list[], int capturesOnly);
