#pragma once

#include <cstdint>

#include "board/board.h"

// Leaves of the legal move tree to the given depth (at least 1; depth 0 is one
// leaf). With divide, one line per root move goes to standard output.
uint64_t Perft(int depth, Position& pos, int divide);
