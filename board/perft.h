#pragma once

#include <cstdint>

#include "board/board.h"

// Leaves of the legal move tree to the given depth (at least 1; depth 0 is one
// leaf). When onRootMove is given (divide), it gets each root move with the
// leaves below it, in the generator's order.
uint64_t Perft(int depth, Position& pos, void (*onRootMove)(const Move& move, uint64_t leaves));
