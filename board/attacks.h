#pragma once

#include "board/board.h"

extern const uint64_t bishopMagic[64];
extern const uint64_t rookMagic[64];
extern const int bishopShift[64];
extern const int rookShift[64];
extern const Bitboard fileMask[8];       // indexed by square & 7
extern const Bitboard rankMask[8];       // indexed by square >> 3, 0 = rank 8

extern Bitboard bishopMask[64];          // diagonals without the edge squares
extern Bitboard rookMask[64];            // rank and file without the edge squares
extern Bitboard* bishopBlock[64];        // start of each square's block below
extern Bitboard* rookBlock[64];
extern Bitboard bishopAttackTable[5248];
extern Bitboard rookAttackTable[102400];

extern Bitboard squareBit[64];
extern Bitboard knightAttacks[64];
extern Bitboard kingAttacks[64];
extern Bitboard passedMaskWhite[64];     // own and side files ahead, toward rank 8
extern Bitboard passedMaskBlack[64];     // toward rank 1
extern Bitboard pawnAttackers[2][64];    // squares from which a pawn of the colour hits the square
extern Bitboard rookRays[64];            // rook attacks on an empty board
extern Bitboard bishopRays[64];
extern Bitboard pawnMoves[2][64];        // pushes, double step and both diagonals
extern Bitboard betweenMask[64][64];     // squares strictly between two aligned squares, else empty
extern Bitboard lineMask[64][64];        // the whole line through two aligned squares, else empty

inline int PopCount(Bitboard b) { return __builtin_popcountll(b); }

// An empty set gives 63.
inline int LowestBit(Bitboard b) { return b ? __builtin_ctzll(b) : 63; }

inline Bitboard PopLowestBit(Bitboard& b) {
    Bitboard low = b & (0 - b);
    b &= b - 1;
    return low;
}

// King steps along ranks and files only.
inline int Distance(int a, int b) {
    int rows = (a >> 3) - (b >> 3);
    int files = (a & 7) - (b & 7);
    return (rows < 0 ? -rows : rows) + (files < 0 ? -files : files);
}

inline Bitboard BishopAttacks(int sq, Bitboard occupancy) {
    return bishopBlock[sq][((occupancy & bishopMask[sq]) * bishopMagic[sq]) >> bishopShift[sq]];
}

inline Bitboard RookAttacks(int sq, Bitboard occupancy) {
    return rookBlock[sq][((occupancy & rookMask[sq]) * rookMagic[sq]) >> rookShift[sq]];
}

// Pieces of colour c that attack square sq, through the position's occupancy.
Bitboard AttackersOf(const Position& pos, int sq, int c);

// 1 when the king of colour c is attacked; a side without a king is tested on h1.
int InCheck(const Position& pos, int c);

void InitAttackTables();
