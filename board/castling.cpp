/*
 * Keeps the castling settings and the table of surviving rights, and generates Chess960 castlings.
 * PrepareCastling derives the table and the remembered rook squares from a position, so
 * castleRook, nCastle and the king's bitboard must be filled in before it runs. Chess960Castlings
 * works from the position itself and needs the attack tables and a current bInCheck.
 */
#include "board/castling.h"

#include <initializer_list>

int bChess960 = 0;
int nCastlingText = CASTLING_KING_STEP;
int castleRookSquare[4] = {63, 56, 7, 0};

// Each entry is a mask to be and-ed with the rights: e1 (60) holds 15 & ~3 = 12, which leaves
// Black's two rights alone.
int castleKeep[64] = {
    15 & ~CASTLE_BQ, 15, 15, 15, 15 & ~(CASTLE_BK | CASTLE_BQ), 15, 15, 15 & ~CASTLE_BK,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15 & ~CASTLE_WQ, 15, 15, 15, 15 & ~(CASTLE_WK | CASTLE_WQ), 15, 15, 15 & ~CASTLE_WK,
};

void SetStandardCastleRooks(Position& pos) {
    pos.castleRook[CastleIndex(CASTLE_WK)] = 63;
    pos.castleRook[CastleIndex(CASTLE_WQ)] = 56;
    pos.castleRook[CastleIndex(CASTLE_BK)] = 7;
    pos.castleRook[CastleIndex(CASTLE_BQ)] = 0;
}

void PrepareCastling(const Position& pos) {
    for (int i = 0; i < 4; i++) castleRookSquare[i] = pos.castleRook[i];
    // The loop below can only clear bits, so without this reset the squares of the previous
    // position would go on cancelling rights.
    for (int& keep : castleKeep) keep = 15;
    for (int side : {WHITE, BLACK}) {
        const int kingRight = side == WHITE ? CASTLE_WK : CASTLE_BK;
        const int queenRight = side == WHITE ? CASTLE_WQ : CASTLE_BQ;
        // Without a right the king's square is the standard one: nothing
        // then depends on it.
        const Bitboard king = pos.bbPieces[KING][side] & rankMask[BackRankBase(side) >> 3];
        const int kingSquare = (pos.nCastle & (kingRight | queenRight)) && king ? LowestBit(king) : BackRankBase(side) + 4;
        castleKeep[kingSquare] &= ~(kingRight | queenRight);
        castleKeep[pos.castleRook[CastleIndex(kingRight)]] &= ~kingRight;
        castleKeep[pos.castleRook[CastleIndex(queenRight)]] &= ~queenRight;
    }
}

int Chess960Castlings(const Position& pos, CastlingMove castlings[2]) {
    const int s = pos.nSideToMove, o = 1 - s;
    const int base = BackRankBase(s);
    const Bitboard kingBit = pos.bbPieces[KING][s] & rankMask[base >> 3];
    if (!kingBit || pos.bInCheck) return 0;
    const int kingFrom = LowestBit(kingBit);
    auto attacked = [&](Bitboard squares, Bitboard occupancy) {
        const Bitboard diagonal = pos.bbPieces[BISHOP][o] | pos.bbPieces[QUEEN][o];
        const Bitboard straight = pos.bbPieces[ROOK][o] | pos.bbPieces[QUEEN][o];
        while (squares) {
            const int sq = LowestBit(squares);
            squares &= squares - 1;
            if ((knightAttacks[sq] & pos.bbPieces[KNIGHT][o]) | (kingAttacks[sq] & pos.bbPieces[KING][o]) |
                (BishopAttacks(sq, occupancy) & diagonal) | (RookAttacks(sq, occupancy) & straight) |
                (pawnAttackers[o][sq] & pos.bbPieces[PAWN][o]))
                return true;
        }
        return false;
    };
    int n = 0;
    for (const uint16_t flag : {MF_CASTLE_K, MF_CASTLE_Q}) {
        const int right = CastleRight(s, flag);
        if (!(pos.nCastle & right)) continue;
        int rookFrom, rookTo;
        CastlingRookSquares(pos, s, flag, rookFrom, rookTo);
        const int kingTo = base + (flag & MF_CASTLE_K ? 6 : 2);
        const Bitboard rookBit = 1ULL << rookFrom, kingToBit = 1ULL << kingTo, rookToBit = 1ULL << rookTo;
        const Bitboard kingPath = betweenMask[kingFrom][kingTo], rookPath = betweenMask[rookFrom][rookTo];
        // King and own rook are taken out because they may cross or swap: with the king on f1 and
        // the rook on h1, the king goes to g1 and the rook to f1, and neither blocks the other.
        const Bitboard others = pos.bbAll ^ kingBit ^ rookBit;
        if (others & (kingPath | rookPath | kingToBit | rookToBit)) continue;
        // The king is lifted off the board so that it cannot shield the squares behind it from a
        // slider.
        if (attacked(kingPath | kingBit, pos.bbAll ^ kingBit)) continue;
        // Moving the rook can uncover an attack: with the king on c1, its rook on b1 and an enemy
        // rook on a1, the king is not in check until the rook has gone to d1.
        if (attacked(kingToBit, others | rookToBit)) continue;
        castlings[n++] = {kingFrom, kingTo, rookFrom, rookTo, flag};
    }
    return n;
}
