#include "search/quiesce.h"

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "engine/engine.h"
#include "eval/eval.h"
#include "search/clock.h"

const int CAPTURE_MARGIN = 100;
const int PROMOTION_MARGIN = 950;

int PollInputAndClock() {
    if (inputHook) inputHook();
    if (CheckClock()) return 1;
    if (nEngineCommand != COMMAND_ABORT) nEngineCommand = COMMAND_STOP;
    return 0;
}

static inline bool Stopped() { return nEngineCommand == COMMAND_STOP || nEngineCommand == COMMAND_ABORT; }

void ExtendLine(PvLine& line, const Move& move, const PvLine& child) {
    line.moves[0] = move;
    int count = child.nCount < MAX_PLY - 1 ? child.nCount : MAX_PLY - 1;
    for (int i = 0; i < count; i++) line.moves[i + 1] = child.moves[i];
    line.nCount = count + 1;
}

static const int cheapestFirst[5] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN};

int SeeRecapture(int sq, int capturedType, int side) {
    Bitboard attackers = AttackersOf(searchPosition, sq, side);
    for (int type : cheapestFirst) {
        Bitboard ofType = attackers & searchPosition.bbPieces[type][side];
        if (ofType == 0) continue;
        // Lifting the attacker off the board uncovers any slider behind it.
        Bitboard lifted = squareBit[LowestBit(ofType)];
        searchPosition.bbPieces[type][side] ^= lifted;
        searchPosition.bbAll ^= lifted;
        int answer = SeeRecapture(sq, type, 1 - side);
        searchPosition.bbPieces[type][side] ^= lifted;
        searchPosition.bbAll ^= lifted;
        int gain = pieceValue[capturedType] - answer;
        return gain > 0 ? gain : 0;
    }
    // nobody, or the king alone: the king never recaptures
    return 0;
}

// The capture loses material when the opponent's best recapture sequence wins
// back more than the victim is worth.
static bool LosesExchange(Move& move) {
    const int mover = searchPosition.nSideToMove;
    const int capturer = TypeOf(searchPosition.board[move.from]);
    const int captured = TypeOf(searchPosition.board[move.to]);
    MakeMove(move, searchPosition);
    int answer = SeeRecapture(move.to, capturer, 1 - mover);
    UnmakeMove(move, searchPosition);
    return pieceValue[captured] - answer < 0;
}

// Whether the move is worth a quiescence search at all.
static bool PassesFilter(Move& move, int eval, int alpha, bool inCheck) {
    const uint16_t flags = move.nFlags;
    const bool promotion = flags & MF_PROMOTION;
    if (promotion && (flags & MF_PROMO_MASK) != QUEEN) return false;
    if (inCheck) return true;
    const bool capture = flags & MF_CAPTURE;
    if (!capture && !promotion) return false;
    const int margin = promotion ? PROMOTION_MARGIN : CAPTURE_MARGIN;
    if (!capture) return eval + PROMOTION_MARGIN >= alpha;
    const int victim = (flags & MF_EP) ? 100 : pieceValue[TypeOf(searchPosition.board[move.to])];
    if (eval + margin + victim < alpha) return false;
    if (promotion || (flags & MF_EP)) return true;
    return !LosesExchange(move);
}

int Quiesce(int alpha, int beta, PvLine& line) {
    if (nQPly > 0) nNodes++;
    if ((nNodes & (uint64_t)nPollMask) == 0 && !PollInputAndClock()) return 0;
    if (Stopped()) return 0;

    const int eval = Evaluate(searchPosition, alpha, beta);
    if (nQPly > MAX_PLY || nPly == MAX_PLY) {
        line.nCount = 0;
        return eval;
    }
    const bool inCheck = searchPosition.bInCheck;
    if (!inCheck) {
        if (eval >= beta) {
            line.nCount = 0;
            return beta;
        }
        if (eval >= alpha) alpha = eval;
    }

    Move list[MAX_MOVES];
    uint16_t count;
    GenerateMoves(searchPosition, list, count, !inCheck);
    if (count == 0) {
        line.nCount = 0;
        return eval;
    }

    PvLine child;
    for (int i = 0; i < count; i++) {
        PickBest(list, i, count);
        Move& move = list[i];
        if (!PassesFilter(move, eval, alpha, inCheck)) continue;

        MakeMove(move, searchPosition);
        move.sigAfter = searchPosition.sig;
        searchPath[nPathLength++] = move;
        nPly++;
        nQPly++;
        child.nCount = 0;
        int v = -Quiesce(-beta, -alpha, child);
        UnmakeMove(move, searchPosition);
        nPathLength--;
        nPly--;
        nQPly--;
        if (Stopped()) return alpha;

        if (v > alpha) {
            alpha = v;
            ExtendLine(line, move, child);
            if (v >= beta) return beta;
        }
    }
    return alpha;
}
