#pragma once

#include <cstdint>

#include "board/board.h"
#include "search/search.h"

enum { PROBE_NONE, PROBE_FOUND, PROBE_CUT };

// Allocates and clears the three tables; 0 when the transposition table
// cannot be had. A missing evaluation or pawn table is no failure.
int AllocateHashTables();

void ClearHashTables(int withPawnTable);

// Logs the statistics and frees the tables.
void ReleaseHashTables();

// Looks up the position with key sig at a node with the given remaining depth,
// distance from the root and window. PROBE_CUT: score ends the node.
// PROBE_FOUND: the slot holds the position (its move, if any, is in found)
// but allows no cut. PROBE_NONE: the slot holds something else.
int ProbeHash(uint64_t sig, int depth, int ply, int alpha, int beta, int& score, HashEntry& found);

// Overwrites the slot of key; move may be null when the node has none.
void StoreHash(uint64_t key, int depth, int ply, int score, int bound, const Move* move);
