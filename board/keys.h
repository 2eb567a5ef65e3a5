#pragma once

#include "board/board.h"

struct ZobristTables {
    uint64_t piece[2][6][64];  // colour, type, square
    uint64_t castle[16];       // by the whole nCastle value, 0 included
    uint64_t ep[64];           // by nEpSquare
    uint64_t side[2];          // by nSideToMove
};

extern const ZobristTables zobristTables;

inline constexpr const auto& zobristPiece = zobristTables.piece;
inline constexpr const auto& zobristCastle = zobristTables.castle;
inline constexpr const auto& zobristEp = zobristTables.ep;
inline constexpr const auto& zobristSide = zobristTables.side;

uint64_t ComputeSig(const Position& pos);

// Key of the pawn table: pawns, kings, rooks and queens of both colours only.
uint64_t ComputePawnSig(const Position& pos);

// The keys of a castling's king and rook on their squares before and after;
// all four count in the pawn table's key as well.
inline uint64_t CastlingKeys(int colour, int kingFrom, int kingTo, int rookFrom, int rookTo) {
    return zobristPiece[colour][KING][kingFrom] ^ zobristPiece[colour][KING][kingTo] ^
           zobristPiece[colour][ROOK][rookFrom] ^ zobristPiece[colour][ROOK][rookTo];
}

// Whether pieces of a type count in the pawn table's key.
inline bool InPawnKey(int type) { return type != BISHOP && type != KNIGHT; }

// What a move does to the pawn table's key: the piece moved (of type moved)
// leaves from and lands on to as landing (its promotion, else itself), and
// taken, if any, leaves takenSquare. Making the move and taking it back both
// apply it.
inline uint64_t PawnSigChange(int colour, int moved, int landing, int from, int to, int taken, int takenSquare) {
    uint64_t change = 0;
    if (InPawnKey(moved)) change ^= zobristPiece[colour][moved][from];
    if (InPawnKey(landing)) change ^= zobristPiece[colour][landing][to];
    if (taken != 0 && InPawnKey(TypeOf(taken))) change ^= zobristPiece[ColourOf(taken)][TypeOf(taken)][takenSquare];
    return change;
}
