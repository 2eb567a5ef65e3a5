#pragma once

#include "board/board.h"
#include "board/castling.h"
#include "board/keys.h"

// Plays a move that GenerateMoves made for this very position and writes the
// save fields of the move. Returns the code of the piece taken, 0 if none.
int MakeMove(Move& move, Position& pos);

// Takes back the move last made with the same record.
void UnmakeMove(const Move& move, Position& pos);

// Passes the turn; the record becomes the null move's path entry.
void MakeNullMove(Move& move, Position& pos);
void UnmakeNullMove(const Move& move, Position& pos);

// The key the position will have once the move is made, worked out without
// making it: the search asks the tables for a move's slots this way while it
// is still busy with the move before.
inline uint64_t SigAfter(const Position& pos, const Move& move) {
    const int from = move.from, to = move.to, c = pos.nSideToMove;
    const uint16_t flags = move.nFlags;
    uint64_t sig = pos.sig ^ zobristSide[0] ^ zobristSide[1];
    if (pos.nEpSquare != NO_EP) sig ^= zobristEp[pos.nEpSquare];
    if (flags & (MF_CASTLE_K | MF_CASTLE_Q)) {
        int rookFrom, rookTo;
        CastlingRookSquares(pos, c, flags, rookFrom, rookTo);
        sig ^= CastlingKeys(c, from, to, rookFrom, rookTo);
    } else {
        const int t = TypeOf(pos.board[from]), x = pos.board[to];
        const int landing = (flags & MF_PROMOTION) ? flags & MF_PROMO_MASK : t;
        sig ^= zobristPiece[c][t][from] ^ zobristPiece[c][landing][to];
        if (x != 0) sig ^= zobristPiece[ColourOf(x)][TypeOf(x)][to];
        if (flags & MF_EP) sig ^= zobristPiece[1 - c][PAWN][pos.nEpSquare];
        if (t == PAWN && (from - to == 16 || to - from == 16)) sig ^= zobristEp[to];
    }
    sig ^= zobristCastle[pos.nCastle] ^ zobristCastle[pos.nCastle & castleKeep[from] & castleKeep[to]];
    return sig;
}
