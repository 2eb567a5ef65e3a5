// Several lines at the root and the root moves a front end allows.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/makemove.h"
#include "search/search.h"
#include "tests/search_fixture.h"
#include "tests/test_positions.h"

namespace {

const char* const MIDDLE_GAME = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
const char* const OPENING = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
// White's queen hangs to the knight; every other move loses less.
const char* const FREE_QUEEN = "4k3/8/8/3Q4/8/4n3/8/4K3 b - - 0 1";

// The reports of the last search, as the front end gets them.
struct Shown {
    int nLine;
    int nDepth;
    int nScore;
    std::vector<std::string> moves;
};

std::vector<Shown> shown;

void KeepReport(const SearchReport& report) {
    Shown s{report.nLine, report.nDepth, report.nScore, {}};
    for (int i = 0; i < report.line->nCount; i++) s.moves.push_back(MoveText(report.line->moves[i]));
    shown.push_back(s);
}

class LinesTest : public QuietSearchTest {
  protected:
    void SetUp() override {
        QuietSearchTest::SetUp();
        shown.clear();
        reportHook = KeepReport;
        nMultiPv = 1;
        rootMoves.nCount = 0;
    }
    void TearDown() override {
        nMultiPv = 1;
        rootMoves.nCount = 0;
        QuietSearchTest::TearDown();
    }

    // The reports of the last complete iteration, in the order shown; a
    // search of one line (nLine 0) shows its last report.
    static std::vector<Shown> LastLines() {
        std::vector<Shown> last;
        for (const Shown& s : shown) {
            if (s.nLine <= 1) last.clear();
            last.push_back(s);
        }
        return last;
    }

    // Every move of the line is legal where it is played.
    static void ExpectLegalLine(const std::vector<std::string>& moves) {
        Position pos = game.position;
        for (const std::string& text : moves) {
            Move move;
            ASSERT_TRUE(FindMove(pos, text.c_str(), move)) << text;
            MakeMove(move, pos);
        }
    }
};

// Each iteration shows K lines with K different first moves, best first; the
// move played is the first line's.
TEST_F(LinesTest, SeveralLinesBestFirst) {
    struct LinesCase {
        const char* szFen;
        int nLines;
        int nDepth;
    };
    const LinesCase cases[] = {
        {MIDDLE_GAME, 4, 5},
        {OPENING, 3, 6},
        {FREE_QUEEN, 2, 4},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.szFen);
        shown.clear();
        nMultiPv = c.nLines;
        StartGame(c.szFen);
        Iterate(c.nDepth);
        const std::vector<Shown> lines = LastLines();
        ASSERT_EQ((int)lines.size(), c.nLines);
        std::set<std::string> firstMoves;
        for (int i = 0; i < c.nLines; i++) {
            EXPECT_EQ(lines[i].nLine, i + 1);
            EXPECT_EQ(lines[i].nDepth, c.nDepth);
            ASSERT_FALSE(lines[i].moves.empty());
            firstMoves.insert(lines[i].moves[0]);
            if (i > 0) {
                EXPECT_LE(lines[i].nScore, lines[i - 1].nScore);
            }
            ExpectLegalLine(lines[i].moves);
        }
        EXPECT_EQ((int)firstMoves.size(), c.nLines);
        EXPECT_EQ(MoveText(searchAnswer.move), lines[0].moves[0]);
        EXPECT_EQ(MoveText(mainThread.rootLine.moves[0]), lines[0].moves[0]);
    }
    // The queen's capture is best by far, and the second line knows it.
    EXPECT_EQ(LastLines()[0].moves[0], "e3d5");
    EXPECT_GT(LastLines()[0].nScore, LastLines()[1].nScore + 500);
}

// No more lines than legal moves: one reply, one line.
TEST_F(LinesTest, NoMoreLinesThanMoves) {
    nMultiPv = 8;
    StartGame("7k/8/8/8/8/8/6q1/7K w - - 0 1");  // Kxg2 only
    Iterate(4);
    ASSERT_EQ(LastLines().size(), 1u);
    EXPECT_EQ(LastLines()[0].nLine, 0);
    EXPECT_EQ(nSearchLines, 1);
    EXPECT_EQ(MoveText(searchAnswer.move), "h1g2");
}

// The root moves a front end allows: the move played and every line start
// with one of them, with one line or several; a list that allows no legal
// move leaves every move allowed.
TEST_F(LinesTest, OnlyTheAllowedRootMoves) {
    struct AllowedCase {
        int nLines;
        std::vector<const char*> allowed;
        int nShown;  // lines the last iteration shows
    };
    const AllowedCase cases[] = {
        {1, {"d5d1", "e1f2"}, 1},
        {3, {"d5d1", "e1f2"}, 2},
        {2, {"e1d2"}, 1},
    };
    for (const AllowedCase& c : cases) {
        SCOPED_TRACE(c.allowed.size());
        shown.clear();
        nMultiPv = c.nLines;
        StartGame("4k3/8/8/3Q4/8/4n3/8/4K3 w - - 0 1");
        rootMoves.nCount = 0;
        for (const char* szMove : c.allowed) {
            Move move;
            ASSERT_TRUE(FindMove(game.position, szMove, move)) << szMove;
            rootMoves.moves[rootMoves.nCount++] = move;
        }
        Iterate(5);
        const std::set<std::string> allowed(c.allowed.begin(), c.allowed.end());
        EXPECT_EQ(allowed.count(MoveText(searchAnswer.move)), 1u) << MoveText(searchAnswer.move);
        ASSERT_FALSE(shown.empty());
        for (const Shown& s : shown) {
            ASSERT_FALSE(s.moves.empty());
            EXPECT_EQ(allowed.count(s.moves[0]), 1u) << s.moves[0];
        }
        if (c.nLines > 1) {
            EXPECT_EQ((int)LastLines().size(), c.nShown);
        }
    }

    // Moves of another position name nothing here: the search takes them all.
    shown.clear();
    nMultiPv = 1;
    StartGame(OPENING);
    Move elsewhere;
    Position start;
    ASSERT_EQ(LoadTestPosition(START_FEN, start), 0);
    ASSERT_TRUE(FindMove(start, "e2e4", elsewhere));
    rootMoves.nCount = 1;
    rootMoves.moves[0] = elsewhere;
    Iterate(3);
    EXPECT_TRUE(FindMove(game.position, MoveText(searchAnswer.move).c_str(), elsewhere));
}

// One line searches exactly as before the front end could ask for more:
// after a search of several lines, a search of one gives the same move and
// node count as the first search of a fresh table.
TEST_F(LinesTest, OneLineAfterSeveralIsTheSameSearch) {
    StartGame(MIDDLE_GAME);
    ClearHashTables(1);
    Iterate(6);
    const std::string move = MoveText(searchAnswer.move);
    const uint64_t nodes = mainThread.nNodes;

    nMultiPv = 4;
    StartGame(MIDDLE_GAME);
    Iterate(5);
    nMultiPv = 1;
    shown.clear();
    StartGame(MIDDLE_GAME);
    ClearHashTables(1);
    Iterate(6);
    EXPECT_EQ(MoveText(searchAnswer.move), move);
    EXPECT_EQ(mainThread.nNodes, nodes);
    for (const Shown& s : shown) EXPECT_LE(s.nLine, 1);
}

}  // namespace
