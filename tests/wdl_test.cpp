// The chances of a win, a draw and a loss that UCI_ShowWDL shows.
#include <gtest/gtest.h>

#include <string>

#include "search/wdl.h"
#include "tests/search_fixture.h"

namespace {

std::string Text(const WinDrawLoss& wdl) {
    return std::to_string(wdl.nWin) + " " + std::to_string(wdl.nDraw) + " " + std::to_string(wdl.nLoss);
}

// Scores from a lost position to a won one, evaluations, tablebase wins and mates.
const int scores[] = {-MATE_SCORE + 1, -MATE_BOUND, -TB_WIN_SCORE + 3, -TB_WIN_BOUND - 1, -TB_WIN_BOUND,
                      -3000, -800, -400, -250, -120, -60, -25, -1, 0, 1, 25, 60, 120, 250, 400, 800, 3000,
                      TB_WIN_BOUND, TB_WIN_BOUND + 1, TB_WIN_SCORE - 3, MATE_BOUND, MATE_SCORE - 1};
// A bare ending, a middlegame, the start; and counts past either end.
const int materials[] = {0, 10, 40, 78, -5, 120};

TEST(WinDrawLoss, AddsUpRisesWithTheScoreAndMirrors) {
    for (int material : materials) {
        WinDrawLoss last = {0, 0, 1000};
        for (int score : scores) {
            SCOPED_TRACE("score " + std::to_string(score) + " material " + std::to_string(material));
            const WinDrawLoss wdl = ScoreWinDrawLoss(score, material);
            EXPECT_GE(wdl.nWin, 0);
            EXPECT_GE(wdl.nDraw, 0);
            EXPECT_GE(wdl.nLoss, 0);
            EXPECT_EQ(wdl.nWin + wdl.nDraw + wdl.nLoss, 1000);
            EXPECT_GE(wdl.nWin, last.nWin);
            EXPECT_LE(wdl.nLoss, last.nLoss);
            // the other side's view is the same chances the other way round
            const WinDrawLoss other = ScoreWinDrawLoss(-score, material);
            EXPECT_EQ(Text(other), std::to_string(wdl.nLoss) + " " + std::to_string(wdl.nDraw) + " " +
                                       std::to_string(wdl.nWin));
            last = wdl;
        }
    }
}

// What the chances must say whatever the fit: certainties at the ends, an
// even score even, a clear advantage mostly a win, and a level score more
// often drawn with little material than with much.
TEST(WinDrawLoss, CertaintiesAndLandmarks) {
    struct Case {
        int nScore;
        int nMaterial;
        const char* szWdl;  // exactly these; null: see below
    } cases[] = {
        {MATE_SCORE - 1, 78, "1000 0 0"},          // mates in one
        {MATE_BOUND, 0, "1000 0 0"},               // the longest mate there is
        {-MATE_SCORE + 2, 40, "0 0 1000"},         // mated in one
        {-MATE_BOUND, 5, "0 0 1000"},
        {TB_WIN_SCORE - 40, 5, "1000 0 0"},        // a tablebase win, 40 plies to the next zeroing move
        {-(TB_WIN_SCORE - 40), 5, "0 0 1000"},
        {TB_WIN_BOUND + 1, 5, "1000 0 0"},         // the farthest
        {-(TB_WIN_BOUND + 1), 5, "0 0 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("score " + std::to_string(c.nScore));
        EXPECT_EQ(Text(ScoreWinDrawLoss(c.nScore, c.nMaterial)), c.szWdl);
    }
    for (int material : materials) {
        SCOPED_TRACE("material " + std::to_string(material));
        const WinDrawLoss even = ScoreWinDrawLoss(0, material);
        EXPECT_EQ(even.nWin, even.nLoss);
        EXPECT_GT(even.nDraw, 0);
        EXPECT_LT(even.nWin, 500);
        EXPECT_GT(ScoreWinDrawLoss(1000, material).nWin, 900);  // a rook up
        EXPECT_LT(ScoreWinDrawLoss(1000, material).nLoss, 10);
        // a small advantage is no certainty
        EXPECT_GT(ScoreWinDrawLoss(100, material).nDraw, 0);
        EXPECT_GT(ScoreWinDrawLoss(100, material).nLoss, 0);
    }
    EXPECT_GT(ScoreWinDrawLoss(0, 10).nDraw, ScoreWinDrawLoss(0, 78).nDraw);
}

// A report's chances: a line the tables hold for a draw is a certain draw
// whatever the material, a mate outranks the material, the rest goes by the
// root's material.
TEST(WinDrawLoss, OfAReport) {
    struct Case {
        int nScore;
        int nMaterial;
        int bTablebaseDraw;
        const char* szWdl;
    } cases[] = {
        {0, 5, 1, "0 1000 0"},
        {0, 78, 1, "0 1000 0"},
        {MATE_SCORE - 5, 78, 0, "1000 0 0"},
        {-MATE_SCORE + 6, 78, 0, "0 0 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("score " + std::to_string(c.nScore));
        SearchReport report = {};
        report.nScore = c.nScore;
        report.nMaterial = c.nMaterial;
        report.bTablebaseDraw = c.bTablebaseDraw;
        EXPECT_EQ(Text(ReportWinDrawLoss(report)), c.szWdl);
    }
    SearchReport report = {};
    report.nScore = 35;
    report.nMaterial = 40;
    EXPECT_EQ(Text(ReportWinDrawLoss(report)), Text(ScoreWinDrawLoss(35, 40)));
}

TEST(WinDrawLoss, MaterialAsAPlayerCountsIt) {
    struct Case {
        const char* szFen;
        int nMaterial;
    } cases[] = {
        {START_FEN, 78},
        {"8/8/8/4k3/8/8/8/4K2R w - - 0 1", 5},
        {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", 0},
        {"4k3/pppp4/8/8/8/8/3Q4/1NB1K3 w - - 0 1", 4 + 9 + 3 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szFen);
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        EXPECT_EQ(Material(pos), c.nMaterial);
    }
}

// The Gaviota tables (Debian's three-man set): a root move they hold for a
// draw is a certain draw, in the lines during the search and in the answer's;
// a won line is a mate.
class WinDrawLossGaviota : public QuietSearchTest {
  protected:
    void SetUp() override {
        QuietSearchTest::SetUp();
        std::snprintf(egtbFolder, sizeof egtbFolder, "%s", "/usr/share/gaviotatb/gtb4");
        nEgtbCompression = 4;
        InitTablebases();
        bEgtbFound = 1;  // as if five-man tables had answered at start-up
        Position pos;
        ASSERT_EQ(LoadTestPosition("8/8/8/4k3/8/8/8/4K2Q w - - 0 1", pos), 0);
        if (ProbeTablebases(pos, 0) == 1) GTEST_SKIP() << "no Gaviota tables in /usr/share/gaviotatb/gtb4";
    }
    void TearDown() override {
        QuietSearchTest::TearDown();
        CloseTablebases();
        egtbFolder[0] = 0;
        bEgtbFound = 0;
    }
};

TEST_F(WinDrawLossGaviota, DrawsByTheTablesAreCertain) {
    struct Case {
        const char* szFen;
        const char* szWdl;  // the chances of the last line
    } cases[] = {
        {"8/8/8/4k3/8/8/8/4KB2 w - - 0 1", "0 1000 0"},   // KBvK
        {"8/8/8/8/8/4k3/4P3/4K3 w - - 0 1", "0 1000 0"},  // KPvK, the king in front of the pawn
        {"8/8/8/8/8/4k3/4P3/4K3 b - - 0 1", "0 1000 0"},  // the same, the other side's view
        {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", "1000 0 0"},  // KPvK won: a mate by the tables
        {"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", "0 0 1000"},
    };
    static SearchReport last;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szFen);
        last = SearchReport{};
        reportHook = [](const SearchReport& report) { last = report; };
        SearchFen(c.szFen, 4);
        EXPECT_EQ(Text(ReportWinDrawLoss(last)), c.szWdl);
        EXPECT_EQ(Text(ReportWinDrawLoss(searchAnswer.reports[0])), c.szWdl);
    }
    // Without the tables the same draw is the model's.
    bEgtbFound = 0;
    SearchFen(cases[0].szFen, 4);
    EXPECT_EQ(Text(ReportWinDrawLoss(searchAnswer.reports[0])), Text(ScoreWinDrawLoss(0, 3)));
}

}  // namespace
