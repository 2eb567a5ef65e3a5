#include "board/castling.h"

int bChess960 = 0;
int nCastlingText = CASTLING_KING_STEP;
int castleRookSquare[4] = {63, 56, 7, 0};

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
