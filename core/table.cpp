#include "core/table.h"

#include <cstring>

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
