#pragma once

#include <cstdint>

#include "board/board.h"
#include "eval/eval.h"

// Pawn-structure score of the position, White's view (positive favours
// White). pawnKey is the key of its pawns, kings, rooks and queens, equal to
// ComputePawnSig; the pawn table caches the score under it.
int EvaluatePawns(const Position& pos, uint64_t pawnKey, EvalCounters& counters);

// The same outside a search.
int EvaluatePawns(const Position& pos, uint64_t pawnKey);
