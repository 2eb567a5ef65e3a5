#include "core/table.h"

#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/platform.h"

std::atomic<int> bHashTablesUsed;

void ClearSlots(TableSlot* slots, size_t count, int bShared) {
    if (!bShared) {
        std::memset((void*)slots, 0, count * sizeof(TableSlot));
        return;
    }
    for (size_t i = 0; i < count; i++) {
        StoreWord(slots[i].check, 0);
        StoreWord(slots[i].data, 0);
    }
}

TableSlot* AllocateSlots(const char* szName, uint32_t count) {
    const uint32_t bytes = count * (uint32_t)sizeof(TableSlot);
    WriteLog("allocating %s table of %ld (%dMB) size, each entry is %d bytes\n", szName, (long)bytes,
             (int)(bytes >> 20), (int)sizeof(TableSlot));
    // Zeroed memory from the system costs nothing until a slot is written,
    // so a fresh engine starts at once and a small game stays small.
    return (TableSlot*)AllocateTable((size_t)count * sizeof(TableSlot));
}

void FreeSlots(TableSlot* slots, uint32_t count) { FreeTable(slots, (size_t)count * sizeof(TableSlot)); }
