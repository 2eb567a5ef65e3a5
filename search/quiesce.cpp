/*
 * Settles captures before a position is scored. Quiesce takes the static evaluation as its floor
 * when not in check, then makes, searches by recursion and unmakes each move that PassesFilter
 * lets through. The filter leaves plain captures to LosesExchange, which plays the move and asks
 * SeeRecapture what the reply wins. They share one board and change it in place, so each change is
 * undone before control returns.
 */
#include "search/quiesce.h"

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/eval.h"
#include "search/clock.h"

// Slack over the static score before a move is given up: an en passant capture at eval 50 reaches
// 50 + 100 + 100 = 250, so it is skipped once alpha is 251.
const int CAPTURE_MARGIN = 100;
const int PROMOTION_MARGIN = 950;

int PollInputAndClock() {
    if (inputHook) inputHook();
    if (CheckClock()) return 1;
    // A pending abort is kept, as a plain stop written over it would hide it.
    if (!AbortPending()) nEngineCommand = COMMAND_STOP;
    return 0;
}

void ExtendLine(PvLine& line, const Move& move, const PvLine& child) {
    line.moves[0] = move;
    // One place is kept for the move itself, so a full child line loses its last move instead of
    // overrunning the array.
    int count = child.nCount < MAX_PLY - 1 ? child.nCount : MAX_PLY - 1;
    for (int i = 0; i < count; i++) line.moves[i + 1] = child.moves[i];
    line.nCount = count + 1;
}

static const int cheapestFirst[5] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN};

int SeeRecapture(Position& pos, int sq, int capturedType, int side) {
    Bitboard attackers = AttackersOf(pos, sq, side);
    for (int type : cheapestFirst) {
        Bitboard ofType = attackers & pos.bbPieces[type][side];
        if (ofType == 0) continue;
        // Lifting the attacker off the board uncovers any slider behind it.
        Bitboard lifted = squareBit[LowestBit(ofType)];
        pos.bbPieces[type][side] ^= lifted;
        pos.bbAll ^= lifted;
        int answer = SeeRecapture(pos, sq, type, 1 - side);
        pos.bbPieces[type][side] ^= lifted;
        pos.bbAll ^= lifted;
        int gain = pieceValue[capturedType] - answer;
        // Only the cheapest attacker is tried, and the side may decline: a piece worth 300 with an
        // answer of 100 gains 200, with an answer of 500 it gains 0.
        return gain > 0 ? gain : 0;
    }
    // nobody, or the king alone: the king never recaptures
    return 0;
}

// The capture loses material when the opponent's best recapture sequence wins
// back more than the victim is worth.
static bool LosesExchange(Position& pos, Move& move) {
    const int mover = pos.nSideToMove;
    // Both types are read before MakeMove changes the board.
    const int capturer = TypeOf(pos.board[move.from]);
    const int captured = TypeOf(pos.board[move.to]);
    MakeMove(move, pos);
    // The capture that passes is evaluated next: its slot comes meanwhile.
    PrefetchEval(pos.sig);
    int answer = SeeRecapture(pos, move.to, capturer, 1 - mover);
    UnmakeMove(move, pos);
    // An even trade gives 0 and passes.
    return pieceValue[captured] - answer < 0;
}

// Whether the move is worth a quiescence search at all.
static bool PassesFilter(Position& pos, Move& move, int eval, int alpha, bool inCheck) {
    const uint16_t flags = move.nFlags;
    const bool promotion = flags & MF_PROMOTION;
    if (promotion && (flags & MF_PROMO_MASK) != QUEEN) return false;
    if (inCheck) return true;
    const bool capture = flags & MF_CAPTURE;
    if (!capture && !promotion) return false;
    const int margin = promotion ? PROMOTION_MARGIN : CAPTURE_MARGIN;
    if (!capture) return eval + PROMOTION_MARGIN >= alpha;
    // The target square of an en passant capture is empty, so the pawn's value is given directly.
    const int victim = (flags & MF_EP) ? 100 : pieceValue[TypeOf(pos.board[move.to])];
    if (eval + margin + victim < alpha) return false;
    if (promotion || (flags & MF_EP)) return true;
    return !LosesExchange(pos, move);
}

int Quiesce(SearchThread& t, int alpha, int beta, PvLine& line) {
    // At ply 0 the principal search has already counted this node.
    const uint64_t nodes = t.nQPly > 0 ? CountNode(t) : t.nNodes.load(std::memory_order_relaxed);
    if (t.nIndex == 0 && (nodes & (uint64_t)limits.nPollMask) == 0 && !PollInputAndClock()) return 0;
    if (LeaveIteration(t)) return 0;
    if (t.nPly > t.nSelDepth) t.nSelDepth = t.nPly;

    const int eval = Evaluate(t.searchPosition, alpha, beta, t.evalCounters);
    if (t.nQPly > MAX_PLY || t.nPly == MAX_PLY) {
        line.nCount = 0;
        return eval;
    }
    const bool inCheck = t.searchPosition.bInCheck;
    if (!inCheck) {
        if (eval >= beta) {
            line.nCount = 0;
            return beta;
        }
        if (eval >= alpha) alpha = eval;
    }

    Move list[MAX_MOVES];
    uint16_t count;
    GenerateMoves(t.searchPosition, list, count, !inCheck);
    if (count == 0) {
        line.nCount = 0;
        return eval;
    }

    PvLine child;
    for (int i = 0; i < count; i++) {
        PickBest(list, i, count);
        Move& move = list[i];
        if (i + 1 < count) {
            // This swaps only places after i, so the reference to the current move stays good.
            PickBest(list, i + 1, count);
            PrefetchEval(SigAfter(t.searchPosition, list[i + 1]));
        }
        if (!PassesFilter(t.searchPosition, move, eval, alpha, inCheck)) continue;

        MakeMove(move, t.searchPosition);
        PrefetchEval(t.searchPosition.sig);
        move.sigAfter = t.searchPosition.sig;
        t.searchPath[t.nPathLength++] = move;
        t.nPly++;
        t.nQPly++;
        // A child that finds nothing above its alpha leaves its line untouched, so an old one must
        // be emptied first.
        child.nCount = 0;
        int v = -Quiesce(t, -beta, -alpha, child);
        UnmakeMove(move, t.searchPosition);
        t.nPathLength--;
        t.nPly--;
        t.nQPly--;
        if (LeaveIteration(t)) return alpha;

        if (v > alpha) {
            alpha = v;
            ExtendLine(line, move, child);
            if (v >= beta) return beta;
        }
    }
    return alpha;
}
