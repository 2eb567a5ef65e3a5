/*
 * Checks the conversions between moves and text. SquareName and MoveToText are given hand-made
 * values and need no position. MatchInputMove gets a loaded position and typed text, and must
 * return the generator's own move or report that none fits, leaving the position unchanged either
 * way.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "board/board.h"
#include "board/fen.h"
#include "board/notation.h"
#include "tests/test_positions.h"

namespace {

TEST(SquareName, Corners) {
    struct Case {
        int sq;
        const char* szName;
    };
    // Squares count from a8 along each rank and then down the board, so e4 is 4 * 8 + 4 = 36.
    const Case cases[] = {{0, "a8"}, {7, "h8"}, {36, "e4"}, {56, "a1"}, {63, "h1"}, {27, "d5"}};
    for (const Case& c : cases) {
        // Filled with x so that the terminating zero must come from SquareName itself.
        char szName[3] = {'x', 'x', 'x'};
        SquareName(c.sq, szName);
        EXPECT_STREQ(szName, c.szName) << c.sq;
    }
}

// Builds a move without a position, so its flags need not agree with any board. Fields not set
// here stay zero through the empty initializer.
Move MakeRecord(const char* szFrom, const char* szTo, uint16_t nFlags) {
    Move move = {};
    move.from = uint8_t(SquareOf(szFrom));
    move.to = uint8_t(SquareOf(szTo));
    move.nFlags = nFlags;
    return move;
}

TEST(MoveToText, Texts) {
    struct Case {
        Move move;
        int withPrefix;
        const char* szText;
    };
    const Case cases[] = {
        {MakeRecord("e2", "e4", 0), 0, "e2e4"},
        {MakeRecord("e2", "e4", 0), 1, "move e2e4"},
        {MakeRecord("e1", "g1", MF_CASTLE_K), 0, "e1g1"},
        {MakeRecord("e8", "c8", MF_CASTLE_Q | MF_CHECK), 0, "e8c8"},
        {MakeRecord("d5", "e6", MF_CAPTURE | MF_EP), 0, "d5e6"},
        {MakeRecord("e7", "e8", MF_PROMOTION | 1), 1, "move e7e8Q"},
        {MakeRecord("e7", "e8", MF_PROMOTION | 2), 0, "e7e8R"},
        {MakeRecord("e7", "d8", MF_PROMOTION | MF_CAPTURE | 3), 0, "e7d8B"},
        {MakeRecord("b2", "a1", MF_PROMOTION | MF_CAPTURE | MF_CHECK | 4), 0, "b2a1N"},
    };
    for (const Case& c : cases) {
        // Exactly the longest text: "move e7e8Q" has ten characters, and the terminating zero
        // makes eleven.
        char szText[11];
        std::memset(szText, 'x', sizeof szText);
        // Compares pointers, not text: MoveToText must return the buffer it was given, which lets
        // callers use the call inside an expression.
        EXPECT_EQ(MoveToText(szText, c.move, c.withPrefix), szText);
        EXPECT_STREQ(szText, c.szText);
    }
}

struct MatchCase {
    const char* szFen;
    const char* szInput;
    const char* szMatch;  // nullptr: no legal move fits
};

// Letter case is ignored, so e7e8r finds e7e8R. An input shorter than the move's text fits
// nothing, which is why e7e8 does not pick a promotion by default.
const MatchCase matchCases[] = {
    {START_FEN, "e2e4", "e2e4"},
    {START_FEN, "E2E4", "e2e4"},
    {START_FEN, "e2e4x", "e2e4"},  // only the move's own length is compared
    {START_FEN, "g1f3", "g1f3"},
    {START_FEN, "e2e5", nullptr},
    {START_FEN, "e2", nullptr},
    {START_FEN, "", nullptr},
    {START_FEN, "e7e5", nullptr},  // not the side to move
    {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8r", "e7e8R"},
    {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e7e8Q"},
    {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "E7E8N", "e7e8N"},
    {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8", nullptr},  // too short for any promotion
    {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8k", nullptr},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e1g1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "e8c8"},
    // the bishop is pinned: its move is pseudo-legal only
    {"4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", "e2d3", nullptr},
    {"4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", "e1d1", "e1d1"},
};

TEST(MatchInputMove, Table) {
    for (const MatchCase& c : matchCases) {
        SCOPED_TRACE(testing::Message() << c.szFen << " \"" << c.szInput << "\"");
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        const Position before = pos;
        Move result = {};
        const int found = MatchInputMove(pos, c.szInput, result);
        // The right side is a bool, so found must be exactly 1 or 0, not merely nonzero.
        EXPECT_EQ(found, c.szMatch != nullptr);
        // szMatch is tested as well because a wrongly found move would otherwise be compared with
        // a null pointer.
        if (found && c.szMatch) {
            EXPECT_EQ(MoveText(result), c.szMatch);
            // the result is the generator's move, flags and all
            Move generated;
            ASSERT_TRUE(FindMove(pos, c.szMatch, generated));
            EXPECT_EQ(result.nFlags, generated.nFlags);
            EXPECT_EQ(result.nScore, generated.nScore);
        }
        // Runs for matches and misses alike, so a failed search may not leave a trial move on the
        // board.
        EXPECT_EQ(PositionDifference(before, pos), "");
    }
}

}  // namespace
