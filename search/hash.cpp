#include "search/hash.h"

#include <cassert>
#include <cstdlib>

#include "core/log.h"
#include "eval/tables.h"

uint32_t nHashEntries = DEFAULT_HASH_ENTRIES;
TableSlot* transTable;

int AllocateHashTables() {
    assert(!HelpersRunning());
    // The settings never leave an empty table, but an index mask of -1 must not happen.
    if (nHashEntries == 0) nHashEntries = DEFAULT_HASH_ENTRIES;

    transTable = AllocateSlots("hash", nHashEntries);
    AllocateEvalTables();

    if (transTable == nullptr) return 0;
    bHashTablesUsed = 0;
    return 1;
}

// Tables nobody has written since they were cleared are left alone: clearing
// them would only touch every page for nothing. Helpers that read the tables
// meanwhile (a command inside a search) have them cleared slot by slot.
void ClearHashTables(int withPawnTable) {
    if (transTable == nullptr || !bHashTablesUsed) return;
    const int bShared = HelpersRunning();
    ClearSlots(transTable, nHashEntries, bShared);
    ClearEvalTables(withPawnTable, bShared);
    // A pawn table kept full keeps the tables in use.
    // Helpers searching meanwhile write again at once.
    bHashTablesUsed = (!withPawnTable && pawnTable) || bShared;
}

void ReleaseHashTables() {
    assert(!HelpersRunning());
    const HashCounters c = TotalCounters();
    const EvalCounters e = TotalEvalCounters();
    // The pawn table's counts go with the transposition table's.
    WriteLog("Hash Stats: Saves = %d, Bails = %d, Probes = %d, Hits = %d, Returns = %d, Zeroes = %d\n",
             c.nHashSaves + e.nPawnSaves, e.nPawnBails, c.nHashProbes + e.nPawnProbes, c.nHashHits + e.nPawnHits,
             c.nHashReturns, c.nHashZeroes);
    WriteLog("Eval Hash Stats: Saves = %d, Bails = %d, Probes = %d, Hits = %d\n", e.nEvalSaves, e.nEvalBails,
             e.nEvalProbes, e.nEvalHits);
    FreeSlots(transTable, nHashEntries);
    transTable = nullptr;
    ReleaseEvalTables();
}

uint32_t HashEntriesForMegabytes(int megabytes) {
    if (megabytes < MIN_HASH_MB) megabytes = MIN_HASH_MB;
    if (megabytes > MAX_HASH_MB) megabytes = MAX_HASH_MB;
    uint32_t n = 1;
    while (n * 2 <= (uint32_t)megabytes) n *= 2;
    return n * 65536;
}

int ResizeHashTable(int megabytes) {
    const uint32_t entries = HashEntriesForMegabytes(megabytes);
    if (entries == nHashEntries) return 1;
    const uint32_t previous = nHashEntries;
    ReleaseHashTables();
    nHashEntries = entries;
    if (AllocateHashTables()) return 1;
    nHashEntries = previous;
    return AllocateHashTables() ? 0 : -1;
}

// The data word: score, move flags, bound, depth, from and to, low bits first.
static uint64_t PackEntry(int score, uint16_t moveFlags, int bound, int depth, int from, int to) {
    return (uint64_t)(uint16_t)score | (uint64_t)moveFlags << 16 | (uint64_t)(uint8_t)bound << 32 |
           (uint64_t)(uint8_t)depth << 40 | (uint64_t)(uint8_t)from << 48 | (uint64_t)(uint8_t)to << 56;
}

HashEntry ReadHashSlot(TableSlot& slot) {
    const uint64_t data = LoadWord(slot.data);
    HashEntry entry;
    entry.key = LoadWord(slot.check) ^ data;
    entry.score = (int16_t)(uint16_t)data;
    entry.moveFlags = (uint16_t)(data >> 16);
    entry.bound = (uint8_t)(data >> 32);
    entry.depth = (uint8_t)(data >> 40);
    entry.from = (uint8_t)(data >> 48);
    entry.to = (uint8_t)(data >> 56);
    return entry;
}

int ProbeHash(uint64_t sig, int depth, int ply, int alpha, int beta, int& score, HashEntry& found,
              HashCounters& counters) {
    if (transTable == nullptr) return PROBE_NONE;
    const HashEntry slot = ReadHashSlot(transTable[(uint32_t)sig & (nHashEntries - 1)]);
    if (bLog) counters.nHashProbes++;
    if (slot.key != sig) {
        if (bLog && slot.bound == 0) counters.nHashZeroes++;
        return PROBE_NONE;
    }
    if (bLog) counters.nHashHits++;
    found = slot;

    // Near the root a stored score must not replace the search: the root
    // needs its moves, and a ponder hit its expected reply.
    int minimumPly = nEngineMode == ENGINE_PONDERING ? 3 : 2;
    if (ply < minimumPly || slot.depth < depth) return PROBE_FOUND;

    // Every bound, not only an exact one, holds a mate as the node's own
    // distance to it: compared at the root's distance, a bound stored at
    // another ply would cut for a mate that is not there.
    const int s = ScoreFromTable(slot.score, ply);
    if (slot.bound & HASH_EXACT) {
        if (bLog) counters.nHashReturns++;
        score = ClampToWindow(s, alpha, beta);
        return PROBE_CUT;
    }
    if ((slot.bound & HASH_UPPER) && s <= alpha) {
        if (bLog) counters.nHashReturns++;
        score = alpha;
        return PROBE_CUT;
    }
    if ((slot.bound & HASH_LOWER) && s >= beta) {
        if (bLog) counters.nHashReturns++;
        score = beta;
        return PROBE_CUT;
    }
    return PROBE_FOUND;
}

void StoreHash(uint64_t key, int depth, int ply, int score, int bound, const Move* move, HashCounters& counters) {
    if (transTable == nullptr) return;
    // Only a search cut short returns a score at the window's edge, and such
    // a score would not even fit the slot: it is never kept.
    assert(score > -INFINITE_SCORE && score < INFINITE_SCORE);
    if (score <= -INFINITE_SCORE || score >= INFINITE_SCORE) return;
    if (bLog) counters.nHashSaves++;
    TableSlot& slot = transTable[(uint32_t)key & (nHashEntries - 1)];
    score = ScoreToTable(score, ply);
    MarkTablesUsed();
    const uint64_t data = move ? PackEntry(score, move->nFlags, bound, depth, move->from, move->to)
                               : PackEntry(score, 0, bound, depth, 255, 0);
    StoreWord(slot.data, data);
    StoreWord(slot.check, key ^ data);
}
