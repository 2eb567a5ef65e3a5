#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "board/movegen.h"
#include "board/notation.h"
#include "core/scores.h"
#include "egtb/syzygy.h"
#include "search/wdl.h"
#include "tests/search_fixture.h"

namespace {

namespace fs = std::filesystem;

// The complete 3- and 4-man set as published, beside the project; the tests
// skip where it is absent.
const std::string SHARED_TABLES = VARDENO_SOURCE_DIR "/../shared/syzygy";

std::vector<std::string> told;

void Collect(const char* szText) { told.push_back(szText); }

// The tables started on a path, as the front ends start them; what they told is in told.
void StartSyzygy(const std::string& path) {
    told.clear();
    snprintf(syzygyPath, sizeof syzygyPath, "%s", path.c_str());
    InitSyzygy(Collect);
}

std::string Told() {
    std::string all;
    for (const std::string& line : told) all += line + "\n";
    return all;
}

Position PositionOf(const char* szFen) {
    Game game;
    EXPECT_EQ(SetupGameFromFen(game, szFen), 0) << szFen;
    return game.position;
}

// The searches over the shared set: each test starts with the default settings.
class SyzygySearch : public QuietSearchTest {
  protected:
    static void SetUpTestSuite() {
        QuietSearchTest::SetUpTestSuite();
        if (fs::is_directory(SHARED_TABLES)) StartSyzygy(SHARED_TABLES);
    }
    static void TearDownTestSuite() {
        CloseSyzygy();
        syzygyPath[0] = 0;
    }
    void SetUp() override {
        if (!fs::is_directory(SHARED_TABLES)) GTEST_SKIP() << "no Syzygy tables at " << SHARED_TABLES;
        QuietSearchTest::SetUp();
        rootMoves.nCount = 0;
        nSyzygyProbeDepth = DEFAULT_SYZYGY_PROBE_DEPTH;
        bSyzygy50MoveRule = 1;
        nSyzygyProbeLimit = DEFAULT_SYZYGY_PROBE_LIMIT;
        LimitSyzygyMen();
    }
    void TearDown() override {
        QuietSearchTest::TearDown();
        rootMoves.nCount = 0;
        bSyzygy50MoveRule = 1;
    }

    // The outcome and distance of the position after the move, for the side that made it.
    static void AfterMove(const Move& played, int& outcome, int& dtz) {
        Position after = game.position;
        Move move = played;
        MakeMove(move, after);
        ASSERT_TRUE(ProbeSyzygyDtz(after, outcome, dtz)) << MoveText(played);
        outcome = -outcome;
        dtz = -dtz;
    }
};

TEST_F(SyzygySearch, TheSetIsFoundAndTold) {
    EXPECT_EQ(nSyzygyMen, 4);
    EXPECT_EQ(Told(), "found 35 Syzygy tables, up to 4 men\n");
}

// Outcomes and distances as python-chess's own prober gives them (its
// distances leave out the 50-move counter, which only turns the outcome).
TEST_F(SyzygySearch, ProbesGiveOutcomesAndDistances) {
    struct Case {
        const char* szFen;
        int bWdl;       // the search's probe answers: only after a capture or pawn move, without castling
        int nOutcome;
        int nDtz;
    } cases[] = {
        {"8/8/8/2k5/5R2/8/K7/8 w - - 0 1", 1, TB_WIN_OUTCOME, 29},
        {"8/8/8/2k5/5R2/8/K7/8 b - - 0 1", 1, TB_LOSS_OUTCOME, -32},
        {"8/8/8/8/2kr4/K7/8/Q7 w - - 0 1", 1, TB_WIN_OUTCOME, 55},
        {"8/8/8/8/2KR4/k7/8/q7 b - - 0 1", 1, TB_WIN_OUTCOME, 55},
        {"8/8/8/4k3/8/8/8/1B2K3 w - - 0 1", 1, TB_DRAW_OUTCOME, 0},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 1, TB_WIN_OUTCOME, 9},
        {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", 1, TB_DRAW_OUTCOME, 0},
        // en passant saves Black; without the right it is a draw
        {"8/8/2K5/8/1pP5/8/1k6/8 b - c3 0 1", 1, TB_WIN_OUTCOME, 1},
        {"8/8/2K5/8/1pP5/8/1k6/8 b - - 0 1", 1, TB_DRAW_OUTCOME, 0},
        {"8/3K4/8/8/Pp6/8/8/1k6 b - a3 0 1", 1, TB_WIN_OUTCOME, 1},
        // the 50-move counter: the win is cursed, the loss blessed
        {"8/8/8/2k5/5R2/8/K7/8 w - - 80 1", 0, TB_CURSED_WIN_OUTCOME, 29},
        {"8/8/6R1/8/8/1K6/4k3/8 b - - 80 1", 0, TB_BLESSED_LOSS_OUTCOME, -28},
    };
    for (const Case& c : cases) {
        const Position pos = PositionOf(c.szFen);
        int outcome = 99, dtz = 99;
        EXPECT_EQ(ProbeSyzygyWdl(pos, outcome), c.bWdl) << c.szFen;
        if (c.bWdl) {
            EXPECT_EQ(outcome, c.nOutcome) << c.szFen;
        }
        ASSERT_TRUE(ProbeSyzygyDtz(pos, outcome, dtz)) << c.szFen;
        EXPECT_EQ(outcome, c.nOutcome) << c.szFen;
        EXPECT_EQ(dtz, c.nDtz) << c.szFen;
    }
}

// The tables hold no castling, nor more men than they have, nor boards that
// no game reaches; the probe limit keeps bigger tables out.
TEST_F(SyzygySearch, PositionsOutsideTheTablesAreNotProbed) {
    const char* fens[] = {
        "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1",    // castling rights
        "4k3/8/8/8/8/8/2PPP3/4K3 w - - 0 1",  // five men
        "4k2P/8/8/8/8/8/8/4K3 w - - 0 1",    // a pawn on the last rank
        "4k3/8/8/8/8/8/8/4RK2 w - - 0 1",    // White to move, Black's king in check
    };
    int outcome, dtz;
    for (const char* szFen : fens) {
        const Position pos = PositionOf(szFen);
        EXPECT_FALSE(ProbeSyzygyWdl(pos, outcome)) << szFen;
        EXPECT_FALSE(ProbeSyzygyDtz(pos, outcome, dtz)) << szFen;
    }
    const Position rook = PositionOf("4k3/8/8/8/8/8/8/4K2R w - - 0 1");
    EXPECT_TRUE(ProbeSyzygyWdl(rook, outcome));
    nSyzygyProbeLimit = 2;
    LimitSyzygyMen();
    EXPECT_FALSE(ProbeSyzygyWdl(rook, outcome));
}

// Wins a search alone may not convert, and a draw where every natural move
// loses: the move played keeps the outcome, and a win comes closer.
TEST_F(SyzygySearch, TheRootKeepsTheOutcome) {
    struct Case {
        const char* szFen;
        int nOutcome;
    } cases[] = {
        {"8/8/8/2k5/5R2/8/K7/8 w - - 0 1", TB_WIN_OUTCOME},     // KRvK, 29 plies to the next capture
        {"4kN2/8/K7/8/8/7B/8/8 w - - 0 1", TB_WIN_OUTCOME},     // KBNvK, 54
        {"8/8/8/8/2kr4/K7/8/Q7 w - - 0 1", TB_WIN_OUTCOME},     // KQvKR, 55
        {"7k/4R3/1b2K3/8/8/8/8/8 b - - 0 1", TB_DRAW_OUTCOME},  // KRvKB: only Kg8 holds
        {"k7/3K4/8/8/4R3/8/1b6/8 b - - 0 1", TB_DRAW_OUTCOME},  // only Bc3
    };
    static SearchReport last;
    for (const Case& c : cases) {
        StartGame(c.szFen);
        int rootOutcome, rootDtz;
        ASSERT_TRUE(ProbeSyzygyDtz(game.position, rootOutcome, rootDtz));
        reportHook = [](const SearchReport& report) { last = report; };
        Iterate(6);
        const int score = last.nScore;
        int outcome, dtz;
        AfterMove(searchAnswer.move, outcome, dtz);
        EXPECT_EQ(outcome, c.nOutcome) << c.szFen << " " << MoveText(searchAnswer.move);
        if (c.nOutcome == TB_WIN_OUTCOME) {
            EXPECT_LT(dtz, rootDtz) << c.szFen << " " << MoveText(searchAnswer.move);
            EXPECT_GE(score, TB_WIN_BOUND) << c.szFen;
        } else {
            EXPECT_EQ(score, 0) << c.szFen;
        }
    }
}

// With the 50-move counter near its end, a win may be cursed and a loss
// blessed: a draw where the rule counts, a win or a loss where it does not.
// Either way the move keeps what the position has.
TEST_F(SyzygySearch, TheFiftyMoveRuleDecidesCursedWinsAndBlessedLosses) {
    struct Case {
        const char* szFen;
        int bRule;
        int nLow, nHigh;  // the score shown
        int nKept;        // the outcome after the move played, for the side that played it
    } cases[] = {
        {"8/8/8/2k5/5R2/8/K7/8 w - - 80 1", 1, 0, 0, TB_CURSED_WIN_OUTCOME},
        {"8/8/8/2k5/5R2/8/K7/8 w - - 80 1", 0, TB_WIN_BOUND, MATE_BOUND - 1, TB_CURSED_WIN_OUTCOME},
        {"8/8/6R1/8/8/1K6/4k3/8 b - - 80 1", 1, 0, 0, TB_BLESSED_LOSS_OUTCOME},
        {"8/8/6R1/8/8/1K6/4k3/8 b - - 80 1", 0, -MATE_BOUND + 1, -TB_WIN_BOUND, TB_BLESSED_LOSS_OUTCOME},
    };
    static SearchReport last;
    for (const Case& c : cases) {
        bSyzygy50MoveRule = c.bRule;
        StartGame(c.szFen);
        last = SearchReport{};
        reportHook = [](const SearchReport& report) { last = report; };
        Iterate(5);
        EXPECT_GE(last.nScore, c.nLow) << c.szFen << " rule " << c.bRule;
        EXPECT_LE(last.nScore, c.nHigh) << c.szFen << " rule " << c.bRule;
        int outcome, dtz;
        AfterMove(searchAnswer.move, outcome, dtz);
        EXPECT_EQ(outcome, c.nKept) << c.szFen << " " << MoveText(searchAnswer.move);
    }
}

// A line whose first move the tables hold for a draw is marked so, and its
// chances are a certain draw; a win they hold, the 50-move rule's cursed one
// where the rule does not count, is a certain win, a loss a certain loss.
TEST_F(SyzygySearch, TheTablesMarkTheirDraws) {
    struct Case {
        const char* szFen;
        int bRule;
        int bDraw;
        const char* szWdl;
    } cases[] = {
        {"7k/4R3/1b2K3/8/8/8/8/8 b - - 0 1", 1, 1, "0 1000 0"},   // KRvKB: only Kg8 holds
        {"8/8/8/4k3/8/8/8/1B2K3 w - - 0 1", 1, 1, "0 1000 0"},    // KBvK
        {"8/8/8/2k5/5R2/8/K7/8 w - - 0 1", 1, 0, "1000 0 0"},     // KRvK
        {"8/8/8/2k5/5R2/8/K7/8 w - - 80 1", 1, 1, "0 1000 0"},    // cursed
        {"8/8/8/2k5/5R2/8/K7/8 w - - 80 1", 0, 0, "1000 0 0"},
        {"8/8/6R1/8/8/1K6/4k3/8 b - - 80 1", 1, 1, "0 1000 0"},   // blessed
        {"8/8/6R1/8/8/1K6/4k3/8 b - - 80 1", 0, 0, "0 0 1000"},
    };
    static SearchReport last;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.szFen) + " rule " + std::to_string(c.bRule));
        bSyzygy50MoveRule = c.bRule;
        StartGame(c.szFen);
        last = SearchReport{};
        reportHook = [](const SearchReport& report) { last = report; };
        Iterate(5);
        EXPECT_EQ(last.bTablebaseDraw, c.bDraw);
        EXPECT_EQ(searchAnswer.report.bTablebaseDraw, c.bDraw);
        const WinDrawLoss wdl = ReportWinDrawLoss(searchAnswer.report);
        EXPECT_EQ(std::to_string(wdl.nWin) + " " + std::to_string(wdl.nDraw) + " " + std::to_string(wdl.nLoss),
                  c.szWdl);
    }
}

// Five men, one capture from a won four-man ending: the search finds the
// win in the tables and scores it beyond every evaluation, below every mate.
TEST_F(SyzygySearch, TheSearchScoresTablebaseWins) {
    const int score = SearchFen("4k3/8/8/8/3r4/8/3Q4/R3K3 w - - 0 1", 4);
    EXPECT_EQ(MoveText(searchAnswer.move), "d2d4");
    EXPECT_GT(score, TB_WIN_BOUND);
    EXPECT_LT(score, MATE_BOUND);
    EXPECT_GT(TotalTbHits(), 0u);

    // A mate the search sees ranks above the tables' win.
    EXPECT_GE(SearchFen("6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", 4), MATE_BOUND);
}

// Without a path nothing is probed, and the search is the one without tables.
TEST_F(SyzygySearch, NoPathNoTables) {
    CloseSyzygy();
    const int score = SearchFen("4k3/8/8/8/3r4/8/3Q4/R3K3 w - - 0 1", 4);
    EXPECT_LT(score, TB_WIN_BOUND);
    EXPECT_EQ(TotalTbHits(), 0u);
    StartSyzygy(SHARED_TABLES);
}

// A copy of some of the shared tables in a folder of the test's own.
struct TableFolder {
    fs::path folder;
    explicit TableFolder(const char* szName) : folder(fs::temp_directory_path() / szName) {
        std::error_code error;
        fs::remove_all(folder, error);
        fs::create_directories(folder);
    }
    // Windows keeps a file that is mapped: the tables are closed first.
    ~TableFolder() {
        CloseSyzygy();
        std::error_code error;
        fs::remove_all(folder, error);
    }
    // The shared files may be read-only; the copies are ours, and Windows
    // deletes no read-only file.
    void Copy(const std::string& file) const {
        fs::copy_file(fs::path(SHARED_TABLES) / file, folder / file);
        fs::permissions(folder / file, fs::perms::owner_read | fs::perms::owner_write);
    }
    void Truncate(const std::string& file, uintmax_t bytes) const {
        fs::resize_file(folder / file, fs::file_size(folder / file) - bytes);
    }
};

// Folders that do not exist or hold no tables, and damaged files: said, and
// what can be used is used.
TEST_F(SyzygySearch, BadPathsAndDamagedFilesAreRefused) {
    const std::string missing = (fs::temp_directory_path() / "vardeno-no-such-folder").string();
    StartSyzygy(missing);
    EXPECT_EQ(Told(), "Syzygy folder " + missing + " does not exist\nfound no Syzygy tables in " + missing + "\n");
    EXPECT_EQ(nSyzygyMen, 0);

    TableFolder empty("vardeno-syzygy-empty");
    StartSyzygy(empty.folder.string());
    EXPECT_EQ(Told(), "found no Syzygy tables in " + empty.folder.string() + "\n");

    // A damaged WDL file takes its table away; a damaged DTZ file only its distances.
    TableFolder damaged("vardeno-syzygy-damaged");
    for (const char* file : {"KQvK.rtbw", "KQvK.rtbz", "KRvK.rtbw", "KRvK.rtbz"}) damaged.Copy(file);
    damaged.Truncate("KRvK.rtbw", 64);
    damaged.Truncate("KQvK.rtbz", 1);
    StartSyzygy(damaged.folder.string());
    const std::string all = Told();
    EXPECT_NE(all.find("Syzygy file " + (damaged.folder / "KRvK.rtbw").string() + " refused ("), std::string::npos)
        << all;
    EXPECT_NE(all.find("Syzygy file " + (damaged.folder / "KQvK.rtbz").string() + " refused ("), std::string::npos)
        << all;
    EXPECT_NE(all.find("found 1 Syzygy table, up to 3 men, 0 with distances"), std::string::npos) << all;
    int outcome, dtz;
    EXPECT_FALSE(ProbeSyzygyWdl(PositionOf("8/8/8/2k5/5R2/8/K7/8 w - - 0 1"), outcome));
    const Position queen = PositionOf("8/8/8/2k5/5Q2/8/K7/8 w - - 0 1");
    EXPECT_TRUE(ProbeSyzygyWdl(queen, outcome));
    EXPECT_EQ(outcome, TB_WIN_OUTCOME);
    EXPECT_FALSE(ProbeSyzygyDtz(queen, outcome, dtz));

    // The root ranks by outcome alone then, and still keeps the win.
    StartGame("8/8/8/2k5/5Q2/8/K7/8 w - - 0 1");
    Iterate(4);
    EXPECT_TRUE(syzygyRoot.bActive);
    Position after = game.position;
    Move move = searchAnswer.move;
    MakeMove(move, after);
    EXPECT_NE(after.pieces, 2) << MoveText(searchAnswer.move);

    StartSyzygy(SHARED_TABLES);
}

// The path with the system's separator for each ':'.
std::string SystemPath(std::string path) {
    for (char& c : path)
        if (c == ':') c = SYZYGY_PATH_SEPARATOR;
    return path;
}

// Empty parts of a path name no folder: the library is handed the others.
TEST(SyzygyPath, EmptyPartsAreLeftOut) {
    const std::string longPart(SYZYGY_PATH_SIZE - 2, 'x');
    const struct {
        std::string path;
        std::string library;
    } cases[] = {
        {"", ""},
        {":", ""},
        {":::", ""},
        {"/tb", "/tb"},
        {"/tb:", "/tb"},
        {":/tb", "/tb"},
        {"/tb/3::/tb/4", "/tb/3:/tb/4"},
        {"::/tb/3:::/tb/4::", "/tb/3:/tb/4"},
        {" a b : c ", " a b : c "},  // blanks belong to the names
        {longPart + ":", longPart},
        {":" + longPart, longPart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.path + "\"");
        EXPECT_EQ(SyzygyLibraryPath(SystemPath(c.path).c_str()), SystemPath(c.library));
    }
}

// A separator at either end of the path or two in a row change nothing: the
// same tables are found. So do links to the tables, as users make them.
TEST_F(SyzygySearch, PathsWithEmptyPartsFindTheTables) {
    {
        std::vector<std::string> paths = {SHARED_TABLES + ":", ":" + SHARED_TABLES,
                                          SHARED_TABLES + "::" + SHARED_TABLES, "::" + SHARED_TABLES + ":::"};
#ifndef _WIN32
        TableFolder links("vardeno-syzygy-links");
        for (const fs::directory_entry& entry : fs::directory_iterator(SHARED_TABLES))
            fs::create_symlink(fs::absolute(entry.path()), links.folder / entry.path().filename());
        paths.push_back(links.folder.string() + ":");
#endif
        for (const std::string& path : paths) {
            SCOPED_TRACE(path);
            StartSyzygy(SystemPath(path));
            EXPECT_EQ(Told(), "found 35 Syzygy tables, up to 4 men\n");
            EXPECT_EQ(nSyzygyMen, 4);
            int outcome;
            EXPECT_TRUE(ProbeSyzygyWdl(PositionOf("8/8/8/2k5/5R2/8/K7/8 w - - 0 1"), outcome));
            EXPECT_EQ(outcome, TB_WIN_OUTCOME);
        }
    }
    // the links' folder is gone, and the tables with it: the suite's own again
    StartSyzygy(SHARED_TABLES);
}

}  // namespace
