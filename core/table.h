#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// The hash tables (transposition, evaluation, pawn) are shared by every
// searching thread without a lock. A slot is two 64-bit words: the entry's
// data, and the key xor-ed with it. A thread reading a slot that another is
// writing may find one word old and one new; the key it then works out
// matches no position, so a torn slot reads as a miss and is never used.
struct TableSlot {
    alignas(8) uint64_t check;  // key xor data
    alignas(8) uint64_t data;
};

// Every slot is 16 bytes on every build, so that the same memory gives the
// same number of slots and the same search.
static_assert(sizeof(TableSlot) == 16);

// One entry of the evaluation table: the side to move's score before
// clamping; of the pawn table: the pawn-structure score, White's view, under
// the pawn key (pawns, kings, rooks and queens).
struct ScoreEntry {
    uint64_t key;
    int16_t score;
};

// The words of a slot, read and written whole while other threads use the table.
inline uint64_t LoadWord(uint64_t& word) { return std::atomic_ref<uint64_t>(word).load(std::memory_order_relaxed); }
inline void StoreWord(uint64_t& word, uint64_t value) {
    std::atomic_ref<uint64_t>(word).store(value, std::memory_order_relaxed);
}

// Asks for a slot's cache line ahead of its use: the tables are far larger
// than the caches, and a probe that waits for memory is a probe wasted.
inline void PrefetchSlot(const TableSlot& slot) { __builtin_prefetch(&slot); }

// The score entry a slot holds; a torn slot gives a key no position has.
inline ScoreEntry ReadScoreSlot(TableSlot& slot) {
    const uint64_t data = LoadWord(slot.data);
    return {LoadWord(slot.check) ^ data, (int16_t)(uint16_t)data};
}

inline void WriteScoreSlot(TableSlot& slot, uint64_t key, int score) {
    const uint64_t data = (uint16_t)score;
    StoreWord(slot.data, data);
    StoreWord(slot.check, key ^ data);
}

extern std::atomic<int> bHashTablesUsed;  // a slot of any table was written since they were last cleared

// The first writer after a clear says so; later ones only look.
inline void MarkTablesUsed() {
    if (!bHashTablesUsed.load(std::memory_order_relaxed)) bHashTablesUsed.store(1, std::memory_order_relaxed);
}

// count empty slots, the allocation written to the log under the table's
// name ("hash", "eval hash"); null when the memory cannot be had.
TableSlot* AllocateSlots(const char* szName, uint32_t count);

// Takes back the slots of AllocateSlots, with their count; null is no table.
void FreeSlots(TableSlot* slots, uint32_t count);

// Empties count slots; with bShared slot by slot, for other threads that read
// the table meanwhile.
void ClearSlots(TableSlot* slots, size_t count, int bShared);
