/*
 * Fills the random key tables at compile time and builds a position's two keys from scratch by
 * xoring table entries. Both keys share one walk over the piece bitboards, and the pawn key leaves
 * out bishops, knights, side, castling and en passant.
 */
#include "board/keys.h"

#include "board/attacks.h"

// The keys are fixed numbers from a SplitMix64 stream, drawn at compile time
// so that every run and every build keys positions alike.
static constexpr ZobristTables DrawKeys() {
    ZobristTables t{};
    uint64_t state = 0x56617264656E6F31ULL;
    auto next = [&state]() {
        state += 0x9E3779B97F4A7C15ULL;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    };
    // The order of these loops is part of the keys: drawing one table earlier or later changes the
    // numbers of the others.
    for (auto& colour : t.piece)
        for (auto& type : colour)
            for (uint64_t& key : type) key = next();
    for (uint64_t& key : t.castle) key = next();
    for (uint64_t& key : t.ep) key = next();
    for (uint64_t& key : t.side) key = next();
    return t;
}

constinit const ZobristTables zobristTables = DrawKeys();

static uint64_t XorPieceKeys(const Position& pos, bool pawnKindsOnly) {
    uint64_t key = 0;
    for (int type = KING; type <= PAWN; type++) {
        if (pawnKindsOnly && !InPawnKey(type)) continue;
        for (int c = WHITE; c <= BLACK; c++) {
            Bitboard b = pos.bbPieces[type][c];
            while (b) key ^= zobristPiece[c][type][LowestBit(PopLowestBit(b))];
        }
    }
    return key;
}

uint64_t ComputeSig(const Position& pos) {
    uint64_t key = XorPieceKeys(pos, false);
    // A castle value of 0 has a key too, so it is xored in without a test.
    key ^= zobristSide[pos.nSideToMove] ^ zobristCastle[pos.nCastle];
    if (pos.nEpSquare != NO_EP) key ^= zobristEp[pos.nEpSquare];
    return key;
}

uint64_t ComputePawnSig(const Position& pos) { return XorPieceKeys(pos, true); }
