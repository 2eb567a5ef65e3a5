/*
 * Holds the cache pointers that pawn scoring and the prefetches test before use; they start null,
 * and release sets them back to null so that later calls pass over the freed memory.
 */
#include "eval/tables.h"

#include <cstdlib>

#include "eval/eval.h"

TableSlot* evalTable;
TableSlot* pawnTable;
EvalCounters idleEvalCounters;

void AllocateEvalTables() {
    evalTable = AllocateSlots("eval hash", EVAL_HASH_ENTRIES);
    pawnTable = AllocateSlots("pawn hash", PAWN_HASH_ENTRIES);
}

void ClearEvalTables(int withPawnTable, int bShared) {
    if (evalTable) ClearSlots(evalTable, EVAL_HASH_ENTRIES, bShared);
    if (withPawnTable && pawnTable) ClearSlots(pawnTable, PAWN_HASH_ENTRIES, bShared);
}

void ReleaseEvalTables() {
    FreeSlots(pawnTable, PAWN_HASH_ENTRIES);
    FreeSlots(evalTable, EVAL_HASH_ENTRIES);
    pawnTable = nullptr;
    evalTable = nullptr;
}
