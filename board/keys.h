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
