/*
 * Plays a move on the position in place, changing bitboards, board array, keys and material
 * counters by just what the move touches, and takes it back from the same Move record. Making a
 * move first saves in the record what cannot be worked out backwards; taking it back restores
 * those fields and reverses the rest, pawnSig and the counters included. Moves therefore have to
 * be taken back in the opposite order, each with its own record. Castling and the null move have
 * their own pairs of functions.
 */
#include "board/makemove.h"

#include <cassert>

#include "board/attacks.h"
#include "board/castling.h"
#include "board/keys.h"

// Xor makes the same call lift a piece or put it down. The board array is not touched, so callers
// write it themselves.
static inline void TogglePiece(Position& pos, int sq, int colour, int type) {
    Bitboard bit = 1ULL << sq;
    pos.bbPieces[type][colour] ^= bit;
    pos.bbColour[colour] ^= bit;
    pos.bbAll ^= bit;
}

// What a move keeps for its taking back: the fields it cannot recompute,
// and the piece it takes where it stands.
static inline void SaveState(Move& move, const Position& pos, int captureSquare, int captured) {
    move.savedSig = pos.sig;
    move.savedCastle = (uint8_t)pos.nCastle;
    move.savedEp = (uint8_t)pos.nEpSquare;
    move.savedInCheck = (uint8_t)pos.bInCheck;
    move.savedFifty = (uint8_t)pos.nFifty;
    move.captureSquare = (uint8_t)captureSquare;
    move.captured = (uint8_t)captured;
}

// The side to move, pawnSig and the material counters are not restored here; the callers reverse
// them.
static inline void RestoreState(const Move& move, Position& pos) {
    pos.nCastle = move.savedCastle;
    pos.nEpSquare = move.savedEp;
    pos.bInCheck = move.savedInCheck;
    pos.nFifty = move.savedFifty;
    pos.sig = move.savedSig;
}

// King and rook leave their squares before either lands: in Chess960 one
// may land where the other stood, or stay where it is.
static inline void MoveKingAndRook(Position& pos, int c, int kingFrom, int rookFrom, int kingTo, int rookTo) {
    TogglePiece(pos, kingFrom, c, KING);
    TogglePiece(pos, rookFrom, c, ROOK);
    // The toggles would come out right in any order, but these writes would not: with the king on
    // 61 and the rook on 62 changing places, clearing after landing would wipe out both.
    pos.board[kingFrom] = pos.board[rookFrom] = 0;
    TogglePiece(pos, kingTo, c, KING);
    TogglePiece(pos, rookTo, c, ROOK);
    pos.board[kingTo] = PieceCode(c, KING);
    pos.board[rookTo] = PieceCode(c, ROOK);
}

// Castling, standard or Chess960, and its taking back.
__attribute__((noinline)) static void MakeCastling(Move& move, Position& pos) {
    const int from = move.from, to = move.to, c = pos.nSideToMove;
    int rookFrom, rookTo;
    CastlingRookSquares(pos, c, move.nFlags, rookFrom, rookTo);

    // In Chess960 the king's target may hold its own rook, so the record is told that nothing is
    // taken instead of reading the board.
    SaveState(move, pos, to, 0);

    const uint64_t moved = CastlingKeys(c, from, to, rookFrom, rookTo);
    uint64_t sig = pos.sig ^ moved;
    pos.pawnSig ^= moved;
    sig ^= zobristSide[0] ^ zobristSide[1];
    if (pos.nEpSquare != NO_EP) sig ^= zobristEp[pos.nEpSquare];
    pos.nEpSquare = NO_EP;
    pos.nFifty++;

    MoveKingAndRook(pos, c, from, rookFrom, to, rookTo);

    // Check is not worked out here but taken from the flag the generator set, so a move without a
    // correct MF_CHECK leaves bInCheck wrong.
    pos.bInCheck = (move.nFlags & MF_CHECK) != 0;
    sig ^= zobristCastle[pos.nCastle];
    pos.nCastle &= castleKeep[from] & castleKeep[to];
    sig ^= zobristCastle[pos.nCastle];

    pos.nSideToMove ^= 1;
    pos.sig = sig;
    assert(PositionIsConsistent(pos));
}

__attribute__((noinline)) static void UnmakeCastling(const Move& move, Position& pos) {
    // The turn has already passed to the opponent, so the castling side is the other one.
    const int from = move.from, to = move.to, c = pos.nSideToMove ^ 1;
    int rookFrom, rookTo;
    CastlingRookSquares(pos, c, move.nFlags, rookFrom, rookTo);
    MoveKingAndRook(pos, c, to, rookTo, from, rookFrom);
    pos.pawnSig ^= CastlingKeys(c, from, to, rookFrom, rookTo);

    RestoreState(move, pos);
    pos.nSideToMove ^= 1;
    assert(PositionIsConsistent(pos));
}

int MakeMove(Move& move, Position& pos) {
    if (move.nFlags & (MF_CASTLE_K | MF_CASTLE_Q)) {
        MakeCastling(move, pos);
        return 0;
    }
    const int from = move.from, to = move.to;
    const int code = pos.board[from];
    const int c = ColourOf(code), t = TypeOf(code);
    const int x = pos.board[to];
    const uint16_t flags = move.nFlags;

    SaveState(move, pos, to, x);

    // The mover's key goes to the target under its old type, even for a promotion, which swaps it
    // further down. SigAfter works out the same key without making the move, so the two must
    // change together.
    uint64_t sig = pos.sig ^ zobristPiece[c][t][from] ^ zobristPiece[c][t][to];
    sig ^= zobristSide[0] ^ zobristSide[1];
    if (pos.nEpSquare != NO_EP) sig ^= zobristEp[pos.nEpSquare];
    pos.nFifty = (t == PAWN || x != 0) ? 0 : pos.nFifty + 1;

    if (x != 0) {
        sig ^= zobristPiece[ColourOf(x)][TypeOf(x)][to];
        TogglePiece(pos, to, ColourOf(x), TypeOf(x));
    }
    TogglePiece(pos, from, c, t);
    TogglePiece(pos, to, c, t);
    pos.board[from] = 0;
    pos.board[to] = code;
    int taken = x;

    // The target square is empty here and nEpSquare is where the taken pawn stands, so it must be
    // read before the pawn code below overwrites it. After a double step from 11 to 27, a white
    // pawn on 28 lands on 19 and the pawn on 27 goes. The record, saved above with no capture, is
    // corrected for the taking back.
    if (flags & MF_EP) {
        const int ep = pos.nEpSquare;
        taken = PieceCode(1 - c, PAWN);
        move.captureSquare = (uint8_t)ep;
        move.captured = (uint8_t)taken;
        sig ^= zobristPiece[1 - c][PAWN][ep];
        TogglePiece(pos, ep, 1 - c, PAWN);
        pos.board[ep] = 0;
    }

    if (t == PAWN) {
        // A double step, such as 52 to 36, stores the landing square whether or not an enemy pawn
        // can take there, and its key goes in just the same.
        if (from - to == 16 || to - from == 16) {
            pos.nEpSquare = to;
            sig ^= zobristEp[to];
        } else {
            pos.nEpSquare = NO_EP;
        }
    } else {
        pos.nEpSquare = NO_EP;
    }

    pos.bInCheck = (flags & MF_CHECK) != 0;

    // Rights are only ever cleared, so at 0 there is nothing left to change.
    if (pos.nCastle != 0) {
        sig ^= zobristCastle[pos.nCastle];
        pos.nCastle &= castleKeep[from] & castleKeep[to];
        sig ^= zobristCastle[pos.nCastle];
    }

    if (flags & MF_CAPTURE) {
        pos.pieces--;
        (c == WHITE ? pos.twBlack : pos.twWhite) -= pieceValue[TypeOf(taken)];
    }

    // This waits until taken and captureSquare are final, en passant included. A pawn promoting to
    // a knight just leaves the pawn key; one promoting to a queen leaves it and the queen enters.
    const int landing = (flags & MF_PROMOTION) ? flags & MF_PROMO_MASK : t;
    pos.pawnSig ^= PawnSigChange(c, t, landing, from, to, taken, move.captureSquare);

    if (flags & MF_PROMOTION) {
        const int p = flags & MF_PROMO_MASK;
        sig ^= zobristPiece[c][PAWN][to] ^ zobristPiece[c][p][to];
        // Colour and occupancy already have the square set, so only the two type bitboards change.
        pos.bbPieces[PAWN][c] ^= 1ULL << to;
        pos.bbPieces[p][c] ^= 1ULL << to;
        pos.board[to] = PieceCode(c, p);
        (c == WHITE ? pos.twWhite : pos.twBlack) += pieceValue[p] - 100;
    }

    pos.nSideToMove ^= 1;
    pos.sig = sig;
    assert(PositionIsConsistent(pos));
    return taken;
}

void UnmakeMove(const Move& move, Position& pos) {
    if (move.nFlags & (MF_CASTLE_K | MF_CASTLE_Q)) {
        UnmakeCastling(move, pos);
        return;
    }
    const int from = move.from, to = move.to;
    // After a promotion this is the promoted piece. It travels back as such and becomes a pawn
    // again at the end.
    const int code = pos.board[to];
    const int c = ColourOf(code), t = TypeOf(code);
    const uint16_t flags = move.nFlags;

    pos.pawnSig ^= PawnSigChange(c, (flags & MF_PROMOTION) ? PAWN : t, t, from, to, move.captured, move.captureSquare);
    TogglePiece(pos, to, c, t);
    TogglePiece(pos, from, c, t);
    pos.board[to] = 0;
    pos.board[from] = code;

    // For an ordinary capture captureSquare is the square just cleared, so the victim must come
    // back after that.
    if (move.captured != 0) {
        TogglePiece(pos, move.captureSquare, ColourOf(move.captured), TypeOf(move.captured));
        pos.board[move.captureSquare] = move.captured;
    }

    RestoreState(move, pos);

    if (flags & MF_CAPTURE) {
        pos.pieces++;
        (c == WHITE ? pos.twBlack : pos.twWhite) += pieceValue[TypeOf(move.captured)];
    }

    if (flags & MF_PROMOTION) {
        const int p = flags & MF_PROMO_MASK;
        pos.bbPieces[p][c] ^= 1ULL << from;
        pos.bbPieces[PAWN][c] ^= 1ULL << from;
        pos.board[from] = PieceCode(c, PAWN);
        (c == WHITE ? pos.twWhite : pos.twBlack) -= pieceValue[p] - 100;
    }

    pos.nSideToMove ^= 1;
    assert(PositionIsConsistent(pos));
}

void MakeNullMove(Move& move, Position& pos) {
    move = Move{};
    move.nFlags = MF_NULL;
    move.savedSig = pos.sig;
    move.savedCastle = (uint8_t)pos.nCastle;
    move.savedEp = (uint8_t)pos.nEpSquare;
    move.savedInCheck = (uint8_t)pos.bInCheck;
    move.savedFifty = (uint8_t)pos.nFifty;

    // The pieces stay put, so pawnSig and the material counters need no change, but the chance to
    // take en passant lapses with the pass.
    pos.nFifty++;
    pos.sig ^= zobristSide[0] ^ zobristSide[1];
    if (pos.nEpSquare != NO_EP) {
        pos.sig ^= zobristEp[pos.nEpSquare];
        pos.nEpSquare = NO_EP;
    }
    pos.nSideToMove ^= 1;
    // In a legal position the side that passes gives no check. One set up
    // with its king left attacked (or with several kings) may: then the
    // other side is in check after the pass, and the record says so.
    pos.bInCheck = InCheck(pos, pos.nSideToMove);
    assert(PositionIsConsistent(pos));
}

void UnmakeNullMove(const Move& move, Position& pos) {
    pos.sig = move.savedSig;
    pos.nCastle = move.savedCastle;
    pos.nEpSquare = move.savedEp;
    pos.bInCheck = move.savedInCheck;
    pos.nFifty = move.savedFifty;
    pos.nSideToMove ^= 1;
}
