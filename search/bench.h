#pragma once

#include <cstdint>

const int BENCH_DEPTH = 9;
const uint32_t BENCH_HASH_ENTRIES = 1048576;  // 16 megabytes, whatever the settings say

// Searches the bench positions to the given depth, each from a new game with
// a table of BENCH_HASH_ENTRIES slots, no book, no tablebases, no input.
// With print, one line per position; returns the total node count.
uint64_t RunBench(int depth, int print);

extern int nBenchDepth;  // depth of PrintBench, BENCH_DEPTH unless a command line says otherwise

// The bench as a program runs it: every position at nBenchDepth, then the
// speed and the signature line "Bench: <nodes>".
void PrintBench();
