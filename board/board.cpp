/*
 * Counts a position's material and cross-checks the fields of the record that repeat each other:
 * the board array serves as reference, and bitboards, keys, check flag and counters must agree
 * with it.
 */
#include "board/board.h"

#include "board/attacks.h"
#include "board/keys.h"


void CountMaterial(Position& pos) {
    pos.pieces = PopCount(pos.bbAll);
    int wood[2] = {0, 0};
    // Starting at QUEEN leaves the king's 10000 out of the wood, while pieces above does count the
    // kings.
    for (int type = QUEEN; type <= PAWN; type++)
        for (int c = WHITE; c <= BLACK; c++) wood[c] += pieceValue[type] * PopCount(pos.bbPieces[type][c]);
    pos.twWhite = wood[WHITE];
    pos.twBlack = wood[BLACK];
}

bool PositionIsConsistent(const Position& pos) {
    Bitboard colours[2] = {0, 0};
    int wood[2] = {0, 0};
    for (int sq = 0; sq < 64; sq++) {
        int code = pos.board[sq];
        for (int type = KING; type <= PAWN; type++)
            for (int c = WHITE; c <= BLACK; c++) {
                // A square must be set in the bitboard of its own code and in no other; code 0
                // matches none, as PieceCode is at least 0x10.
                bool here = (pos.bbPieces[type][c] >> sq) & 1;
                if (here != (code == PieceCode(c, type))) return false;
            }
        if (code == 0) continue;
        colours[ColourOf(code)] |= 1ULL << sq;
        if (TypeOf(code) != KING) wood[ColourOf(code)] += pieceValue[TypeOf(code)];
    }
    if (colours[WHITE] != pos.bbColour[WHITE] || colours[BLACK] != pos.bbColour[BLACK]) return false;
    if (pos.bbAll != (colours[WHITE] | colours[BLACK])) return false;
    if (pos.sig != ComputeSig(pos) || pos.pawnSig != ComputePawnSig(pos)) return false;
    if (pos.bInCheck != InCheck(pos, pos.nSideToMove)) return false;
    return pos.pieces == PopCount(pos.bbAll) && pos.twWhite == wood[WHITE] && pos.twBlack == wood[BLACK];
}
