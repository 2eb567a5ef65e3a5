#pragma once

#include <cstdint>

const int BENCH_DEPTH = 9;
const uint32_t BENCH_HASH_ENTRIES = 1048576;  // 16 megabytes, whatever the settings say

// Searches the bench positions to the given depth, each from a new game with
// a table of BENCH_HASH_ENTRIES slots, no book, no tablebases, no input and
// no reports, and hands each position's result to onPosition (unless null);
// returns the total node count, the signature of the engine's behaviour.
uint64_t RunBench(int depth, void (*onPosition)(int index, const char* szFen, int score, uint64_t nodes));
