#pragma once

#include <cstdint>

#include "board/board.h"

extern int bEvalTrace;  // print the running score at each stage (the eval command)

// Side to move's score of the position, clamped to [lower, upper].
int Evaluate(const Position& pos, int lower, int upper);
