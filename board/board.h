#pragma once

#include <cstdint>

// Squares run a8 = 0, b8 = 1 ... h8 = 7, a7 = 8 ... h1 = 63. The file is
// square & 7, the row is square >> 3 (row 0 is rank 8). White pawns move
// toward smaller square numbers.
typedef int Square;
typedef uint64_t Bitboard;

enum { WHITE = 0, BLACK = 1 };
enum { KING = 0, QUEEN = 1, ROOK = 2, BISHOP = 3, KNIGHT = 4, PAWN = 5 };

// A board square holds a colour bit or-ed with the type; 0 is empty.
enum { WHITE_PIECE = 0x10, BLACK_PIECE = 0x20 };

enum { CASTLE_WK = 1, CASTLE_WQ = 2, CASTLE_BK = 4, CASTLE_BQ = 8 };

const int NO_EP = 255;

// Move flags.
const uint16_t MF_PROMO_MASK = 0x0007;  // promotion type: 1 Q, 2 R, 3 B, 4 N
const uint16_t MF_EP = 0x0008;          // en-passant capture, always with MF_CAPTURE
const uint16_t MF_CASTLE_Q = 0x0010;
const uint16_t MF_CASTLE_K = 0x0020;
const uint16_t MF_PROMOTION = 0x0040;
const uint16_t MF_CHECK = 0x0080;       // the move gives check
const uint16_t MF_CAPTURE = 0x0100;
const uint16_t MF_ILLEGAL = 0x0200;     // only inside the generator
const uint16_t MF_NULL = 0x0800;        // null move in the search path

// Room of every move list. No reachable position has more than 218 legal
// moves; the generator never writes more than this many records.
const int MAX_MOVES = 256;

const int GAME_HISTORY_SIZE = 1024;

inline int ColourOf(int code) { return (code >> 4) - 1; }  // code must not be empty
inline int TypeOf(int code) { return code & 7; }
inline int PieceCode(int colour, int type) { return (WHITE_PIECE << colour) | type; }

struct Position {
    Bitboard bbPieces[6][2];  // by type, then colour
    Bitboard bbColour[2];     // all White pieces, all Black pieces
    Bitboard bbAll;
    uint64_t sig;             // Zobrist key, equal to ComputeSig
    uint64_t pawnSig;         // the pawn table's key, equal to ComputePawnSig
    int32_t board[64];        // piece code on each square, 0 = empty
    int32_t nSideToMove;      // WHITE or BLACK
    int32_t nCastle;          // CASTLE_* bits
    int32_t nEpSquare;        // square of the pawn that just double-stepped, else NO_EP
    int32_t nFifty;           // half-moves since the last capture or pawn move
    int32_t bInCheck;         // the side to move is in check
    // The material of this position, kept by MakeMove and UnmakeMove so that
    // the evaluation need not count it: every position carries its own, the
    // game's and each searching thread's alike.
    int32_t pieces;           // pieces on the board, kings included
    int32_t twWhite;          // White's wood: pieceValue over all but the king
    int32_t twBlack;
    // The square of the rook each castling right castles with, by right:
    // White's king side, queen side, Black's king side, queen side. The
    // corners in standard chess; any square between in Chess960.
    uint8_t castleRook[4];
};

// The index of a castling right (CASTLE_*) in castleRook.
inline int CastleIndex(int right) { return __builtin_ctz((unsigned)right); }

struct Move {
    uint64_t sigAfter;        // sig after the move; filled where the move is recorded
    int32_t nScore;           // ordering score from the generator
    uint16_t nFlags;          // MF_*
    uint8_t from;
    uint8_t to;               // for castling, the king's destination
    uint64_t savedSig;        // the rest is written by MakeMove for UnmakeMove
    uint8_t savedCastle;
    uint8_t savedEp;
    uint8_t savedInCheck;
    uint8_t savedFifty;       // so nFifty comes back modulo 256
    uint8_t captureSquare;    // the destination, or the pawn taken en passant
    uint8_t captured;         // piece code taken, 0 if none
};

// The same move: squares and flags alike (the ordering score and the saved
// state may differ).
inline bool SameMove(const Move& a, const Move& b) {
    return a.from == b.from && a.to == b.to && a.nFlags == b.nFlags;
}

inline constexpr int pieceValue[6] = {10000, 950, 500, 320, 320, 100};  // by type

// Sets pieces, twWhite and twBlack from the position's pieces.
void CountMaterial(Position& pos);

// Checks every invariant of the position record, its material counters included.
// Debug builds assert it after each MakeMove and UnmakeMove.
bool PositionIsConsistent(const Position& pos);
