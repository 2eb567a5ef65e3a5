#pragma once

#include "board/attacks.h"
#include "board/board.h"

// Chess960 (Fischer random chess): the king starts anywhere between the two
// rooks, and castling puts it on the g or c file and the rook beside it on
// the f or d file, as in standard chess. Set by the front ends for a game
// (xboard's variant fischerandom, UCI's UCI_Chess960) and read everywhere:
// the FEN dialects, the castling moves and how they are written. Off, every
// castling is standard chess's and nothing of this runs.
extern int bChess960;

// The rights that survive a move from or to each square: a king leaving its
// home takes both of its side's rights, a rook leaving or taken on a
// castling square its own. Set up for the rook squares of the last position
// set up (PrepareCastling); the standard corners without one.
extern int castleKeep[64];

// How a castling move is written: the king's step (standard chess), O-O and
// O-O-O (xboard's Chess960), or the king taking its own rook (UCI's).
enum { CASTLING_KING_STEP, CASTLING_O_O, CASTLING_KING_TAKES_ROOK };
extern int nCastlingText;

// The castling rooks' squares of the last position set up, by right: for
// writing a castling move, which names no rook.
extern int castleRookSquare[4];

// The standard rook squares in castleRook: h1, a1, h8, a8.
void SetStandardCastleRooks(Position& pos);

// Makes castleKeep fit the position's castling squares.
void PrepareCastling(const Position& pos);

// The back rank's first square (a1 or a8) of a side.
inline int BackRankBase(int side) { return side == WHITE ? 56 : 0; }

// The castling right of a side's king-side or queen-side castling move.
inline int CastleRight(int side, uint16_t flags) {
    return side == WHITE ? (flags & MF_CASTLE_K ? CASTLE_WK : CASTLE_WQ) : (flags & MF_CASTLE_K ? CASTLE_BK : CASTLE_BQ);
}

// Where the rook of a castling move of the side starts and ends.
inline void CastlingRookSquares(const Position& pos, int side, uint16_t flags, int& rookFrom, int& rookTo) {
    rookFrom = pos.castleRook[CastleIndex(CastleRight(side, flags))];
    rookTo = BackRankBase(side) + (flags & MF_CASTLE_K ? 5 : 3);
}

// Chess960's castling moves of the side to move, legal ones only: the squares
// between the king and its target and between the rook and its target empty
// but for the two of them, the king not in check, not passing an attacked
// square and not attacked where it lands with the rook moved. King side
// first; returns how many. Out of line, so that the generators' standard
// path stays as it was.
struct CastlingMove {
    int nKingFrom, nKingTo, nRookFrom, nRookTo;
    uint16_t nFlag;
};
int Chess960Castlings(const Position& pos, CastlingMove castlings[2]);
