#pragma once

#include <cstdint>

#include "board/board.h"
#include "search/search.h"

extern int bEvalTrace;  // print the running score at each stage (the eval command)

// Side to move's score of the position, clamped to [lower, upper], counting
// its table use on the counters of the thread that asks; outside a search,
// on the main thread's.
int Evaluate(const Position& pos, int lower, int upper, HashCounters& counters);
int Evaluate(const Position& pos, int lower, int upper);
