#include "eval/eval.h"

#include "board/attacks.h"
#include "board/keys.h"
#include "core/scores.h"
#include "core/table.h"
#include "egtb/egtb.h"
#include "eval/pawns.h"

int bEvalTrace;
void (*evalTraceHook)(int score, const char* szStage);

// Piece-square tables, a8 first, as White sees them; a Black piece reads the
// square mirrored to the other side of the board.
const int pawnPst[64] = {
      0,   0,   0,   0,   0,   0,   0,   0,
     50,  50,  50,  50,  50,  50,  50,  50,
     10,  10,  20,  30,  30,  20,  10,  10,
      5,   5,  10,  25,  25,  10,   5,   5,
      0,   0,   0,  20,  20,   0,   0,   0,
      5,  -5, -10,   0,   0, -10,  -5,   5,
      5,  10,  10, -20, -20,  10,  10,   5,
      0,   0,   0,   0,   0,   0,   0,   0,
};

const int knightPst[64] = {
    -50, -40, -30, -30, -30, -30, -40, -50,
    -40, -20,   0,   0,   0,   0, -20, -40,
    -30,   0,  10,  15,  15,  10,   0, -30,
    -30,   5,  15,  20,  20,  15,   5, -30,
    -30,   0,  15,  20,  20,  15,   0, -30,
    -30,   5,  10,  15,  15,  10,   5, -30,
    -40, -20,   0,   5,   5,   0, -20, -40,
    -50, -40, -30, -30, -30, -30, -40, -50,
};

// A guarded knight that no enemy pawn can drive away.
const int knightOutpost[64] = {
      0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   4,   6,   6,   4,   0,   0,
      0,   2,   6,  12,  12,   6,   2,   0,
      0,   2,   6,  10,  10,   6,   2,   0,
      0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,
};

const int bishopPst[64] = {
    -20, -15, -10, -10, -10, -10, -15, -20,
    -15,   7,   5,   4,   4,   5,   7, -15,
    -10,   5,  10,   8,   8,  10,   5, -10,
    -10,   4,   8,  14,  14,   8,   4, -10,
    -10,   4,   8,  14,  14,   8,   4, -10,
    -10,   5,  10,   8,   8,  10,   5, -10,
    -20,   7,   5,   4,   4,   5,   7, -20,
    -25, -20, -15, -10, -10, -15, -20, -25,
};

const int rookPst[64] = {
      0,   0,   0,   0,   0,   0,   0,   0,
      5,  10,  10,  10,  10,  10,  10,   5,
     -5,   0,   0,   0,   0,   0,   0,  -5,
     -5,   0,   0,   0,   0,   0,   0,  -5,
     -5,   0,   0,   0,   0,   0,   0,  -5,
     -5,   0,   0,   0,   0,   0,   0,  -5,
     -5,   0,   0,   0,   0,   0,   0,  -5,
      0,   0,   0,   5,   5,   0,   0,   0,
};

const int queenPst[64] = {
    -20, -10, -10,  -5,  -5, -10, -10, -20,
    -10,   0,   0,   0,   0,   0,   0, -10,
    -10,   0,   5,   5,   5,   5,   0, -10,
     -5,   0,   5,   5,   5,   5,   0,  -5,
     -5,   0,   5,   5,   5,   5,   0,  -5,
    -10,   0,   5,   5,   5,   5,   0, -10,
    -10,   0,   0,   0,   0,   0,   0, -10,
    -20, -10, -10,  -5,  -5, -10, -10, -20,
};

// The king hides behind its pawns while the enemy still has heavy material.
const int kingMiddlePst[64] = {
    -40, -40, -40, -40, -40, -40, -40, -40,
    -40, -40, -40, -40, -40, -40, -40, -40,
    -40, -40, -40, -40, -40, -40, -40, -40,
    -40, -40, -40, -40, -40, -40, -40, -40,
    -40, -40, -40, -40, -40, -40, -40, -40,
    -30, -30, -30, -40, -40, -30, -30, -30,
     10,  15,  10,   0,   0,  10,  15,  10,
     20,  25,  20,   0,   0,  20,  25,  20,
};

const int kingEndPst[64] = {
      0,   0,   0,   0,   0,   0,   0,   0,
      0,   2,   4,   6,   6,   4,   2,   0,
      0,   4,   8,  12,  12,   8,   4,   0,
      0,   6,  10,  15,  15,  10,   6,   0,
      0,   4,   8,  12,  12,   8,   4,   0,
      0,   2,   4,   6,   6,   4,   2,   0,
      0,   1,   2,   4,   4,   2,   1,   0,
      0,   0,   0,   0,   0,   0,   0,   0,
};

// The bare king is driven to the edge and into a corner.
const int kingMopUp[64] = {
    -80, -60, -60, -60, -60, -60, -60, -80,
    -60, -30, -30, -30, -30, -30, -30, -60,
    -60, -30,   0,   0,   0,   0, -30, -60,
    -60, -30,   0,  30,  30,   0, -30, -60,
    -60, -30,   0,  30,  30,   0, -30, -60,
    -60, -30,   0,   0,   0,   0, -30, -60,
    -60, -30, -30, -30, -30, -30, -30, -60,
    -80, -60, -60, -60, -60, -60, -60, -80,
};

// mobility, per square reached
const int QUEEN_ROOK_MOBILITY = 2;
const int QUEEN_BISHOP_MOBILITY = 4;
const int ROOK_MOBILITY = 2;
const int BISHOP_MOBILITY = 4;
const int KNIGHT_MOBILITY = 3;

const int ROOK_OPEN_FILE = 30;       // no pawn on the file
const int ROOK_HALF_OPEN_FILE = 10;  // only own pawns on the file

// Non-pawn material of the enemy above which a king must hide.
const int MIDDLE_GAME_WOOD = 1320;

const int MOP_UP_DISTANCE = 10;      // per step between the kings
const int BISHOP_PAIR = 30;
const int NO_PAWNS = 40;

// king safety
const int KING_LOST_CASTLING = 40;   // in the centre with no right left
const int KING_RANK_STEP = 10;       // per rank off the back rank
const int SHIELD_ADVANCED = 10;      // the pawn in front of the king's corner stepped up one rank
const int SHIELD_MISSING = 40;
const int KING_ATTACKER = 2;         // per enemy piece that bears on a square next to the king

// wood of the endings that the draw rules know
const int MINOR_WOOD = pieceValue[BISHOP];  // a bishop or a knight alike
const int ROOK_WOOD = pieceValue[ROOK];

const uint64_t EVAL_SLOT_MASK = EVAL_HASH_ENTRIES - 1;

static inline int Mirror(int sq) { return sq ^ 56; }

static inline void Trace(int score, const char* szStage) {
    if (bEvalTrace && evalTraceHook) evalTraceHook(score, szStage);
}

// piece terms: each from its own side's view, squares mirrored for Black

static int QueenTerms(const Position& pos, int c) {
    const Bitboard bbNotOwn = ~pos.bbColour[c];
    int score = 0;
    for (Bitboard b = pos.bbPieces[QUEEN][c]; b;) {
        const int s = LowestBit(PopLowestBit(b));
        score += queenPst[c == WHITE ? s : Mirror(s)];
        score += QUEEN_ROOK_MOBILITY * PopCount(RookAttacks(s, pos.bbAll) & bbNotOwn);
        score += QUEEN_BISHOP_MOBILITY * PopCount(BishopAttacks(s, pos.bbAll) & bbNotOwn);
    }
    return score;
}

static int RookTerms(const Position& pos, int c) {
    const Bitboard bbNotOwn = ~pos.bbColour[c];
    const Bitboard bbEnemyPawns = pos.bbPieces[PAWN][c ^ 1];
    const Bitboard bbPawns = pos.bbPieces[PAWN][WHITE] | pos.bbPieces[PAWN][BLACK];
    int score = 0;
    for (Bitboard b = pos.bbPieces[ROOK][c]; b;) {
        const int s = LowestBit(PopLowestBit(b));
        score += rookPst[c == WHITE ? s : Mirror(s)];
        score += ROOK_MOBILITY * PopCount(RookAttacks(s, pos.bbAll) & bbNotOwn);
        const Bitboard bbFile = fileMask[s & 7];
        if ((bbPawns & bbFile) == 0)
            score += ROOK_OPEN_FILE;
        else if ((bbEnemyPawns & bbFile) == 0)
            score += ROOK_HALF_OPEN_FILE;
    }
    return score;
}

static int BishopTerms(const Position& pos, int c) {
    const Bitboard bbNotOwn = ~pos.bbColour[c];
    int score = 0;
    for (Bitboard b = pos.bbPieces[BISHOP][c]; b;) {
        const int s = LowestBit(PopLowestBit(b));
        score += bishopPst[c == WHITE ? s : Mirror(s)];
        score += BISHOP_MOBILITY * PopCount(BishopAttacks(s, pos.bbAll) & bbNotOwn);
    }
    return score;
}

// A knight on files b to g in the enemy half, guarded by an own pawn
// diagonally behind it, with no enemy pawn on the two squares diagonally in
// front of it nor the two a rank further on the neighbouring files.
static int OutpostTerm(const Position& pos, int c, int s) {
    const int f = s & 7;
    if (f == 0 || f == 7) return 0;
    if (c == WHITE ? s >= 32 : s < 32) return 0;
    // Shifts drop the squares off the board; on files b to g nothing wraps.
    const Bitboard bit = squareBit[s];
    const Bitboard bbGuards = c == WHITE ? (bit << 7) | (bit << 9) : (bit >> 7) | (bit >> 9);
    const Bitboard bbThreats = c == WHITE ? (bit >> 7) | (bit >> 9) | (bit >> 15) | (bit >> 17)
                                          : (bit << 7) | (bit << 9) | (bit << 15) | (bit << 17);
    if ((pos.bbPieces[PAWN][c] & bbGuards) == 0 || (pos.bbPieces[PAWN][c ^ 1] & bbThreats) != 0) return 0;
    return knightOutpost[c == WHITE ? s : Mirror(s)];
}

static int KnightTerms(const Position& pos, int c) {
    const Bitboard bbNotOwn = ~pos.bbColour[c];
    int score = 0;
    for (Bitboard b = pos.bbPieces[KNIGHT][c]; b;) {
        const int s = LowestBit(PopLowestBit(b));
        score += knightPst[c == WHITE ? s : Mirror(s)];
        score += KNIGHT_MOBILITY * PopCount(knightAttacks[s] & bbNotOwn);
        score += OutpostTerm(pos, c, s);
    }
    return score;
}

static int PawnTerms(const Position& pos, int c) {
    int score = 0;
    for (Bitboard b = pos.bbPieces[PAWN][c]; b;) {
        const int s = LowestBit(PopLowestBit(b));
        score += pawnPst[c == WHITE ? s : Mirror(s)];
    }
    return score;
}

// Material that cannot force mate, or rarely wins against the defence left.
static bool IsMaterialDraw(const Position& pos) {
    switch (pos.pieces) {
    case 2:
        return true;
    case 3:
        return pos.twWhite + pos.twBlack == MINOR_WOOD;
    case 4:
        // minor against minor, two knights against the bare king, rook against minor
        return (pos.twWhite == MINOR_WOOD && pos.twBlack == MINOR_WOOD) || PopCount(pos.bbPieces[KNIGHT][WHITE]) == 2 ||
               PopCount(pos.bbPieces[KNIGHT][BLACK]) == 2 || (pos.twWhite == ROOK_WOOD && pos.twBlack == MINOR_WOOD) ||
               (pos.twWhite == MINOR_WOOD && pos.twBlack == ROOK_WOOD);
    case 5:
        // rook and minor against rook
        return (pos.twWhite == ROOK_WOOD + MINOR_WOOD && pos.twBlack == ROOK_WOOD) ||
               (pos.twWhite == ROOK_WOOD && pos.twBlack == ROOK_WOOD + MINOR_WOOD);
    default:
        return false;
    }
}

// Pawn shield of a king on a wing, as a positive penalty: the wing's file
// nearest the centre may have its pawn one step up, the other two files
// only need a pawn on either of the two ranks. nearRow and farRow are the
// rows of the king's second and third ranks.
static int ShieldPenalty(Bitboard bbPawns, int kingFile, int nearRow, int farRow) {
    if (kingFile == 3 || kingFile == 4) return 0;
    const int files[3] = {kingFile >= 5 ? 5 : 2, kingFile >= 5 ? 6 : 1, kingFile >= 5 ? 7 : 0};
    int penalty = 0;
    if ((bbPawns & squareBit[nearRow * 8 + files[0]]) == 0)
        penalty += (bbPawns & squareBit[farRow * 8 + files[0]]) ? SHIELD_ADVANCED : SHIELD_MISSING;
    for (int i = 1; i < 3; i++)
        if ((bbPawns & (squareBit[nearRow * 8 + files[i]] | squareBit[farRow * 8 + files[i]])) == 0)
            penalty += SHIELD_MISSING;
    return penalty;
}

// Enemy pieces that bear on the squares around the king on an empty board,
// each counted once per square.
static int KingAttackers(const Position& pos, int sqKing, int enemy) {
    const Bitboard bbDiagonal = pos.bbPieces[BISHOP][enemy] | pos.bbPieces[QUEEN][enemy];
    const Bitboard bbStraight = pos.bbPieces[ROOK][enemy] | pos.bbPieces[QUEEN][enemy];
    const Bitboard bbKnights = pos.bbPieces[KNIGHT][enemy];
    int n = 0;
    for (Bitboard b = kingAttacks[sqKing]; b;) {
        const int z = LowestBit(PopLowestBit(b));
        n += PopCount(bbDiagonal & bishopRays[z]) + PopCount(bbStraight & rookRays[z]) +
             PopCount(bbKnights & knightAttacks[z]);
    }
    return n;
}

int Evaluate(const Position& pos, int lower, int upper) { return Evaluate(pos, lower, upper, idleEvalCounters); }

int Evaluate(const Position& pos, int lower, int upper, EvalCounters& counters) {
    // table probe
    TableSlot* slot = nullptr;
    if (evalTable) {
        slot = &evalTable[pos.sig & EVAL_SLOT_MASK];
        counters.nEvalProbes++;
        const ScoreEntry stored = ReadScoreSlot(*slot);
        if (stored.key == pos.sig) {
            counters.nEvalHits++;
            return ClampToWindow(stored.score, lower, upper);
        }
    }

    // The pawn table's slot is asked for first: the piece scan runs while
    // it comes from memory.
    const uint64_t pawnKey = pos.pawnSig;
    PrefetchPawns(pawnKey);

    int score = pos.twWhite - pos.twBlack;
    Trace(score, "after total wood");

    // piece scan
    score += QueenTerms(pos, WHITE) - QueenTerms(pos, BLACK);
    score += RookTerms(pos, WHITE) - RookTerms(pos, BLACK);
    score += BishopTerms(pos, WHITE) - BishopTerms(pos, BLACK);
    score += KnightTerms(pos, WHITE) - KnightTerms(pos, BLACK);
    score += PawnTerms(pos, WHITE) - PawnTerms(pos, BLACK);
    const int sqWhiteKing = LowestBit(pos.bbPieces[KING][WHITE]);
    const int sqBlackKing = LowestBit(pos.bbPieces[KING][BLACK]);
    Trace(score, "after piece counting");

    score += EvaluatePawns(pos, pawnKey, counters);
    Trace(score, "after pawn eval");

    const bool bMaterialRules = bEgtbFound == 0;
    if (bMaterialRules && IsMaterialDraw(pos)) {
        score = 0;
    } else {
        // king placement
        const int nWhitePawns = PopCount(pos.bbPieces[PAWN][WHITE]);
        const int nBlackPawns = PopCount(pos.bbPieces[PAWN][BLACK]);
        const bool bWhiteKingHides = pos.twBlack - pieceValue[PAWN] * nBlackPawns > MIDDLE_GAME_WOOD;
        const bool bBlackKingHides = pos.twWhite - pieceValue[PAWN] * nWhitePawns > MIDDLE_GAME_WOOD;
        score += bWhiteKingHides ? kingMiddlePst[sqWhiteKing] : kingEndPst[sqWhiteKing];
        score -= bBlackKingHides ? kingMiddlePst[Mirror(sqBlackKing)] : kingEndPst[Mirror(sqBlackKing)];

        // bare king: king and pawn, rook or queen against it. The winner brings
        // its king close and drives the other to a corner; the pawn ending keeps
        // its score. Never cached.
        if (bMaterialRules && pos.pieces == 3) {
            if (pos.twWhite + pos.twBlack != pieceValue[PAWN]) {
                const int d = Distance(sqWhiteKing, sqBlackKing);
                // the winning side wants the kings close: 20 - 10 per step between them
                const int closeness = 2 * MOP_UP_DISTANCE - MOP_UP_DISTANCE * d;
                score += score > 0 ? closeness : -closeness;
                score += score > 0 ? -kingMopUp[Mirror(sqBlackKing)] : kingMopUp[sqWhiteKing];
            }
            if (pos.nSideToMove == BLACK) score = -score;
            return ClampToWindow(score, lower, upper);
        }

        if (PopCount(pos.bbPieces[BISHOP][WHITE]) == 2) score += BISHOP_PAIR;
        if (PopCount(pos.bbPieces[BISHOP][BLACK]) == 2) score -= BISHOP_PAIR;
        if (nWhitePawns == 0) score -= NO_PAWNS;
        if (nBlackPawns == 0) score += NO_PAWNS;
        Trace(score, "before King Safety");

        // White king safety
        if (bWhiteKingHides) {
            const int f = sqWhiteKing & 7, r = sqWhiteKing >> 3;
            if ((pos.nCastle & (CASTLE_WK | CASTLE_WQ)) == 0 && f >= 2 && f <= 5) score -= KING_LOST_CASTLING;
            score -= KING_RANK_STEP * (7 - r);
            score -= ShieldPenalty(pos.bbPieces[PAWN][WHITE], f, 6, 5);
            score -= KING_ATTACKER * KingAttackers(pos, sqWhiteKing, BLACK);
        }

        // Black king safety
        if (bBlackKingHides) {
            const int f = sqBlackKing & 7, r = sqBlackKing >> 3;
            if ((pos.nCastle & (CASTLE_BK | CASTLE_BQ)) == 0 && f >= 2 && f <= 5) score += KING_LOST_CASTLING;
            score += KING_RANK_STEP * r;
            score += ShieldPenalty(pos.bbPieces[PAWN][BLACK], f, 1, 2);
            score += KING_ATTACKER * KingAttackers(pos, sqBlackKing, WHITE);
        }
        Trace(score, "after king safety");

        // draw scaling: a lone minor piece or two knights cannot win
        const bool bWhiteCannotWin =
            pos.twWhite == MINOR_WOOD || (pos.twWhite == 2 * MINOR_WOOD && PopCount(pos.bbPieces[KNIGHT][WHITE]) == 2);
        const bool bBlackCannotWin =
            pos.twBlack == MINOR_WOOD || (pos.twBlack == 2 * MINOR_WOOD && PopCount(pos.bbPieces[KNIGHT][BLACK]) == 2);
        if ((score > 0 && bWhiteCannotWin) || (score < 0 && bBlackCannotWin)) score = 0;

        if (pos.nSideToMove == BLACK) score = -score;
    }

    // store
    if (slot) {
        if (ReadScoreSlot(*slot).key == pos.sig) {
            counters.nEvalBails++;
        } else {
            counters.nEvalSaves++;
            WriteScoreSlot(*slot, pos.sig, score);
            MarkTablesUsed();
        }
    }
    return ClampToWindow(score, lower, upper);
}
