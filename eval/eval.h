#pragma once

#include <cstdint>

#include "board/board.h"
#include "core/table.h"

const uint32_t EVAL_HASH_ENTRIES = 2097152;  // 32 megabytes
const uint32_t PAWN_HASH_ENTRIES = 1048576;  // 16 megabytes

// The evaluation's table statistics. Each searching thread keeps a record of
// its own, and evaluations outside a search count on idleEvalCounters; the log
// adds them up at quit. The evaluation table's four are always counted, the
// pawn table's only while logging.
struct EvalCounters {
    int nEvalProbes;
    int nEvalHits;
    int nEvalSaves;
    int nEvalBails;              // stores skipped: the slot held the key already
    int nPawnProbes;
    int nPawnHits;
    int nPawnSaves;
    int nPawnBails;
};

extern TableSlot* evalTable;           // EVAL_HASH_ENTRIES slots, or null: evaluate without it
extern TableSlot* pawnTable;           // PAWN_HASH_ENTRIES slots, or null
extern EvalCounters idleEvalCounters;  // evaluations outside a search
extern int bEvalTrace;                 // trace the running score at each stage (the eval command)

// Gets the running score and the stage's name while bEvalTrace is set.
extern void (*evalTraceHook)(int score, const char* szStage);

// Side to move's score of the position, clamped to [lower, upper], counting
// its table use on the counters of the thread that asks.
int Evaluate(const Position& pos, int lower, int upper, EvalCounters& counters);

// The same outside a search: the eval command, tests.
int Evaluate(const Position& pos, int lower, int upper);

// Fetches the evaluation table's slot for the position with key sig, for an
// evaluation soon to come.
inline void PrefetchEval(uint64_t sig) {
    if (evalTable) PrefetchSlot(evalTable[sig & (EVAL_HASH_ENTRIES - 1)]);
}

// The same for the pawn table's slot of a pawn key.
inline void PrefetchPawns(uint64_t pawnKey) {
    if (pawnTable) PrefetchSlot(pawnTable[pawnKey & (PAWN_HASH_ENTRIES - 1)]);
}
