#include "search/hash.h"

#include <cstdlib>
#include <cstring>

#include "engine/console.h"
#include "engine/engine.h"

uint32_t nHashEntries = DEFAULT_HASH_ENTRIES;
HashEntry* transTable;
EvalHashEntry* evalTable;
PawnHashEntry* pawnTable;
int bHashTablesUsed;

int nHashProbes;
int nHashHits;
int nHashZeroes;
int nHashReturns;
int nHashSaves;
int nHashBails;
int nEvalProbes;
int nEvalHits;
int nEvalSaves;
int nEvalBails;

const uint32_t ENTRY_SIZE = 16;

int AllocateHashTables() {
    // The settings never leave an empty table, but an index mask of -1 must not happen.
    if (nHashEntries == 0) nHashEntries = DEFAULT_HASH_ENTRIES;

    uint32_t bytes = nHashEntries * ENTRY_SIZE;
    WriteLog("allocating hash table of %ld (%dMB) size, each entry is %d bytes\n", (long)bytes, (int)(bytes >> 20),
             (int)ENTRY_SIZE);
    // Zeroed memory from the system costs nothing until a slot is written,
    // so a fresh engine starts at once and a small game stays small.
    transTable = (HashEntry*)std::calloc(bytes / ENTRY_SIZE, ENTRY_SIZE);

    WriteLog("allocating eval hash table of %ld (%dMB) size, each entry is %d bytes\n",
             (long)(EVAL_HASH_ENTRIES * ENTRY_SIZE), (int)((EVAL_HASH_ENTRIES * ENTRY_SIZE) >> 20), (int)ENTRY_SIZE);
    evalTable = (EvalHashEntry*)std::calloc(EVAL_HASH_ENTRIES, ENTRY_SIZE);

    WriteLog("allocating pawn hash table of %ld (%dMB) size, each entry is %d bytes\n",
             (long)(PAWN_HASH_ENTRIES * ENTRY_SIZE), (int)((PAWN_HASH_ENTRIES * ENTRY_SIZE) >> 20), (int)ENTRY_SIZE);
    pawnTable = (PawnHashEntry*)std::calloc(PAWN_HASH_ENTRIES, ENTRY_SIZE);

    if (transTable == nullptr) return 0;
    bHashTablesUsed = 0;
    return 1;
}

// Tables nobody has written since they were cleared are left alone: clearing
// them would only touch every page for nothing.
void ClearHashTables(int withPawnTable) {
    if (transTable == nullptr || !bHashTablesUsed) return;
    std::memset((void*)transTable, 0, (size_t)nHashEntries * ENTRY_SIZE);
    if (evalTable) std::memset((void*)evalTable, 0, EVAL_HASH_ENTRIES * ENTRY_SIZE);
    if (withPawnTable && pawnTable) std::memset((void*)pawnTable, 0, PAWN_HASH_ENTRIES * ENTRY_SIZE);
    // A pawn table kept full keeps the tables in use.
    bHashTablesUsed = !withPawnTable && pawnTable;
}

void ReleaseHashTables() {
    WriteLog("Hash Stats: Saves = %d, Bails = %d, Probes = %d, Hits = %d, Returns = %d, Zeroes = %d\n", nHashSaves,
             nHashBails, nHashProbes, nHashHits, nHashReturns, nHashZeroes);
    WriteLog("Eval Hash Stats: Saves = %d, Bails = %d, Probes = %d, Hits = %d\n", nEvalSaves, nEvalBails,
             nEvalProbes, nEvalHits);
    std::free(transTable);
    std::free(pawnTable);
    std::free(evalTable);
    transTable = nullptr;
    pawnTable = nullptr;
    evalTable = nullptr;
}

int ProbeHash(uint64_t sig, int depth, int ply, int alpha, int beta, int& score, HashEntry& found) {
    if (transTable == nullptr) return PROBE_NONE;
    const HashEntry& slot = transTable[(uint32_t)sig & (nHashEntries - 1)];
    if (bLog) nHashProbes++;
    if (slot.key != sig) {
        if (bLog && slot.bound == 0) nHashZeroes++;
        return PROBE_NONE;
    }
    if (bLog) nHashHits++;
    found = slot;

    // Near the root a stored score must not replace the search: the root
    // needs its moves, and a ponder hit its expected reply.
    int minimumPly = nEngineMode == ENGINE_PONDERING ? 3 : 2;
    if (ply < minimumPly || slot.depth < depth) return PROBE_FOUND;

    int s = slot.score;
    if (slot.bound & HASH_EXACT) {
        if (s >= MATE_BOUND)
            s -= ply;
        else if (s < -MATE_BOUND)
            s += ply;
        if (bLog) nHashReturns++;
        score = s > beta ? beta : s < alpha ? alpha : s;
        return PROBE_CUT;
    }
    if ((slot.bound & HASH_UPPER) && s <= alpha) {
        if (bLog) nHashReturns++;
        score = alpha;
        return PROBE_CUT;
    }
    if ((slot.bound & HASH_LOWER) && s >= beta) {
        if (bLog) nHashReturns++;
        score = beta;
        return PROBE_CUT;
    }
    return PROBE_FOUND;
}

void StoreHash(uint64_t key, int depth, int ply, int score, int bound, const Move* move) {
    if (transTable == nullptr) return;
    if (bLog) nHashSaves++;
    HashEntry& slot = transTable[(uint32_t)key & (nHashEntries - 1)];
    if ((bound & HASH_EXACT) && (score >= MATE_BOUND || score <= -MATE_BOUND)) score += score > 0 ? ply : -ply;
    bHashTablesUsed = 1;
    slot.key = key;
    slot.depth = (uint8_t)depth;
    slot.bound = (uint8_t)bound;
    slot.score = (int16_t)score;
    slot.moveFlags = move ? move->nFlags : 0;
    slot.from = move ? move->from : 255;
    slot.to = move ? move->to : 0;
}
