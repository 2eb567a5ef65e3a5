#pragma once

#include <atomic>
#include <cstdint>

#include "board/board.h"
#include "core/control.h"
#include "core/scores.h"
#include "core/table.h"
#include "engine/engine.h"
#include "eval/eval.h"

const uint32_t DEFAULT_HASH_ENTRIES = 8388608;  // 128 megabytes of 16-byte slots

// Bound bits of a transposition-table slot; 0 only in a slot never written.
enum { HASH_THREAT = 0x01, HASH_UPPER = 0x10, HASH_LOWER = 0x20, HASH_EXACT = 0x40 };

// One entry of the transposition table, as a probe reads it.
struct HashEntry {
    uint64_t key;        // the whole sig of the position
    int16_t score;
    uint16_t moveFlags;  // nFlags of the stored move
    uint8_t bound;       // HASH_* bits
    uint8_t depth;       // remaining depth of the node that stored it
    uint8_t from;        // 255: no move
    uint8_t to;
};

static_assert(sizeof(HashEntry) == 16);

extern uint32_t nHashEntries;    // transposition-table slots, a power of two; from hashsize=
extern TableSlot* transTable;    // nHashEntries slots

// The transposition table's statistics, kept by each searching thread and
// added up for the log; counted only while logging.
struct HashCounters {
    int nHashProbes;
    int nHashHits;
    int nHashZeroes;             // misses on a slot never written
    int nHashReturns;            // probes that ended the node with a score
    int nHashSaves;
};

// clock settings
extern int nThinkTime;           // target per move: ms after time, s after st, -1 in analysis
extern uint32_t nLevelMoves;     // moves per time control; 0 = the whole game
extern uint32_t nFischerInc;     // increment per move in ms, less a tenth (seconds x 900)
extern int nRemainingClock;      // our clock from the last time command less 2000 ms, at least 0
extern int bFixedTime;           // st is in force: nThinkTime seconds per move
extern int nPollMask;            // poll input and clock when (nodes & nPollMask) == 0
extern int nMoveTime;            // UCI movetime: ms for this move, 0 when not given
extern uint64_t nNodeLimit;      // UCI nodes: the search stops once it has searched this many, 0: none

// search state
const int MAX_PLY = 128;             // no node lies deeper; a node there returns its evaluation
const int KILLER_PLIES = 130;

// A principal variation.
struct PvLine {
    int nCount;
    Move moves[MAX_PLY];
};

// Copies the moves a line holds, not the whole record.
inline void CopyLine(PvLine& to, const PvLine& from) {
    to.nCount = from.nCount;
    for (int i = 0; i < from.nCount; i++) to.moves[i] = from.moves[i];
}

// Selection ordering: brings the highest score of list[i..count) to place i,
// the earliest on ties, so that a cut saves sorting the rest.
inline void PickBest(Move list[], int i, int count) {
    int best = i;
    for (int j = i + 1; j < count; j++)
        if (list[j].nScore > list[best].nScore) best = j;
    if (best != i) {
        Move swap = list[i];
        list[i] = list[best];
        list[best] = swap;
    }
}

struct KillerSlot {
    Move move;
    int nScore;
};

// Everything one searching thread owns. The main thread (the engine's own,
// index 0) reads input, watches the clock, prints and plays; helper threads
// search the same root beside it and share only the three tables.
struct alignas(64) SearchThread {
    Position searchPosition;         // copy of the game position that this thread plays on
    Move searchPath[GAME_HISTORY_SIZE + MAX_PLY + 2];  // the game's moves, then the search's
    int nPathLength;                 // valid entries of searchPath
    int nPly;                        // distance of the current node from the root
    int nExtensions;                 // extensions active on the current path
    int nQPly;                       // quiescence plies below the principal search's leaf
    std::atomic<uint64_t> nNodes;    // nodes of the whole search, all iterations
    int historyTable[64][64];        // by from and to; cleared by NewGame only
    KillerSlot killerMoves[KILLER_PLIES][2];

    // root state
    PvLine rootLine;                 // principal variation of the current iteration
    PvLine savedLine;                // principal variation of the last good result
    int nIterationDepth;             // 1 to 128
    int nLastIterationScore;         // score of the last iteration with a result, or NO_SCORE
    int nIterationScore;             // best root score of this iteration so far, or NO_SCORE
    int bRootFailLow;                // the root's first move failed low in this iteration
    int bRootFailHigh;               // the latest new root best failed high below 300

    HashCounters counters;
    EvalCounters evalCounters;
    int nIndex;                      // 0 for the main thread
};

extern SearchThread mainThread;

// Counts a node of the thread; only the thread itself writes its count, the
// main thread reads them all for the total.
inline uint64_t CountNode(SearchThread& t) {
    const uint64_t n = t.nNodes.load(std::memory_order_relaxed) + 1;
    t.nNodes.store(n, std::memory_order_relaxed);
    return n;
}

// Set while the helper threads are to end their search: the main thread's has ended.
extern std::atomic<int> bHelpersStop;

// Every node returns at once once the search is stopped.
inline bool Stopped() { return StopRequested() || bHelpersStop.load(std::memory_order_relaxed); }

// Called at every poll: the engine reads and handles a command that waits.
// Nothing is read while it is null (a search with no front end, as in tests).
extern void (*inputHook)();

// Forgets killers and history of every thread: a new game.
void ClearSearchTables();

// Zeroes every killer slot of the thread, scores to -32768: a new search.
void ClearKillers(SearchThread& t);

// Threads that search, the main one included; settings from cores=, the
// cores command and the Threads option. Takes effect at the next search.
const int MAX_THREADS = 64;
extern int nThreads;

// The node counts of the threads in the current (or last) search added up;
// ResetNodes starts a search with none.
uint64_t TotalNodes();
void ResetNodes();

// Puts the root on the thread's board and path: the game position for the
// main thread, the position the helpers were started on for them.
void TakeRoot(SearchThread& t);

// The table statistics of all threads added up.
HashCounters TotalCounters();
EvalCounters TotalEvalCounters();

// Starts the helper threads on the game position as it stands, each with a
// deepening loop of its own; the main thread searches beside them.
void StartHelpers();

// Stops the helpers and waits until every one has left its search.
void StopHelpers();

// Tells the helpers the depth the main thread has begun.
void SetMainDepth(int depth);

// 1 while helpers search.
int HelpersRunning();
