#include "search/principal.h"

#include <atomic>
#include <optional>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "egtb/egtb.h"
#include "egtb/syzygy.h"
#include "eval/eval.h"
#include "search/hash.h"
#include "search/quiesce.h"
#include "search/root.h"

// By remaining depth 1 to 3; index 0 is never used.
const int razorMargin[4] = {20000, 150, 275, 325};
const int futilityMargin[4] = {20000, 75, 150, 275};

const int MAX_EXTENSIONS = 10;

// The draw score brought into the window.
static inline int DrawScore(int alpha, int beta) { return ClampToWindow(0, alpha, beta); }

static inline bool SameMove(const Move& a, int from, int to, int flags) {
    return a.from == from && a.to == to && a.nFlags == flags;
}

// The position stood before with the same side to move, in the search or the game.
static bool Repeats(const SearchThread& t, uint64_t sig) {
    for (int i = t.nPathLength - 3; i >= 0; i -= 2)
        if (t.searchPath[i].sigAfter == sig) return true;
    return sig == searchRoot.startSig;
}

// A tablebase answer as a score and the bound it is: a win scores the plies
// to it less than TB_WIN_SCORE and is a lower bound, as the search may still
// find a mate; a loss the other way round. Where the 50-move rule counts, a
// win it spoils is a draw, and so is a loss it saves.
const int TABLEBASE_DEPTH_BONUS = 6;  // a stored answer stands for a deeper search than the node's

static void TablebaseScore(const SearchThread& t, int outcome, int& v, int& bound) {
    if (bSyzygy50MoveRule && (outcome == TB_CURSED_WIN_OUTCOME || outcome == TB_BLESSED_LOSS_OUTCOME))
        outcome = TB_DRAW_OUTCOME;
    if (outcome > TB_DRAW_OUTCOME) {
        v = TB_WIN_SCORE - t.nPly;
        bound = HASH_LOWER;
    } else if (outcome < TB_DRAW_OUTCOME) {
        v = t.nPly - TB_WIN_SCORE;
        bound = HASH_UPPER;
    } else {
        v = 0;
        bound = HASH_EXACT;
    }
}

// A pawn that has just moved to a square where no enemy pawn can stop it.
static bool PushesPasser(const Position& pos, const Move& move) {
    int code = pos.board[move.to];
    if (TypeOf(code) != PAWN) return false;
    if (ColourOf(code) == WHITE) return (passedMaskWhite[move.to] & pos.bbPieces[PAWN][BLACK]) == 0;
    return (passedMaskBlack[move.to] & pos.bbPieces[PAWN][WHITE]) == 0;
}

// Nodes under way, on several threads: a thread marks a node of some depth
// while it searches it, and a thread that meets the same node as a later move
// of its own searches that move after its node's other moves, when the
// other's result will most likely wait in the table. Each slot holds a key
// with its low bits replaced by the index of the thread that marked it.
const int BUSY_DEPTH = 3;
const int BUSY_SLOTS = 4096;
const uint64_t BUSY_THREAD_BITS = 63;  // MAX_THREADS - 1
const int DEFERRED = 1 << 29;          // taken off a move's ordering score while it waits
static std::atomic<uint64_t> busyNodes[BUSY_SLOTS];

static std::atomic<uint64_t>& BusySlot(uint64_t sig) { return busyNodes[(sig >> 40) & (BUSY_SLOTS - 1)]; }

static bool BusyElsewhere(uint64_t sig, int index) {
    const uint64_t held = BusySlot(sig).load(std::memory_order_relaxed);
    return (held & ~BUSY_THREAD_BITS) == (sig & ~BUSY_THREAD_BITS) && (int)(held & BUSY_THREAD_BITS) != index;
}

// Marks the node for as long as its search lasts, if its slot is free.
class BusyMark {
  public:
    BusyMark(uint64_t sig, int index) {
        uint64_t free = 0;
        const uint64_t mark = (sig & ~BUSY_THREAD_BITS) | (uint64_t)index;
        if (BusySlot(sig).compare_exchange_strong(free, mark, std::memory_order_relaxed)) slot = &BusySlot(sig);
    }
    ~BusyMark() {
        if (slot) slot->store(0, std::memory_order_relaxed);
    }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

  private:
    std::atomic<uint64_t>* slot = nullptr;
};

// Late-move reduction of a quiet move just made on pos at a node of the given ply.
static int Reduction(const Position& pos, const Move& move, int index, int ply, int depth, int alpha, bool pv,
                     bool found, bool inCheck) {
    if (alpha <= -1000 || (index == 0 && (pv || found)) || ply < 1 || depth < 2 || inCheck) return 0;
    if (move.nFlags & (MF_CASTLE_Q | MF_CASTLE_K | MF_PROMOTION | MF_CHECK | MF_CAPTURE)) return 0;
    if (move.nScore >= ORDER_UNREDUCED || PushesPasser(pos, move)) return 0;
    // the side that just moved: the position has already turned
    int balance = pos.nSideToMove == BLACK ? pos.twWhite - pos.twBlack : pos.twBlack - pos.twWhite;
    if (depth >= 5) return balance <= alpha - 1450 ? 3 : balance <= alpha - 500 ? 2 : 1;
    if (depth == 4) return balance <= alpha - 500 ? 2 : 1;
    return 1;
}

static void NewKiller(SearchThread& t, const Move& move, int v) {
    KillerSlot* slots = t.killerMoves[t.nPly];
    for (int k = 0; k < 2; k++)
        if (slots[k].move.from == move.from && slots[k].move.to == move.to) return;
    if (v > slots[0].nScore) {
        slots[1] = slots[0];
        slots[0].move = move;
        slots[0].nScore = v;
    } else if (v > slots[1].nScore) {
        slots[1].move = move;
        slots[1].nScore = v;
    }
}

// The root moves this search may choose from: what the front end allows,
// less the first moves of the lines above this one. A line below the first
// tries first the move its last iteration found, as the table's move at the
// root belongs to the best line.
static uint16_t NarrowRoot(const SearchThread& t, Move list[], uint16_t count) {
    uint16_t kept = 0;
    for (int i = 0; i < count; i++) {
        const Move& m = list[i];
        bool allowed = RootMoveAllowed(m);
        for (int j = 0; j < t.nExcluded && allowed; j++) allowed = !SameMove(t.excluded[j], m);
        if (allowed) list[kept++] = m;
    }
    // Nothing left would read as a mate: the front end's list is then no restriction.
    if (kept == 0) return count;
    if (t.nExcluded > 0 && t.savedLine.nCount > 0)
        for (int i = 0; i < kept; i++)
            if (SameMove(list[i], t.savedLine.moves[0]))
                list[i].nScore += ORDER_HASH_MOVE;
    return kept;
}

// A line below the first has searched only some root moves: what it found
// is no score of the root position.
static inline bool MayStore(const SearchThread& t) { return t.nPly > 0 || t.nExcluded == 0; }

static void RaiseHistory(SearchThread& t, const Move& move, int depth) {
    int& entry = t.historyTable[move.from][move.to];
    entry += depth * depth;
    if (entry <= ORDER_HISTORY_LIMIT) return;
    for (auto& row : t.historyTable)
        for (int& h : row) h /= 2;
}

int Search(SearchThread& t, int depth, int alpha, int beta, PvLine& line, int afterNull) {
    Position& pos = t.searchPosition;
    const bool inCheck = pos.bInCheck;
    const bool pv = beta - alpha > 1;

    // poll and stop
    // only the main thread polls: the commands it runs there may change the mask
    const uint64_t nodes = CountNode(t);
    if (t.nIndex == 0 && (nodes & (uint64_t)limits.nPollMask) == 0 && !PollInputAndClock()) return 0;
    if (LeaveIteration(t)) return 0;
    if (t.nPly > t.nSelDepth) t.nSelDepth = t.nPly;

    // draws
    if (t.nPly > 0) {
        if (Repeats(t, pos.sig)) return DrawScore(alpha, beta);
        if (pos.nFifty >= 100 && CountMoves(pos) > 0) return DrawScore(alpha, beta);
    }

    // hash probe
    HashEntry entry;
    int hashScore;
    int probe = ProbeHash(pos.sig, depth, t.nPly, alpha, beta, hashScore, entry, t.counters);
    if (probe == PROBE_CUT) return hashScore;
    const bool found = probe == PROBE_FOUND;
    std::optional<BusyMark> busy;
    if (bSharedSearch && depth >= BUSY_DEPTH && t.nPly > 0) busy.emplace(pos.sig, t.nIndex);

    // tablebases, and the deepest ply
    if (t.nPly > 0) {
        if (bEgtbFound && pos.pieces <= 5) {
            int r = ProbeTablebases(pos, t.nPly >= 3 && depth <= 2);
            if (r != 1) {
                t.nTbHits.store(t.nTbHits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
                int v = r > 1 ? r - t.nPly : r < 0 ? r + t.nPly : 0;
                return ClampToWindow(v, alpha, beta);
            }
        }
        if (nSyzygyMen && pos.nFifty == 0 && depth >= nSyzygyProbeDepth && pos.pieces <= nSyzygyMen) {
            int outcome;
            if (ProbeSyzygyWdl(pos, outcome)) {
                t.nTbHits.store(t.nTbHits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
                int v, bound;
                TablebaseScore(t, outcome, v, bound);
                // A win is at least a win, a mate the search may find is more:
                // it cuts only where it reaches beta, a loss only below alpha.
                // The bound a table entry keeps holds at every ply.
                if (bound == HASH_EXACT || (bound == HASH_LOWER && v >= beta) || (bound == HASH_UPPER && v <= alpha)) {
                    const int stored = bound == HASH_LOWER ? TB_WIN_SCORE - MAX_PLY
                                     : bound == HASH_UPPER ? MAX_PLY - TB_WIN_SCORE : v;
                    const int storedDepth = depth + TABLEBASE_DEPTH_BONUS < MAX_PLY ? depth + TABLEBASE_DEPTH_BONUS : MAX_PLY;
                    StoreHash(pos.sig, storedDepth, t.nPly, stored, bound, nullptr, t.counters);
                    return ClampToWindow(v, alpha, beta);
                }
                // Otherwise the search looks for a mate only: what it finds
                // short of one is the tables' score. A win raises alpha to
                // it, a loss lowers beta to it.
                if (bound == HASH_LOWER)
                    alpha = v;
                else
                    beta = v;
            }
        }
        if (t.nPly == MAX_PLY) return Evaluate(pos, alpha, beta, t.evalCounters);
    }

    if (depth <= 0) {
        t.nQPly = 0;
        return Quiesce(t, alpha, beta, line);
    }

    // razoring and static futility
    if (!pv && !afterNull && !inCheck && depth < 4) {
        int e = Evaluate(pos, -INFINITE_SCORE, INFINITE_SCORE, t.evalCounters);
        if (e <= alpha - razorMargin[depth]) {
            int m = razorMargin[depth];
            t.nQPly = 0;
            int q = Quiesce(t, alpha - m, beta - m, line);
            if (q <= alpha - m) return alpha;
        }
        if (e >= beta + futilityMargin[depth]) return beta;
    }

    // null move
    PvLine child;
    int threat = 0;
    if (!pv && !afterNull && !inCheck && t.nPly > 0 && depth > 1 &&
        (pos.bbPieces[QUEEN][pos.nSideToMove] | pos.bbPieces[ROOK][pos.nSideToMove] |
         pos.bbPieces[BISHOP][pos.nSideToMove] | pos.bbPieces[KNIGHT][pos.nSideToMove])) {
        Move& null = t.searchPath[t.nPathLength++];
        MakeNullMove(null, pos);
        t.nPly++;
        child.nCount = 0;
        int v = -Search(t, depth - 4, -beta, -beta + 1, child, 1);
        t.nPly--;
        t.nPathLength--;
        UnmakeNullMove(null, pos);
        if (LeaveIteration(t)) return 0;
        if (v >= beta) {
            StoreHash(pos.sig, depth, t.nPly, beta, HASH_LOWER, nullptr, t.counters);
            return beta;
        }
        if (v <= -MATE_BOUND) threat = HASH_THREAT;
    }

    Move list[MAX_MOVES];
    uint16_t count;
    GenerateMoves(pos, list, count, 0);
    if (count == 0) return ClampToWindow(inCheck ? t.nPly - MATE_SCORE : 0, alpha, beta);
    // a single reply is extended whatever the root may choose from
    const bool singleReply = count == 1;
    if (t.nPly == 0 && (rootMoves.nCount > 0 || t.nExcluded > 0)) count = NarrowRoot(t, list, count);

    // hash move, else internal deepening
    bool hashMove = false;
    if (found && entry.from != 255) {
        for (int i = 0; i < count; i++)
            if (SameMove(list[i], entry.from, entry.to, entry.moveFlags)) {
                list[i].nScore += ORDER_HASH_MOVE;
                hashMove = true;
                break;
            }
    }
    if (!pv && depth > 5 && !hashMove) {
        PvLine iidLine;
        iidLine.nCount = 0;
        Search(t, depth - 3, alpha, beta, iidLine, 0);
        if (iidLine.nCount > 0) {
            const Move& first = iidLine.moves[0];
            for (int i = 0; i < count; i++)
                if (SameMove(list[i], first)) {
                    list[i].nScore += ORDER_IID_MOVE;
                    break;
                }
        }
    }
    if (LeaveIteration(t)) return 0;

    // ordering scores: history, then killers for what ranks below them
    const KillerSlot* killers = t.killerMoves[t.nPly];
    for (int i = 0; i < count; i++) {
        Move& m = list[i];
        int s = m.nScore + t.historyTable[m.from][m.to];
        if (s < ORDER_KILLER_FIRST) {
            if (m.from == killers[0].move.from && m.to == killers[0].move.to) s = ORDER_KILLER_FIRST;
            if (m.from == killers[1].move.from && m.to == killers[1].move.to) s = ORDER_KILLER_SECOND;
        }
        m.nScore = s;
    }

    // move loop
    int bound = HASH_UPPER;
    const Move* best = nullptr;
    for (int i = 0; i < count; i++) {
        PickBest(list, i, count);
        if (bSharedSearch && i > 0 && t.nPly > 0 && depth > BUSY_DEPTH) {
            // a move another thread is searching waits for the rest, once
            while (list[i].nScore > -DEFERRED / 2 && BusyElsewhere(SigAfter(pos, list[i]), t.nIndex)) {
                list[i].nScore -= DEFERRED;
                PickBest(list, i, count);
            }
            if (list[i].nScore <= -DEFERRED / 2) list[i].nScore += DEFERRED;
        }
        Move& move = list[i];
        if (t.nPly == 0 && t.nIndex == 0 && rootMoveHook) rootMoveHook(move, i + 1);
        // The order is fixed (but for a move that waits on another thread):
        // the next move is known now, and its slots come while this one is
        // searched.
        if (i + 1 < count) {
            PickBest(list, i + 1, count);
            PrefetchHash(SigAfter(pos, list[i + 1]));
        }

        MakeMove(move, pos);
        PrefetchHash(pos.sig);
        move.sigAfter = pos.sig;
        t.searchPath[t.nPathLength++] = move;
        t.nPly++;

        int r = Reduction(pos, move, i, t.nPly - 1, depth, alpha, pv, found, inCheck);
        const bool extended = t.nExtensions < MAX_EXTENSIONS && ((move.nFlags & MF_CHECK) || singleReply);
        if (extended) {
            r--;
            t.nExtensions++;
        }
        const int d = depth - r - 1;
        int v;
        child.nCount = 0;
        if (i == 0) {
            v = -Search(t, d, -beta, -alpha, child, 0);
        } else {
            v = -Search(t, d, -alpha - 1, -alpha, child, 0);
            if (!LeaveIteration(t) && v > alpha) {
                child.nCount = 0;
                v = -Search(t, d, -beta, -alpha, child, 0);
            }
        }
        if (extended) t.nExtensions--;
        if (r > 0 && v > alpha && !LeaveIteration(t)) {
            child.nCount = 0;
            v = -Search(t, depth - 1, -beta, -alpha, child, 0);
        }

        UnmakeMove(move, pos);
        t.nPathLength--;
        t.nPly--;
        if (LeaveIteration(t)) return alpha;

        if (v <= alpha && !(i == 0 && t.nPly == 0)) continue;

        // new best move
        if (!(move.nFlags & MF_CAPTURE) && depth >= 2) RaiseHistory(t, move, depth);
        best = &move;
        ExtendLine(line, move, child);
        if (t.nPly == 0) ReportRootMove(t, v, alpha, beta);
        if (v > alpha) {
            bound = HASH_EXACT;
            alpha = v;
        }
        if (v >= beta) {
            if (!(move.nFlags & (MF_CAPTURE | MF_PROMOTION))) NewKiller(t, move, v);
            if (MayStore(t)) StoreHash(pos.sig, depth, t.nPly, beta, HASH_LOWER | threat, &move, t.counters);
            return beta;
        }
        if (t.nPly == 0) t.nIterationScore = v;
    }

    if (LeaveIteration(t)) return alpha;
    if (MayStore(t)) StoreHash(pos.sig, depth, t.nPly, alpha, bound | threat, best, t.counters);
    return alpha;
}
