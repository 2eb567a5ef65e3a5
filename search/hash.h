#pragma once

#include <cstdint>

#include "board/board.h"
#include "eval/eval.h"
#include "search/search.h"

enum { PROBE_NONE, PROBE_FOUND, PROBE_CUT };

// The transposition table's size as the front end may set it, in megabytes.
const int MIN_HASH_MB = 1;
const int MAX_HASH_MB = 2048;

// Allocates and clears the three tables; 0 when the transposition table
// cannot be had. A missing evaluation or pawn table is no failure. Neither
// this nor ReleaseHashTables runs while helpers search.
int AllocateHashTables();

void ClearHashTables(int withPawnTable);

// Logs the statistics and frees the tables.
void ReleaseHashTables();

// The transposition table's slots for a size in megabytes, as the settings
// file, xboard's memory and UCI's Hash give it: the largest power of two of
// megabytes not above the value, within 1 to 2048.
uint32_t HashEntriesForMegabytes(int megabytes);

// Gives the transposition table the slots of HashEntriesForMegabytes and
// clears the tables; 1 when done. When the memory cannot be had the old size
// stays and the result is 0; -1 when not even that can be had again, and
// there is no table at all.
int ResizeHashTable(int megabytes);

// The entry a transposition-table slot holds.
HashEntry ReadHashSlot(TableSlot& slot);

// Looks up the position with key sig at a node with the given remaining depth,
// distance from the root and window. PROBE_CUT: score ends the node.
// PROBE_FOUND: the slot holds the position (its move, if any, is in found)
// but allows no cut. PROBE_NONE: the slot holds something else. The
// statistics go to the counters of the thread that probes.
int ProbeHash(uint64_t sig, int depth, int ply, int alpha, int beta, int& score, HashEntry& found,
              HashCounters& counters);

// Fetches the slots of the position with key sig, in the transposition and
// evaluation tables, for a probe soon to come.
inline void PrefetchHash(uint64_t sig) {
    if (transTable) PrefetchSlot(transTable[(uint32_t)sig & (nHashEntries - 1)]);
    PrefetchEval(sig);
}

// Overwrites the slot of key; move may be null when the node has none.
void StoreHash(uint64_t key, int depth, int ply, int score, int bound, const Move* move, HashCounters& counters);
