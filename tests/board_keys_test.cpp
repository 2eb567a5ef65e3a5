/*
 * Checks how the position key is put together from the zobrist tables and kept right by moves and
 * passes. Positions are loaded from FEN texts, some are played forward with PlayMoves, and the
 * resulting sig is compared with keys XORed together by hand, with ComputeSig or with the sig of a
 * second position. XOR is its own inverse, so the XOR of two sigs leaves just the keys in which
 * the two positions differ, and several tests state that remainder.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "tests/test_positions.h"

namespace {

// XORing this in swaps one side's key for the other's, in either direction: the key already
// present cancels itself and the other one remains.
const uint64_t SIDE_KEYS = zobristSide[WHITE] ^ zobristSide[BLACK];

// A zero key would leave its feature invisible in the XOR, and two equal keys would cancel each
// other or make two features look the same.
TEST(Keys, AllDistinctAndNonZero) {
    std::vector<uint64_t> keys;
    for (const auto& colour : zobristPiece)
        for (const auto& type : colour) keys.insert(keys.end(), std::begin(type), std::end(type));
    keys.insert(keys.end(), std::begin(zobristCastle), std::end(zobristCastle));
    keys.insert(keys.end(), std::begin(zobristEp), std::end(zobristEp));
    keys.insert(keys.end(), std::begin(zobristSide), std::end(zobristSide));
    // 2 colours, 6 piece types and 64 squares give 768 keys; 16 castling sets, 64 en-passant
    // squares and 2 sides bring them to 850.
    ASSERT_EQ(keys.size(), 850u);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), 0u), 0);
    std::sort(keys.begin(), keys.end());
    // Sorting has put equal values side by side, so finding no equal neighbours proves that no key
    // occurs twice.
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

// A bare position spells out which keys make up the whole key: the castling
// entry 0 is included, the en-passant entry only for a set square.
TEST(Keys, ComputeSigOfBarePositions) {
    const uint64_t kings = zobristPiece[WHITE][KING][SquareOf("e1")] ^ zobristPiece[BLACK][KING][SquareOf("e8")];
    Position pos;
    ASSERT_EQ(LoadTestPosition("4k3/8/8/8/8/8/8/4K3 w - -", pos), 0);
    EXPECT_EQ(pos.sig, kings ^ zobristSide[WHITE] ^ zobristCastle[0]);
    ASSERT_EQ(LoadTestPosition("4k3/8/8/8/8/8/8/4K3 b - -", pos), 0);
    EXPECT_EQ(pos.sig, kings ^ zobristSide[BLACK] ^ zobristCastle[0]);
    ASSERT_EQ(LoadTestPosition("r3k3/8/8/8/4P3/8/8/4K2R b Kq e3", pos), 0);
    // The text names e3, the square passed over, but the en-passant key is the one for e4, where
    // the pawn stands.
    EXPECT_EQ(pos.sig, kings ^ zobristPiece[BLACK][ROOK][SquareOf("a8")] ^ zobristPiece[WHITE][ROOK][SquareOf("h1")] ^
                           zobristPiece[WHITE][PAWN][SquareOf("e4")] ^ zobristSide[BLACK] ^
                           zobristCastle[CASTLE_WK | CASTLE_BQ] ^ zobristEp[SquareOf("e4")]);
}

TEST(Keys, TranspositionsShareTheKey) {
    struct Case {
        const char *szFen, *szMoves, *szOtherMoves;
    };
    const Case cases[] = {
        {START_FEN, "g1f3 g8f6 b1c3 b8c6", "b1c3 b8c6 g1f3 g8f6"},
        {START_FEN, "e2e3 e7e6 d2d3", "d2d3 e7e6 e2e3"},
        // the rights are lost on different moves and end alike
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1f1 e8f8 f1e1 f8e8", "a1b1 a8b8 b1a1 b8a8 h1g1 h8g8 g1h1 g8h8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.szMoves << " / " << c.szOtherMoves);
        Position one, other;
        ASSERT_EQ(LoadTestPosition(c.szFen, one), 0);
        ASSERT_EQ(LoadTestPosition(c.szFen, other), 0);
        ASSERT_TRUE(PlayMoves(one, c.szMoves));
        ASSERT_TRUE(PlayMoves(other, c.szOtherMoves));
        // The key does not cover the fifty-move counter, so that field may differ: in the last
        // case one line has 4 quiet half-moves and the other 8.
        const std::string difference = PositionDifference(one, other);
        EXPECT_TRUE(difference == "" || difference == "nFifty") << difference;
        EXPECT_EQ(one.sig, other.sig);
    }
}

TEST(Keys, SideToMoveChangesTheKeyBySideKeys) {
    Position white, black;
    ASSERT_EQ(LoadTestPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", white), 0);
    ASSERT_EQ(LoadTestPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", black), 0);
    EXPECT_EQ(white.sig ^ black.sig, SIDE_KEYS);
}

// The written text describes the position after e2e4 but has "-" for en passant, so the two keys
// differ by that one entry.
TEST(Keys, DoubleStepAddsItsEnPassantKey) {
    Position played, written;
    ASSERT_EQ(LoadTestPosition(START_FEN, played), 0);
    ASSERT_TRUE(PlayMoves(played, "e2e4"));
    EXPECT_EQ(played.nEpSquare, SquareOf("e4"));
    ASSERT_EQ(LoadTestPosition("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -", written), 0);
    EXPECT_EQ(played.sig ^ written.sig, zobristEp[SquareOf("e4")]);
}

// Same placement, rights and side, but the last double step differs, and so
// does the key, although neither square allows a capture.
TEST(Keys, LastDoubleStepTellsEqualPlacementsApart) {
    Position one, other;
    ASSERT_EQ(LoadTestPosition(START_FEN, one), 0);
    ASSERT_EQ(LoadTestPosition(START_FEN, other), 0);
    // Black's e7e6 is a single step and sets no square itself, so only White's last move decides
    // which en-passant square remains.
    ASSERT_TRUE(PlayMoves(one, "e2e4 e7e6 d2d4"));
    ASSERT_TRUE(PlayMoves(other, "d2d4 e7e6 e2e4"));
    EXPECT_EQ(PositionDifference(one, other), "sig, nEpSquare");
    EXPECT_EQ(one.sig ^ other.sig, zobristEp[SquareOf("d4")] ^ zobristEp[SquareOf("e4")]);
}

TEST(Keys, PawnSigHoldsPawnsKingsRooksAndQueensOnly) {
    Position pos;
    ASSERT_EQ(LoadTestPosition("r3k3/8/8/8/4P3/8/8/1N2K1Bq b q e3", pos), 0);
    // The knight on b1, the bishop on g1, the side to move, the q right and the en-passant square
    // are all in the text but contribute nothing here.
    const uint64_t expected = zobristPiece[WHITE][KING][SquareOf("e1")] ^ zobristPiece[BLACK][KING][SquareOf("e8")] ^
                              zobristPiece[BLACK][ROOK][SquareOf("a8")] ^ zobristPiece[WHITE][PAWN][SquareOf("e4")] ^
                              zobristPiece[BLACK][QUEEN][SquareOf("h1")];
    EXPECT_EQ(ComputePawnSig(pos), expected);

    // minor pieces and the side to move leave it alone; a pawn move does not
    ASSERT_EQ(LoadTestPosition(START_FEN, pos), 0);
    const uint64_t start = ComputePawnSig(pos);
    ASSERT_TRUE(PlayMoves(pos, "g1f3 b8c6"));
    EXPECT_EQ(ComputePawnSig(pos), start);
    ASSERT_TRUE(PlayMoves(pos, "e2e3"));
    EXPECT_NE(ComputePawnSig(pos), start);
}

struct NullMoveCase {
    const char* szFen;
    const char* szMoves;
};

const NullMoveCase nullMoveCases[] = {
    {START_FEN, "e2e4"},                          // an en-passant square to drop
    {START_FEN, "g1f3 g8f6"},                     // none
    {"4k3/8/8/8/8/8/8/4K2R w K - 254 90", "h1h2"},  // the counter passes 255 meanwhile
};

TEST(NullMove, PassesTheTurnAndComesBackExactly) {
    for (const NullMoveCase& c : nullMoveCases) {
        SCOPED_TRACE(testing::Message() << c.szFen << " moves " << c.szMoves);
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        ASSERT_TRUE(PlayMoves(pos, c.szMoves));
        // Taken after the moves were played, so the pass has to restore this state and not the one
        // in the FEN.
        const Position before = pos;
        const Counters counters = ReadCounters(pos);

        Move null = {};
        null.nFlags = MF_NULL;
        MakeNullMove(null, pos);
        uint64_t expectedSig = before.sig ^ SIDE_KEYS;
        // The pass drops the en-passant square, so its key must leave the sig; with no square set
        // there is no key to remove.
        if (before.nEpSquare != NO_EP) expectedSig ^= zobristEp[before.nEpSquare];
        EXPECT_EQ(pos.sig, expectedSig);
        EXPECT_EQ(pos.sig, ComputeSig(pos));
        EXPECT_EQ(pos.nSideToMove, 1 - before.nSideToMove);
        EXPECT_EQ(pos.nEpSquare, NO_EP);
        // In the last case the FEN gives 254, h1h2 makes it 255 and the pass 256, which must not
        // wrap to 0.
        EXPECT_EQ(pos.nFifty, before.nFifty + 1);
        // In none of these cases is the king of the side that gets the turn attacked.
        EXPECT_EQ(pos.bInCheck, 0);
        EXPECT_EQ(pos.nCastle, before.nCastle);
        EXPECT_EQ(pos.bbAll, before.bbAll);
        EXPECT_TRUE(ReadCounters(pos) == counters);

        UnmakeNullMove(null, pos);
        EXPECT_EQ(PositionDifference(before, pos), "");
        EXPECT_TRUE(ReadCounters(pos) == counters);
    }
}

}  // namespace
