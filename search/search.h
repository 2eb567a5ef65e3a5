#pragma once

// The search and the threads it runs on.
//
// The thread rule: the main thread (the engine's own) reads commands, and a
// command may run inside its search; helper threads search beside it and read
// the globals below, the tables, the tablebases and the evaluation's tables
// freely, without a lock. So a global that helpers read is written only while
// no helper runs: commands that would change one either wait until the search
// has ended (the loop runs them again afterwards, or takes the setting kept
// for it) or are refused while a search runs, and debug builds assert it
// where such a global is written (the table sizes, the tablebases, settings). The exceptions are written for it: the
// mode and the command are atomic, a table slot is read and written whole
// and checked against its key, and ClearHashTables clears slot by slot while
// helpers run.

#include <atomic>
#include <cstdint>

#include "board/board.h"
#include "board/game.h"
#include "core/control.h"
#include "core/scores.h"
#include "core/table.h"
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

// The transposition table's statistics, kept by each searching thread and
// added up for the log; counted only while logging.
struct HashCounters {
    int nHashProbes;
    int nHashHits;
    int nHashZeroes;             // misses on a slot never written
    int nHashReturns;            // probes that ended the node with a score
    int nHashSaves;
};

// The remaining clock before a front end has sent ours (time, or UCI go with
// wtime and btime): the engine then thinks DEFAULT_THINK_TIME per move.
const int NO_CLOCK = -1;
const int DEFAULT_THINK_TIME = 1000;  // ms

// What ends a search and the clock it runs on. The front ends set the limits
// between searches (st, sd, level and time also within one); the search sets
// the clock's start, a ponder hit its pondered time.
struct SearchLimits {
    int nThinkTime;              // target per move planned from our clock, ms (time, UCI go's clock)
    uint32_t nLevelMoves;        // moves per time control; 0 = the whole game
    uint32_t nFischerInc;        // increment per move as the front end gave it, ms; planned at nine tenths (PlannedIncrement)
    int nRemainingClock;         // our clock from the last time command less 2000 ms, at least 0; NO_CLOCK before the first
    int bFixedTime;              // st is in force: nFixedTime per move
    int64_t nFixedTime;          // st's time per move, ms: st 5 is 5000; 0 or less: a move at once
    int bFixedDepth;             // sd is in force: the search is limited by depth only
    int nMaxDepth;               // depth of sd
    int nPollMask;               // poll input and clock when (nodes & nPollMask) == 0
    int nMoveTime;               // UCI movetime: ms for this move, 0 when not given
    uint64_t nNodeLimit;         // UCI nodes: the search stops once it has searched this many, 0: none
    int nStartTime;              // tick at the start of the current search, ms
    int nPonderTime;             // ms pondered before a ponder hit, else 0
    int bPonder;                 // hard: think on the opponent's time; a single legal move is then searched to depth 5
    uint64_t nLevelNodes;        // a level's budget: no depth starts once it is spent, 0: none
    int nMateMoves;              // UCI go mate: the search ends once an iteration proves a mate in this many moves, 0: none
};

const int MAX_PLY = 128;             // no node lies deeper; a node there returns its evaluation
const int MAX_LINES = 64;            // lines a search may show, each with its own first move
const int KILLER_PLIES = 130;

// A principal variation.
struct PvLine {
    int nCount;
    Move moves[MAX_PLY];
};

struct KillerSlot {
    Move move;
    int nScore;
};

// Everything one searching thread owns. The main thread (the engine's own,
// index 0) reads input, watches the clock and reports; helper threads search
// the same root beside it and share only the tables.
struct alignas(64) SearchThread {
    Position searchPosition;         // copy of the root position that this thread plays on
    Move searchPath[GAME_HISTORY_SIZE + MAX_PLY + 2];  // the game's moves, then the search's
    int nPathLength;                 // valid entries of searchPath
    int nPly;                        // distance of the current node from the root
    int nExtensions;                 // extensions active on the current path
    int nQPly;                       // quiescence plies below the principal search's leaf
    std::atomic<uint64_t> nNodes;    // nodes of the whole search, all iterations
    int historyTable[64][64];        // by from and to; cleared by a new game only
    KillerSlot killerMoves[KILLER_PLIES][2];

    // root state
    PvLine rootLine;                 // principal variation of the current iteration
    PvLine savedLine;                // principal variation of the last good result
    int nIterationDepth;             // 1 to 128
    int nLastIterationScore;         // score of the last iteration with a result, or NO_SCORE
    int nIterationScore;             // best root score of this iteration so far, or NO_SCORE
    int bRootFailLow;                // the root's first move failed low in this iteration
    int bRootFailHigh;               // the latest new root best failed high below 300

    int nSelDepth;                   // deepest ply reached in this iteration, quiescence included
    int nExcluded;                   // root moves that other lines of the iteration have taken
    Move excluded[MAX_LINES];

    HashCounters counters;
    EvalCounters evalCounters;
    std::atomic<uint64_t> nTbHits;   // tablebase probes that gave a score, all iterations
    int nIndex;                      // 0 for the main thread
};

// What the search tells the front end: a root move that became best, or the
// last line before the move is played. The front end formats it.
enum { BOUND_EXACT, BOUND_LOWER, BOUND_UPPER };

struct SearchReport {
    int nDepth;                      // the main thread's iteration
    int nSelDepth;                   // the deepest ply of that iteration
    int nLine;                       // 1 for the best line of several, 2 for the next ...; 0: one line
    int nScore;                      // the side to move's view
    int nBound;                      // BOUND_LOWER after a fail high, BOUND_UPPER after a fail low
    int nSide;                       // side to move at the root
    uint64_t nNodes;                 // of all threads
    uint64_t nTbHits;                // of all threads
    uint32_t nElapsed;               // ms since the search started, pondering included
    const PvLine* line;              // the main thread's rootLine, another of several lines, or the answer's copy
    int nMaterial;                   // at the root, both sides: pawns 1, minor pieces 3, rooks 5, queens 9 (78 at the start)
    int bTablebaseDraw;              // the line's first move holds a draw by the Syzygy tables
};

const int MAX_THREADS = 64;

// Root moves the front end allows (UCI's searchmoves, xboard's exclude and
// include); none listed: every legal move.
struct RootMoves {
    int nCount;
    Move moves[MAX_MOVES];
};

extern uint32_t nHashEntries;        // transposition-table slots, a power of two; from hashsize=
extern TableSlot* transTable;        // nHashEntries slots
extern SearchLimits limits;          // the limits of the next or current search
extern Game searchRoot;              // the game the current search starts from, a copy
extern SearchThread mainThread;
extern int nThreads;                 // threads that search, the main one included; from the next search on
extern std::atomic<int> bHelpersStop;  // the helpers are to end: the main thread's search has ended
extern int nMultiPv;                 // lines the front end wants, 1 to MAX_LINES; from the next search on
extern RootMoves rootMoves;          // the moves the next search may choose from at the root
extern int nSearchLines;             // lines the current search shows: nMultiPv, at most its root moves
extern int bSharedSearch;            // helpers search beside the main thread in the current search

// Called at every poll: the engine reads and handles a command that waits.
// Nothing is read while it is null (a search with no front end, as in tests).
extern void (*inputHook)();

// Called on the main thread whenever a root move becomes best, or, with
// several lines, for each line once an iteration has them all; nothing is
// reported while it is null.
extern void (*reportHook)(const SearchReport& report);

// Called on the main thread when it starts the search of a root move, the
// first being number 1; may be null.
extern void (*rootMoveHook)(const Move& move, int number);

// Called on the main thread once the deepening has ended (end: END_*),
// before the search hands up its answer: the front end holds a search that
// ended by itself but not for it, as a pondering one or an analysis with
// nothing left to search, until a command ends it. May be null.
extern void (*waitHook)(int end);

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

// Counts a node of the thread; only the thread itself writes its count, the
// main thread reads them all for the total.
inline uint64_t CountNode(SearchThread& t) {
    const uint64_t n = t.nNodes.load(std::memory_order_relaxed) + 1;
    t.nNodes.store(n, std::memory_order_relaxed);
    return n;
}

// The search has ended, whether by a stop or an abort (StopPending and
// AbortPending tell which), or, for a helper, with the main thread's search:
// every node returns at once.
inline bool SearchEnded() {
    const int command = nEngineCommand;
    return command == COMMAND_STOP || command == COMMAND_ABORT || bHelpersStop.load(std::memory_order_relaxed);
}

// The deepest iteration a helper has finished in the current search, 0 for
// none (see OfferHelperResult).
extern std::atomic<int> nHelperDepthDone;

// The thread is to leave its iteration: the search has ended, or, for the
// main thread, a helper has finished this iteration's depth already and the
// main thread takes its result over (TakeHelperResult) instead of finishing
// the depth a second time. The first two depths, which take no time, are
// always the main thread's own, so that a search shows its lines from depth
// 1 on. With one thread this is SearchEnded().
const int FIRST_DEPTH_TAKEN_OVER = 3;

inline bool LeaveIteration(const SearchThread& t) {
    return SearchEnded() || (t.nIndex == 0 && t.nIterationDepth >= FIRST_DEPTH_TAKEN_OVER &&
                             nHelperDepthDone.load(std::memory_order_relaxed) >= t.nIterationDepth);
}

// The limits a run starts with: no clock yet, so a second per move, no
// depth, node or time limit, the poll every 8192 nodes.
void ResetLimits();

// Forgets what the search learned of the last game: the tables, and every
// thread's killers and history.
void ForgetGame();

// Forgets killers and history of every thread.
void ClearSearchTables();

// Zeroes every killer slot of the thread, scores to -32768: a new search.
void ClearKillers(SearchThread& t);

// The node counts of the threads in the current (or last) search added up;
// ResetNodes starts a search with none.
uint64_t TotalNodes();
void ResetNodes();

// A search starts: the clock from now with nothing pondered, the main thread
// at depth 1 with no score and its root out of trouble, no nodes counted.
void ResetSearch();

// Puts the root on the thread's board and path.
void TakeRoot(SearchThread& t);

// The tablebase hits of the threads in the current (or last) search added up.
uint64_t TotalTbHits();

// The table statistics of all threads added up.
HashCounters TotalCounters();
EvalCounters TotalEvalCounters();

// Starts the helper threads on the root, each with a deepening loop of its
// own; the main thread searches beside them.
void StartHelpers();

// Stops the helpers and waits until every one has left its search.
void StopHelpers();

// Tells the helpers the depth the main thread has begun.
void SetMainDepth(int depth);

// A helper that has finished an iteration of one line offers its line and
// score; the deepest is kept, for the main thread to take over.
void OfferHelperResult(const SearchThread& helper, int depth, int score);

// The main thread takes over the deepest iteration a helper has finished:
// its line into the thread's rootLine, its depth and score; false when there
// is none.
bool TakeHelperResult(SearchThread& t, int& depth, int& score);

// 1 while helpers search.
int HelpersRunning();

// The report of the main thread's rootLine with the score and bound, its
// nodes and time now.
SearchReport MakeReport(int score, int bound);

// A root in the Syzygy tables: the report's line is shown with the score of
// its first move's outcome, unless the search has seen a mate; one that is
// a draw by them is marked so.
void ShowTablebaseScore(SearchReport& report);

// The material of both sides, counted as a player counts it: pawns 1, minor
// pieces 3, rooks 5, queens 9; 78 at the start.
int Material(const Position& pos);

// The move is one that rootMoves allows (every move when it lists none).
bool RootMoveAllowed(const Move& move);

// Keeps, in order, the moves of the list that rootMoves allows, all of them
// when it allows none of them; returns their count.
uint16_t KeepAllowedRootMoves(Move list[], uint16_t count);

// The legal moves of pos that rootMoves allows, all of them when it allows
// none of them; returns their count.
uint16_t AllowedRootMoves(const Position& pos, Move list[]);
