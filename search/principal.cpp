#include "search/principal.h"

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "egtb/egtb.h"
#include "engine/engine.h"
#include "eval/eval.h"
#include "search/hash.h"
#include "search/quiesce.h"
#include "search/root.h"

// By remaining depth 1 to 3; index 0 is never used.
const int razorMargin[4] = {20000, 150, 275, 325};
const int futilityMargin[4] = {20000, 75, 150, 275};

const int HASH_MOVE_BONUS = 5242880;
const int IID_MOVE_BONUS = 8388608;
const int KILLER_FIRST = 2097154;      // just above every quiet move, below every capture
const int KILLER_SECOND = 2097153;
const int REDUCIBLE_SCORE = 1048576;   // moves ordered above this are never reduced
const int HISTORY_LIMIT = 1048575;
const int MAX_EXTENSIONS = 10;

static inline bool Stopped() { return nEngineCommand == COMMAND_STOP || nEngineCommand == COMMAND_ABORT; }

// The draw score brought into the window.
static inline int DrawScore(int alpha, int beta) { return alpha > 0 ? alpha : beta < 0 ? beta : 0; }

static inline int Bound(int v, int alpha, int beta) { return v <= alpha ? alpha : v >= beta ? beta : v; }

static inline bool SameMove(const Move& a, int from, int to, int flags) {
    return a.from == from && a.to == to && a.nFlags == flags;
}

// The position stood before with the same side to move, in the search or the game.
static bool Repeats(uint64_t sig) {
    for (int i = nPathLength - 3; i >= 0; i -= 2)
        if (searchPath[i].sigAfter == sig) return true;
    return sig == startSig;
}

static bool HasLegalMove(const Position& pos) {
    Move list[MAX_MOVES];
    uint16_t count;
    GenerateMoves(pos, list, count, 0);
    return count > 0;
}

// A pawn that has just moved to a square where no enemy pawn can stop it.
static bool PushesPasser(const Move& move) {
    int code = searchPosition.board[move.to];
    if (TypeOf(code) != PAWN) return false;
    if (ColourOf(code) == WHITE) return (passedMaskWhite[move.to] & searchPosition.bbPieces[PAWN][BLACK]) == 0;
    return (passedMaskBlack[move.to] & searchPosition.bbPieces[PAWN][WHITE]) == 0;
}

// Late-move reduction of a quiet move just made at a node of the given ply.
static int Reduction(const Move& move, int index, int ply, int depth, int alpha, bool pv, bool found, bool inCheck) {
    if (alpha <= -1000 || (index == 0 && (pv || found)) || ply < 1 || depth < 2 || inCheck) return 0;
    if (move.nFlags & (MF_CASTLE_Q | MF_CASTLE_K | MF_PROMOTION | MF_CHECK | MF_CAPTURE)) return 0;
    if (move.nScore >= REDUCIBLE_SCORE || PushesPasser(move)) return 0;
    // the side that just moved: the search position has already turned
    int balance = searchPosition.nSideToMove == BLACK ? twWhite - twBlack : twBlack - twWhite;
    if (depth >= 5) return balance <= alpha - 1450 ? 3 : balance <= alpha - 500 ? 2 : 1;
    if (depth == 4) return balance <= alpha - 500 ? 2 : 1;
    return 1;
}

static void NewKiller(const Move& move, int v) {
    KillerSlot* slots = killerMoves[nPly];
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

static void RaiseHistory(const Move& move, int depth) {
    int& entry = historyTable[move.from][move.to];
    entry += depth * depth;
    if (entry <= HISTORY_LIMIT) return;
    for (auto& row : historyTable)
        for (int& h : row) h /= 2;
}

int Search(int depth, int alpha, int beta, PvLine& line, int afterNull) {
    Position& pos = searchPosition;
    const bool inCheck = pos.bInCheck;
    const bool pv = beta - alpha > 1;

    // poll and stop
    nNodes++;
    if ((nNodes & (uint64_t)nPollMask) == 0 && !PollInputAndClock()) return 0;
    if (Stopped()) return 0;

    // draws
    if (nPly > 0) {
        if (Repeats(pos.sig)) return DrawScore(alpha, beta);
        if (pos.nFifty >= 100 && HasLegalMove(pos)) return DrawScore(alpha, beta);
    }

    // hash probe
    HashEntry entry;
    int hashScore;
    int probe = ProbeHash(pos.sig, depth, nPly, alpha, beta, hashScore, entry);
    if (probe == PROBE_CUT) return hashScore;
    const bool found = probe == PROBE_FOUND;

    // tablebases, and the deepest ply
    if (nPly > 0) {
        if (bEgtbFound && pieces <= 5) {
            int r = ProbeTablebases(pos, nPly >= 3 && depth <= 2);
            if (r != 1) {
                int v = r > 1 ? r - nPly : r < 0 ? r + nPly : 0;
                return Bound(v, alpha, beta);
            }
        }
        if (nPly == MAX_PLY) return Evaluate(pos, alpha, beta);
    }

    if (depth <= 0) {
        nQPly = 0;
        return Quiesce(alpha, beta, line);
    }

    // razoring and static futility
    if (!pv && !afterNull && !inCheck && depth < 4) {
        int e = Evaluate(pos, -INFINITE_SCORE, INFINITE_SCORE);
        if (e <= alpha - razorMargin[depth]) {
            int m = razorMargin[depth];
            nQPly = 0;
            int q = Quiesce(alpha - m, beta - m, line);
            if (q <= alpha - m) return alpha;
        }
        if (e >= beta + futilityMargin[depth]) return beta;
    }

    // null move
    PvLine child;
    int threat = 0;
    if (!pv && !afterNull && !inCheck && nPly > 0 && depth > 1 &&
        (pos.bbPieces[QUEEN][pos.nSideToMove] | pos.bbPieces[ROOK][pos.nSideToMove] |
         pos.bbPieces[BISHOP][pos.nSideToMove] | pos.bbPieces[KNIGHT][pos.nSideToMove])) {
        Move& null = searchPath[nPathLength++];
        MakeNullMove(null, pos);
        nPly++;
        child.nCount = 0;
        int v = -Search(depth - 4, -beta, -beta + 1, child, 1);
        nPly--;
        nPathLength--;
        UnmakeNullMove(null, pos);
        if (Stopped()) return 0;
        if (v >= beta) {
            StoreHash(pos.sig, depth, nPly, beta, HASH_LOWER, nullptr);
            return beta;
        }
        if (v <= -MATE_BOUND) threat = HASH_THREAT;
    }

    Move list[MAX_MOVES];
    uint16_t count;
    GenerateMoves(pos, list, count, 0);
    if (count == 0) return Bound(inCheck ? nPly - MATE_SCORE : 0, alpha, beta);

    // hash move, else internal deepening
    bool hashMove = false;
    if (found && entry.from != 255) {
        for (int i = 0; i < count; i++)
            if (SameMove(list[i], entry.from, entry.to, entry.moveFlags)) {
                list[i].nScore += HASH_MOVE_BONUS;
                hashMove = true;
                break;
            }
    }
    if (!pv && depth > 5 && !hashMove) {
        PvLine iidLine;
        iidLine.nCount = 0;
        Search(depth - 3, alpha, beta, iidLine, 0);
        if (iidLine.nCount > 0) {
            const Move& first = iidLine.moves[0];
            for (int i = 0; i < count; i++)
                if (SameMove(list[i], first.from, first.to, first.nFlags)) {
                    list[i].nScore += IID_MOVE_BONUS;
                    break;
                }
        }
    }
    if (Stopped()) return 0;

    // ordering scores: history, then killers for what ranks below them
    const KillerSlot* killers = killerMoves[nPly];
    for (int i = 0; i < count; i++) {
        Move& m = list[i];
        int s = m.nScore + historyTable[m.from][m.to];
        if (s < KILLER_FIRST) {
            if (m.from == killers[0].move.from && m.to == killers[0].move.to) s = KILLER_FIRST;
            if (m.from == killers[1].move.from && m.to == killers[1].move.to) s = KILLER_SECOND;
        }
        m.nScore = s;
    }

    // move loop
    int bound = HASH_UPPER;
    const Move* best = nullptr;
    for (int i = 0; i < count; i++) {
        PickBest(list, i, count);
        Move& move = list[i];

        MakeMove(move, pos);
        move.sigAfter = pos.sig;
        searchPath[nPathLength++] = move;
        nPly++;

        int r = Reduction(move, i, nPly - 1, depth, alpha, pv, found, inCheck);
        const bool extended = nExtensions < MAX_EXTENSIONS && ((move.nFlags & MF_CHECK) || count == 1);
        if (extended) {
            r--;
            nExtensions++;
        }
        const int d = depth - r - 1;
        int v;
        child.nCount = 0;
        if (i == 0) {
            v = -Search(d, -beta, -alpha, child, 0);
        } else {
            v = -Search(d, -alpha - 1, -alpha, child, 0);
            if (!Stopped() && v > alpha) {
                child.nCount = 0;
                v = -Search(d, -beta, -alpha, child, 0);
            }
        }
        if (extended) nExtensions--;
        if (r > 0 && v > alpha && !Stopped()) {
            child.nCount = 0;
            v = -Search(depth - 1, -beta, -alpha, child, 0);
        }

        UnmakeMove(move, pos);
        nPathLength--;
        nPly--;
        if (Stopped()) return alpha;

        if (v <= alpha && !(i == 0 && nPly == 0)) continue;

        // new best move
        if (!(move.nFlags & MF_CAPTURE) && depth >= 2) RaiseHistory(move, depth);
        best = &move;
        ExtendLine(line, move, child);
        if (nPly == 0) ReportRootMove(v, alpha, beta);
        if (v > alpha) {
            bound = HASH_EXACT;
            alpha = v;
        }
        if (v >= beta) {
            if (!(move.nFlags & (MF_CAPTURE | MF_PROMOTION))) NewKiller(move, v);
            StoreHash(pos.sig, depth, nPly, beta, HASH_LOWER | threat, &move);
            return beta;
        }
        if (nPly == 0) nIterationScore = v;
    }

    if (Stopped()) return alpha;
    StoreHash(pos.sig, depth, nPly, alpha, bound | threat, best);
    return alpha;
}
