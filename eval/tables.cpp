#include "eval/tables.h"

#include <cstdlib>

#include "core/log.h"
#include "eval/eval.h"

TableSlot* evalTable;
TableSlot* pawnTable;
EvalCounters idleEvalCounters;

static TableSlot* AllocateTable(const char* szName, uint32_t entries) {
    const uint32_t bytes = entries * (uint32_t)sizeof(TableSlot);
    WriteLog("allocating %s hash table of %ld (%dMB) size, each entry is %d bytes\n", szName, (long)bytes,
             (int)(bytes >> 20), (int)sizeof(TableSlot));
    // Zeroed memory from the system costs nothing until a slot is written.
    return (TableSlot*)std::calloc(entries, sizeof(TableSlot));
}

void AllocateEvalTables() {
    evalTable = AllocateTable("eval", EVAL_HASH_ENTRIES);
    pawnTable = AllocateTable("pawn", PAWN_HASH_ENTRIES);
}

void ClearEvalTables(int withPawnTable, int bShared) {
    if (evalTable) ClearSlots(evalTable, EVAL_HASH_ENTRIES, bShared);
    if (withPawnTable && pawnTable) ClearSlots(pawnTable, PAWN_HASH_ENTRIES, bShared);
}

void ReleaseEvalTables() {
    std::free(pawnTable);
    std::free(evalTable);
    pawnTable = nullptr;
    evalTable = nullptr;
}
