#pragma once

#include <cstdint>

#include "board/board.h"

const uint32_t DEFAULT_HASH_ENTRIES = 8388608;  // 128 megabytes of 16-byte slots

const uint32_t EVAL_HASH_ENTRIES = 2097152;  // 32 megabytes
const uint32_t PAWN_HASH_ENTRIES = 1048576;  // 16 megabytes

// Bound bits of a transposition-table slot; 0 only in a slot never written.
enum { HASH_THREAT = 0x01, HASH_UPPER = 0x10, HASH_LOWER = 0x20, HASH_EXACT = 0x40 };

// Scores of this size or more are mates, stored relative to the node.
const int MATE_BOUND = 16383;

// One slot of the transposition table.
struct HashEntry {
    uint64_t key;        // the whole sig of the position
    int16_t score;
    uint16_t moveFlags;  // nFlags of the stored move
    uint8_t bound;       // HASH_* bits
    uint8_t depth;       // remaining depth of the node that stored it
    uint8_t from;        // 255: no move
    uint8_t to;
};

// One slot of the evaluation table: the side to move's score before clamping.
// Every slot is 16 bytes on every build: a 32-bit build aligns the key to 4
// bytes only and would pack these into 12, giving another number of slots
// for the same memory and another search.
struct EvalHashEntry {
    uint64_t key;
    int16_t score;
    uint8_t unused[6];
};

// One slot of the pawn table: the pawn-structure score, White's view.
struct PawnHashEntry {
    uint64_t key;        // pawn key: pawns, kings, rooks and queens
    int16_t score;
    uint8_t unused[6];
};

static_assert(sizeof(HashEntry) == 16 && sizeof(EvalHashEntry) == 16 && sizeof(PawnHashEntry) == 16);

extern uint32_t nHashEntries;    // transposition-table slots, a power of two; from hashsize=
extern HashEntry* transTable;    // nHashEntries slots
extern EvalHashEntry* evalTable; // EVAL_HASH_ENTRIES slots, or null: evaluate without it
extern PawnHashEntry* pawnTable; // PAWN_HASH_ENTRIES slots, or null
extern int bHashTablesUsed;      // a slot was written since the tables were last cleared

// Table statistics. The first six are counted only while logging, over the
// transposition and pawn tables; the evaluation table's four always.
extern int nHashProbes;
extern int nHashHits;
extern int nHashZeroes;          // misses on a slot never written
extern int nHashReturns;         // probes that ended the node with a score
extern int nHashSaves;
extern int nHashBails;           // pawn stores skipped: the slot held the key already
extern int nEvalProbes;
extern int nEvalHits;
extern int nEvalSaves;
extern int nEvalBails;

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
const int NO_SCORE = 57005;          // no iteration score yet
const int INFINITE_SCORE = 32768;    // the widest window is -32768 to 32768
const int MATE_SCORE = 32767;        // mated at ply n scores n - 32767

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

extern Position searchPosition;      // copy of the game position that the search plays on
extern Move searchPath[GAME_HISTORY_SIZE + MAX_PLY + 2];  // the game's moves, then the search's
extern int nPathLength;              // valid entries of searchPath
extern int nPly;                     // distance of the current node from the root
extern uint64_t nNodes;              // nodes of the whole search, all iterations
extern int nExtensions;              // extensions active on the current path
extern int nQPly;                    // quiescence plies below the principal search's leaf
extern int historyTable[64][64];     // by from and to; cleared by NewGame only
extern KillerSlot killerMoves[KILLER_PLIES][2];

// root state
extern PvLine rootLine;              // principal variation of the current iteration
extern PvLine savedLine;             // principal variation of the last good result
extern int nIterationDepth;          // 1 to 128
extern int nLastIterationScore;      // score of the last iteration with a result, or NO_SCORE
extern int nIterationScore;          // best root score of this iteration so far, or NO_SCORE
extern int bRootFailLow;             // the root's first move failed low in this iteration
extern int bRootFailHigh;            // the latest new root best failed high below 300
extern int bSearchRunning;           // an iteration is under way: the counters describe searchPosition

// Called at every poll: the engine reads and handles a command that waits.
// Nothing is read while it is null (a search with no front end, as in tests).
extern void (*inputHook)();

// Forgets killers and history: a new game.
void ClearSearchTables();

// Zeroes every killer slot, scores to -32768: a new search.
void ClearKillers();
