#include <cassert>
#include <cstring>
#include <mutex>
#include <new>

#include "core/platform.h"
#include "search/hash.h"
#include "search/level.h"
#include "search/root.h"
#include "search/search.h"

Game searchRoot;
SearchThread mainThread;
std::atomic<int> bHelpersStop;
int nThreads = 1;
void (*inputHook)();
void (*reportHook)(const SearchReport& report);
void (*rootMoveHook)(const Move& move, int number);
void (*waitHook)(int end);
int nMultiPv = 1;
int nSearchLines = 1;
int bSharedSearch;
RootMoves rootMoves;

// Helper records live from their first search to the end of the run, so
// that their history, like the main thread's, lasts the whole game.
static SearchThread* helpers[MAX_THREADS];
static void* helperThreads[MAX_THREADS];
static int nHelpersRunning;
static int nSearchHelpers;  // helpers whose nodes count in the search under way or just ended

void ClearKillers(SearchThread& t) {
    for (auto& ply : t.killerMoves)
        for (KillerSlot& slot : ply) {
            slot.move = Move{};
            slot.nScore = -INFINITE_SCORE;
        }
}

void ClearSearchTables() {
    std::memset(mainThread.historyTable, 0, sizeof mainThread.historyTable);
    ClearKillers(mainThread);
    for (SearchThread* helper : helpers)
        if (helper) {
            std::memset(helper->historyTable, 0, sizeof helper->historyTable);
            ClearKillers(*helper);
        }
}

void ForgetGame() {
    ClearHashTables(1);
    ClearSearchTables();
}

void TakeRoot(SearchThread& t) {
    assert(PositionIsConsistent(searchRoot.position));
    t.searchPosition = searchRoot.position;
    std::memcpy(t.searchPath, searchRoot.gameHistory, searchRoot.nGameMove * sizeof(Move));
    t.nPathLength = (int)searchRoot.nGameMove;
}

uint64_t TotalNodes() {
    uint64_t nodes = mainThread.nNodes.load(std::memory_order_relaxed);
    for (int i = 1; i <= nSearchHelpers; i++) nodes += helpers[i]->nNodes.load(std::memory_order_relaxed);
    return nodes;
}

uint64_t TotalTbHits() {
    uint64_t hits = mainThread.nTbHits.load(std::memory_order_relaxed);
    for (int i = 1; i <= nSearchHelpers; i++) hits += helpers[i]->nTbHits.load(std::memory_order_relaxed);
    return hits;
}

void ResetNodes() {
    mainThread.nNodes = 0;
    mainThread.nTbHits = 0;
    nSearchHelpers = 0;
}

void ResetSearch() {
    limits.nStartTime = (int)GetTickCount();
    limits.nPonderTime = 0;
    mainThread.nIterationDepth = 1;
    mainThread.nLastIterationScore = mainThread.nIterationScore = NO_SCORE;
    mainThread.bRootFailLow = mainThread.bRootFailHigh = 0;
    ResetNodes();
}

HashCounters TotalCounters() {
    HashCounters total = mainThread.counters;
    for (SearchThread* helper : helpers) {
        if (!helper) continue;
        const HashCounters& c = helper->counters;
        total.nHashProbes += c.nHashProbes;
        total.nHashHits += c.nHashHits;
        total.nHashZeroes += c.nHashZeroes;
        total.nHashReturns += c.nHashReturns;
        total.nHashSaves += c.nHashSaves;
    }
    return total;
}

static void AddEvalCounters(EvalCounters& total, const EvalCounters& c) {
    total.nEvalProbes += c.nEvalProbes;
    total.nEvalHits += c.nEvalHits;
    total.nEvalSaves += c.nEvalSaves;
    total.nEvalBails += c.nEvalBails;
    total.nPawnProbes += c.nPawnProbes;
    total.nPawnHits += c.nPawnHits;
    total.nPawnSaves += c.nPawnSaves;
    total.nPawnBails += c.nPawnBails;
}

EvalCounters TotalEvalCounters() {
    EvalCounters total = idleEvalCounters;
    AddEvalCounters(total, mainThread.evalCounters);
    for (SearchThread* helper : helpers)
        if (helper) AddEvalCounters(total, helper->evalCounters);
    return total;
}

// The depth the main thread is searching, for the helpers to keep up with.
static std::atomic<int> nMainDepth;

// The deepest iteration a helper has finished in this search. A helper that
// keeps a ply ahead often finishes a depth while the main thread is still in
// it, with the tables of the shallower depths behind both: the main thread
// then takes its line over and goes on to the next depth.
std::atomic<int> nHelperDepthDone;
static std::mutex helperResultLock;
static int nHelperResultDepth;
static int nHelperResultScore;
static PvLine helperResultLine;

void OfferHelperResult(const SearchThread& helper, int depth, int score) {
    if (helper.rootLine.nCount == 0 || depth <= nHelperDepthDone.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> hold(helperResultLock);
    if (depth <= nHelperResultDepth) return;
    nHelperResultDepth = depth;
    nHelperResultScore = score;
    CopyLine(helperResultLine, helper.rootLine);
    nHelperDepthDone.store(depth, std::memory_order_relaxed);
}

bool TakeHelperResult(SearchThread& t, int& depth, int& score) {
    std::lock_guard<std::mutex> hold(helperResultLock);
    if (nHelperResultDepth == 0) return false;
    depth = nHelperResultDepth;
    score = nHelperResultScore;
    CopyLine(t.rootLine, helperResultLine);
    return true;
}

void SetMainDepth(int depth) { nMainDepth.store(depth, std::memory_order_relaxed); }

// A helper's deepening loop. It never searches a depth the main thread has
// left behind, whose results are in the tables already, and every second
// helper keeps a ply ahead of it, so that the threads spread over two depths
// instead of all searching the same tree in step; what each finds reaches the
// others through the tables.
static void RunHelper(void* argument) {
    SearchThread& t = *(SearchThread*)argument;
    NewSearch(t);
    for (int depth = 1;; depth++) {
        const int ahead = nMainDepth.load(std::memory_order_relaxed) + (t.nIndex & 1);
        if (depth < ahead) depth = ahead;
        // A search to a fixed depth goes no deeper: a helper there searches
        // the last depth beside the main thread, and the first to finish it
        // ends the search.
        if (limits.bFixedDepth && depth > limits.nMaxDepth) {
            if (t.nIterationDepth >= limits.nMaxDepth) break;
            depth = limits.nMaxDepth;
        }
        if (depth > MAX_PLY || SearchEnded()) break;
        t.nIterationDepth = depth;
        const int score = SearchRoot(t, depth);
        // Several lines need the main thread's own iterations.
        if (!SearchEnded() && nSearchLines == 1) OfferHelperResult(t, depth, score);
    }
}

void StartHelpers() {
    assert(nHelpersRunning == 0);
    nHelperResultDepth = 0;
    nHelperDepthDone = 0;
    // A level searches on one thread: its budget is the nodes of one.
    if (nThreads <= 1 || bLevelSearch) return;
    bHelpersStop = 0;
    bSharedSearch = 1;
    nMainDepth = mainThread.nIterationDepth;
    for (int i = 1; i < nThreads && i < MAX_THREADS; i++) {
        if (!helpers[i]) {
            helpers[i] = new (std::nothrow) SearchThread();
            if (!helpers[i]) break;
            helpers[i]->nIndex = i;
            ClearKillers(*helpers[i]);
        }
        helpers[i]->nNodes = 0;
        helpers[i]->nTbHits = 0;
        helpers[i]->nIterationDepth = 0;
        void* thread = StartThread(RunHelper, helpers[i]);
        if (!thread) break;  // fewer threads than asked for: the search goes on with those it has
        helperThreads[nHelpersRunning++] = thread;
        nSearchHelpers = nHelpersRunning;
    }
}

int HelpersRunning() { return nHelpersRunning > 0; }

void StopHelpers() {
    bHelpersStop = 1;
    for (int i = 0; i < nHelpersRunning; i++) JoinThread(helperThreads[i]);
    nHelpersRunning = 0;
    bSharedSearch = 0;
    bHelpersStop = 0;
    nHelperDepthDone = 0;
}
