#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/makemove.h"
#include "egtb/egtb.h"
#include "engine/command.h"
#include "engine/console.h"
#include "engine/xboard.h"
#include "engine/xboard_settings.h"
#include "core/platform.h"
#include "search/bench.h"
#include "search/clock.h"
#include "search/hash.h"
#include "search/principal.h"
#include "search/quiesce.h"
#include "search/root.h"
#include "search/search.h"
#include "tests/search_fixture.h"
#include "tests/test_positions.h"

namespace {

const char* const MIDDLE_GAME = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

using SearchTest = QuietSearchTest;

struct SearchCase {
    const char* szFen;
    int nDepth;
    int nScore;
    const char* szBest;
};

// Mate scores count plies from the root; a mate needs one ply of principal
// search below the mating move, since the quiescence search scores a mated
// side by its evaluation.
const SearchCase searchCases[] = {
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 2, 32766, "d1d8"},
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 4, 32766, "d1d8"},
    {"3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", 3, 32766, "d8d1"},
    // mate in two, by more than one way
    {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 4, 32764, nullptr},
};

TEST_F(SearchTest, FindsMates) {
    for (const SearchCase& c : searchCases) {
        SCOPED_TRACE(c.szFen);
        EXPECT_EQ(SearchFen(c.szFen, c.nDepth), c.nScore);
        if (c.szBest) {
            EXPECT_EQ(MoveText(searchAnswer.move), c.szBest);
        }
    }
}

TEST_F(SearchTest, RootLineAndResultAgree) {
    int score = SearchFen(START_FEN, 5);
    EXPECT_GT(mainThread.rootLine.nCount, 0);
    EXPECT_EQ(MoveText(searchAnswer.move), MoveText(mainThread.rootLine.moves[0]));
    EXPECT_EQ(mainThread.nLastIterationScore, score);
    // every move of the line is legal where it stands
    Position pos = game.position;
    for (int i = 0; i < mainThread.rootLine.nCount; i++) {
        Move move;
        ASSERT_TRUE(FindMove(pos, MoveText(mainThread.rootLine.moves[i]).c_str(), move)) << i;
        MakeMove(move, pos);
    }
    // the search leaves the game position alone
    EXPECT_EQ(PositionDifference(game.position, mainThread.searchPosition), "");
}

// A position that stood before with the same side to move is a draw below
// the root: the draw score brought into the window.
// A helper's first iteration may be deeper than 1, with no score of its own
// yet to lay a window around: it searches the full window, and every root
// score it sees is one a search can give.
TEST_F(SearchTest, FirstIterationDeeperThanOneSearchesTheFullWindow) {
    static std::vector<int> scores;
    scores.clear();
    StartGame(MIDDLE_GAME);
    NewSearch(mainThread);
    mainThread.nIterationDepth = 5;
    reportHook = [](const SearchReport& report) { scores.push_back(report.nScore); };
    const int score = SearchRoot(mainThread, 5);
    reportHook = nullptr;
    ASSERT_FALSE(scores.empty());
    for (int reported : scores) EXPECT_LT(std::abs(reported), MATE_BOUND);
    EXPECT_LT(std::abs(score), MATE_BOUND);
    EXPECT_GT(mainThread.rootLine.nCount, 0);
}

TEST_F(SearchTest, RepetitionBelowTheRootIsADraw) {
    PrepareNode(MIDDLE_GAME, 3);
    mainThread.searchPath[0].sigAfter = mainThread.searchPosition.sig;  // three plies back
    PvLine line{};
    EXPECT_EQ(Search(mainThread, 3, -100, 100, line, 0), 0);
    EXPECT_EQ(Search(mainThread, 3, 50, 100, line, 0), 50);
    EXPECT_EQ(Search(mainThread, 3, -100, -50, line, 0), -50);

    // one ply back is the other side to move: no repetition
    mainThread.searchPath[0].sigAfter = 0;
    mainThread.searchPath[2].sigAfter = mainThread.searchPosition.sig;
    EXPECT_NE(Search(mainThread, 3, -100, 100, line, 0), 0);
}

TEST_F(SearchTest, FiftyMovesDrawUnlessMated) {
    PrepareNode("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 100 80", 1);
    PvLine line{};
    EXPECT_EQ(Search(mainThread, 3, -30000, 30000, line, 0), 0);

    // mated with the counter at 100: the mate stands
    PrepareNode("3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 100 80", 1);
    mainThread.searchPosition.bInCheck = 1;
    EXPECT_EQ(Search(mainThread, 3, -32768, 32768, line, 0), 1 - 32767);
}

// The deepest line of frames: a search that starts near the last ply with a
// full game history behind it, on the engine's own large stack.
TEST_F(SearchTest, DeepestPlyAndFullPathStayInBounds) {
    static int score;
    static PvLine line;
    RunWithLargeStack([] {
        ASSERT_EQ(LoadTestPosition(MIDDLE_GAME, mainThread.searchPosition), 0);
        mainThread.nPly = MAX_PLY - 4;
        mainThread.nPathLength = GAME_HISTORY_SIZE + mainThread.nPly;
        for (int i = 0; i < mainThread.nPathLength; i++) mainThread.searchPath[i] = Move{};
        mainThread.nExtensions = 0;
        line.nCount = 0;
        score = Search(mainThread, 40, -INFINITE_SCORE, INFINITE_SCORE, line, 0);
    });
    EXPECT_GT(score, -INFINITE_SCORE);
    EXPECT_LT(score, INFINITE_SCORE);
    EXPECT_LE(line.nCount, 4);
    EXPECT_EQ(mainThread.nPly, MAX_PLY - 4);
    EXPECT_EQ(mainThread.nPathLength, GAME_HISTORY_SIZE + MAX_PLY - 4);
}

struct ExchangeCase {
    const char* szFen;
    const char* szCapture;
    int nRecapture;  // what the opponent wins back after the capture
};

const ExchangeCase exchangeCases[] = {
    // rook takes a bishop guarded by a pawn; the rook behind wins the pawn back
    {"6k1/4p3/3b4/8/3R4/8/8/3R2K1 w - - 0 1", "d4d6", 400},
    {"6k1/4p3/3b4/8/3R4/8/8/6K1 w - - 0 1", "d4d6", 500},
    // the king never recaptures
    {"8/8/3k4/3n4/8/8/8/3R2K1 w - - 0 1", "d1d5", 0},
    // pawn takes a queen guarded by a pawn: the pawn is lost, nothing more
    {"6k1/8/4p3/3q4/4P3/8/8/6K1 w - - 0 1", "e4d5", 100},
    // queen takes a pawn guarded by a pawn
    {"6k1/8/4p3/3p4/8/8/3Q4/6K1 w - - 0 1", "d2d5", 950},
    // a battery: the queen behind the rook joins in after the rook
    {"3r2k1/3r4/8/3p4/8/8/3R4/3Q2K1 w - - 0 1", "d2d5", 500},
};

TEST_F(SearchTest, ExchangeRecaptures) {
    for (const ExchangeCase& c : exchangeCases) {
        SCOPED_TRACE(c.szFen);
        ASSERT_EQ(LoadTestPosition(c.szFen, mainThread.searchPosition), 0);
        Move move;
        ASSERT_TRUE(FindMove(mainThread.searchPosition, c.szCapture, move));
        const int capturer = TypeOf(mainThread.searchPosition.board[move.from]);
        const int mover = mainThread.searchPosition.nSideToMove;
        const Position before = mainThread.searchPosition;
        MakeMove(move, mainThread.searchPosition);
        const Position made = mainThread.searchPosition;
        EXPECT_EQ(SeeRecapture(mainThread.searchPosition, move.to, capturer, 1 - mover), c.nRecapture);
        EXPECT_EQ(PositionDifference(made, mainThread.searchPosition), "");
        UnmakeMove(move, mainThread.searchPosition);
        EXPECT_EQ(PositionDifference(before, mainThread.searchPosition), "");
    }
}

TEST_F(SearchTest, QuiescenceStandsPatAtOrAboveBeta) {
    PrepareNode(START_FEN, 1);
    PvLine line{};
    line.nCount = 3;
    EXPECT_EQ(Quiesce(mainThread, -500, -100, line), -100);
    EXPECT_EQ(line.nCount, 0);
}

struct ClockCase {
    const char* szSetting;  // level, or empty
    uint32_t nGameMoves;
    int nCentiseconds;
    int nRemaining;
    int nThink;
    int nMask;
};

const ClockCase clockCases[] = {
    {"", 0, 6000, 58000, 966, 511},
    {"", 0, 30000, 298000, 7450, 8191},
    {"", 0, 0, 0, 0, 511},
    {"", 0, -50, 0, 0, 511},
    {"level 0 2 12", 0, 12000, 118000, 12766, 12287},
    {"level 40 5 0", 20, 30000, 298000, 298000 / 30, 8191},
    {"level 40 5 0", 79, 30000, 298000, 298000 / 40, 8191},
    // what no clock shows, yet a front end may send
    {"", 0, 214748365, 2147481650, 2147481650 / 40, 32767},
    {"", 0, INT32_MAX, INT32_MAX, INT32_MAX / 40, 32767},
    {"level 0 0 2386092", 0, 100000, 998000, INT32_MAX, 32767},
};

// The clock's tests start from the limits a run starts with and leave them
// so, whatever assertion fails on the way.
class Clock : public testing::Test {
  protected:
    void SetUp() override { Restore(); }
    void TearDown() override { Restore(); }

    static void Restore() {
        ResetLimits();
        nEngineMode = ENGINE_IDLE;
        ResetSearch();
        NewSearch(mainThread);  // no result yet
    }
};

TEST_F(Clock, SetClockTable) {
    for (const ClockCase& c : clockCases) {
        SCOPED_TRACE(testing::Message() << c.szSetting << " time " << c.nCentiseconds);
        ResetLimits();
        int moves = 0, base = 0, increment = 0;
        if (std::sscanf(c.szSetting, "level %d %d %d", &moves, &base, &increment) == 3) {
            limits.nLevelMoves = (uint32_t)moves;
            limits.nFischerInc = (uint32_t)increment * 1000;
        }
        SetClock(c.nCentiseconds, c.nGameMoves);
        EXPECT_EQ(limits.nRemainingClock, c.nRemaining);
        EXPECT_EQ(limits.nThinkTime, c.nThink);
        EXPECT_EQ(limits.nPollMask, c.nMask);
    }
}

TEST_F(Clock, FixedSecondsSurviveTimeCommands) {
    limits.bFixedTime = 1;
    limits.nFixedTime = 5000;
    limits.nPollMask = 12287;
    SetClock(30000, 0);
    EXPECT_EQ(limits.nFixedTime, 5000);
    EXPECT_EQ(limits.nThinkTime, DEFAULT_THINK_TIME);
    EXPECT_EQ(limits.nPollMask, 12287);
    EXPECT_EQ(limits.nRemainingClock, 298000);
}

// st's seconds count from the search start for any value the command takes:
// none or fewer stop at once, many do not wrap around to a short time.
TEST_F(Clock, FixedSecondsForEveryValue) {
    struct FixedCase {
        int nSeconds;
        uint32_t nElapsed;
        int bGoOn;
    };
    const FixedCase cases[] = {
        {1, 999, 1}, {1, 1000, 0}, {0, 0, 0}, {-1, 0, 0}, {INT32_MIN, 0, 0},
        {5000000, 3600000, 1}, {INT32_MAX, 0xFFFFFFFF, 1},
    };
    nEngineMode = ENGINE_THINKING;
    limits.bFixedTime = 1;
    limits.nStartTime = 1000;
    for (const FixedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "st " << c.nSeconds << " after " << c.nElapsed << " ms");
        limits.nFixedTime = (int64_t)c.nSeconds * 1000;
        EXPECT_EQ(CheckClockAt(1000 + c.nElapsed), c.bGoOn);
    }
}

// The xboard handler of a clock command, run on the line as the engine reads
// it, without a prompt.
void RunClockCommand(const char* szText) {
    const int savedXboard = bXboard;
    bXboard = 1;
    std::snprintf(szLine, sizeof szLine, "%s\n", szText);
    std::sscanf(szText, "%255s", szCommand);
    if (std::strncmp(szText, "st", 2) == 0) HandleSt();
    if (std::strncmp(szText, "level", 5) == 0) HandleLevel();
    if (std::strncmp(szText, "time", 4) == 0) HandleTime();
    bXboard = savedXboard;
}

// st's seconds are kept in ms, and the search stops at the first poll that
// many ms after its start; a number beyond what an int holds in ms stays
// whole, a time command after st leaves it in force, and st without a
// number keeps the last one's time.
TEST_F(Clock, StSecondsKeptInMs) {
    struct StCase {
        const char* szCommands;
        int64_t nFixedTime;
    };
    const StCase cases[] = {
        {"st 5", 5000},
        {"st 1", 1000},
        {"st 0", 0},
        {"st -3", -3000},
        {"st 3000000", 3000000000LL},
        {"st 5,time 30000", 5000},
        {"st 5,level 0 1 2,time 30000,st 7", 7000},
        {"st 9,st", 9000},
    };
    const uint32_t start = 0xFFFF0000;  // ticks wrap at 2^32
    for (const StCase& c : cases) {
        SCOPED_TRACE(c.szCommands);
        ResetLimits();
        nEngineMode = ENGINE_IDLE;
        std::string commands = c.szCommands;
        for (size_t from = 0, to; from <= commands.size(); from = to + 1) {
            to = commands.find(',', from);
            if (to == std::string::npos) to = commands.size();
            RunClockCommand(commands.substr(from, to - from).c_str());
        }
        EXPECT_EQ(limits.bFixedTime, 1);
        EXPECT_EQ(limits.nFixedTime, c.nFixedTime);
        nEngineMode = ENGINE_THINKING;
        limits.nStartTime = (int)start;
        if (c.nFixedTime > 0) {
            EXPECT_EQ(CheckClockAt(start + (uint32_t)(c.nFixedTime - 1)), 1);
            EXPECT_EQ(CheckClockAt(start + (uint32_t)c.nFixedTime), 0);
        } else {
            EXPECT_EQ(CheckClockAt(start), 0);
        }
    }
}

// The increment is kept in ms as the front end gave it (xboard's level in
// seconds, UCI's winc and binc in ms); the clock plans with nine tenths of
// it, to the nearest ms as the seconds round in binary, both in the target
// and in the hard limit. Our clock here: time 1000, 8000 ms to plan with, a
// 60th of it 133.
TEST_F(Clock, IncrementPlannedAtNineTenths) {
    struct IncrementCase {
        const char* szLevel;   // xboard's level, or null: UCI's increment in ms
        uint32_t nIncrement;   // ms, as stored
        uint32_t nPlanned;
    };
    const IncrementCase cases[] = {
        {"level 0 0:10 0.1", 100, 90},
        {"level 0 1 1.5", 1500, 1350},
        {"level 40 5 0.25", 250, 225},
        {"level 0 2 12", 12000, 10800},
        {"level 0 1 0.565", 565, 508},  // 508.5 falls below the half in binary
        {"level 0 1 0.005", 5, 5},
        {"level 0 1 0.001", 1, 1},
        {"level 0 5 -0.5", 0, 0},
        {"level 0 5 0", 0, 0},
        {"level 0 0 2386092", 2386092000u, 2147482800},
        {"level 0 0 5000000", UINT32_MAX, INT32_MAX},
        {nullptr, 1234, 1111},
        {nullptr, 565, 508},
        {nullptr, 1, 1},
        {nullptr, UINT32_MAX, INT32_MAX},
    };
    const uint32_t start = 0xFFFFF000;
    for (const IncrementCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.szLevel ? c.szLevel : "UCI") << ", " << c.nIncrement << " ms");
        ResetLimits();
        nEngineMode = ENGINE_IDLE;
        if (c.szLevel) {
            RunClockCommand(c.szLevel);
        } else {
            limits.nFischerInc = c.nIncrement;
        }
        EXPECT_EQ(limits.nFischerInc, c.nIncrement);
        EXPECT_EQ(PlannedIncrement(limits.nFischerInc), c.nPlanned);
        SetClock(1000, 0);
        const int64_t target = 133 + (int64_t)c.nPlanned;
        EXPECT_EQ(limits.nThinkTime, target < INT32_MAX ? target : INT32_MAX);
        // A root in trouble is stopped by the hard limit alone: half of the
        // clock and the planned increment.
        nEngineMode = ENGINE_THINKING;
        limits.nStartTime = (int)start;
        mainThread.savedLine.nCount = 1;
        mainThread.bRootFailLow = 1;
        const uint32_t hard = (8000 + c.nPlanned) / 2;
        EXPECT_EQ(CheckClockAt(start + hard), 1);
        EXPECT_EQ(CheckClockAt(start + hard + 1), 0);
        mainThread.bRootFailLow = 0;
    }
}

struct TroubleCase {
    int nPrevious;
    int nCurrent;
    int nElapsedTargets;  // elapsed time in tenths of the target
    int bGoOn;
};

// Past the target the search goes on only while the root score has dropped.
const TroubleCase troubleCases[] = {
    {60, 20, 19, 1}, {60, 20, 21, 0},     // drop 40 to 20: up to twice the target
    {160, 120, 14, 1}, {160, 120, 16, 0}, // drop 40 to 120: one and a half
    {200, 170, 11, 0},                    // drop 30 at 170: stop
    {60, 60, 11, 0},                      // no drop
    {20, 15, 11, 0},                      // drop 5
    {300, 150, 39, 1},                    // drop 150 to 150: four times
    {NO_SCORE, NO_SCORE, 11, 0},          // nothing finished, a result exists
};

// Ticks wrap at 2^32: the elapsed time is the unsigned difference.
const uint32_t START_TICK = 0xFFFFF000;

TEST_F(Clock, TargetReachedGoesOnOnlyWhenInTrouble) {
    nEngineMode = ENGINE_THINKING;
    limits.nStartTime = (int)START_TICK;
    limits.nRemainingClock = 1000000;
    limits.nThinkTime = 10000;
    mainThread.savedLine.nCount = 1;
    for (const TroubleCase& c : troubleCases) {
        SCOPED_TRACE(testing::Message() << c.nPrevious << " to " << c.nCurrent << " at " << c.nElapsedTargets);
        mainThread.nLastIterationScore = c.nPrevious;
        mainThread.nIterationScore = c.nCurrent;
        mainThread.bRootFailLow = mainThread.bRootFailHigh = 0;
        EXPECT_EQ(CheckClockAt(START_TICK + (uint32_t)(c.nElapsedTargets * limits.nThinkTime / 10)), c.bGoOn);
    }
    // a root fail low holds on up to the hard limit, half the remaining clock
    mainThread.nIterationScore = mainThread.nLastIterationScore = 50;
    mainThread.bRootFailLow = 1;
    EXPECT_EQ(CheckClockAt(START_TICK + 400000), 1);
    EXPECT_EQ(CheckClockAt(START_TICK + 600000), 0);
    mainThread.bRootFailLow = 0;
    // pondering never stops on the clock
    nEngineMode = ENGINE_PONDERING;
    EXPECT_EQ(CheckClockAt(START_TICK + 600000), 1);
}

// Before any clock has come the engine thinks the default second, whatever
// the root's trouble; a clock of nothing, once sent, is a clock: the hard
// limit (half of it) stops the search at its first look.
TEST_F(Clock, WithoutAClockTheDefaultTimePerMove) {
    struct NoClockCase {
        const char* szName;
        int bClockSent;  // time 0 has come
        int bFailLow;
        uint32_t nElapsed;
        int bGoOn;
    };
    const NoClockCase cases[] = {
        {"no clock, early", 0, 0, 1, 1},
        {"no clock, just before the second", 0, 0, DEFAULT_THINK_TIME - 1, 1},
        {"no clock, the second is up", 0, 0, DEFAULT_THINK_TIME, 0},
        {"no clock, a fail low gets no more", 0, 1, DEFAULT_THINK_TIME, 0},
        {"time 0", 1, 0, 1, 0},
    };
    nEngineMode = ENGINE_THINKING;
    mainThread.savedLine.nCount = 1;
    for (const NoClockCase& c : cases) {
        SCOPED_TRACE(c.szName);
        ResetLimits();
        limits.nStartTime = (int)START_TICK;
        if (c.bClockSent) SetClock(0, 0);
        mainThread.bRootFailLow = c.bFailLow;
        EXPECT_EQ(CheckClockAt(START_TICK + c.nElapsed), c.bGoOn);
    }
}

// The line of a report 1230 ms after the search started, with 45678 nodes at depth 5.
std::string ThinkingLine(int score, int bound) {
    SearchReport report = {};
    report.nDepth = 5;
    report.nScore = score;
    report.nBound = bound;
    report.nSide = WHITE;
    report.nNodes = 45678;
    report.nElapsed = 1230;
    report.line = &mainThread.rootLine;
    char szText[REPORT_TEXT_SIZE];
    FormatThinkingLine(szText, report, score);
    return szText;
}

TEST_F(SearchTest, ThinkingLineText) {
    nEngineMode = ENGINE_THINKING;
    Position pos;
    ASSERT_EQ(LoadTestPosition(START_FEN, pos), 0);
    mainThread.rootLine.nCount = 0;
    for (const char* szMove : {"e2e4", "e7e5", "g1f3"}) {
        ASSERT_TRUE(FindMove(pos, szMove, mainThread.rootLine.moves[mainThread.rootLine.nCount]));
        MakeMove(mainThread.rootLine.moves[mainThread.rootLine.nCount++], pos);
    }
    EXPECT_EQ(ThinkingLine(34, BOUND_EXACT), " 5    34    123     45678 e2e4 e7e5 g1f3 (37 KNPS)\n");
    EXPECT_EQ(ThinkingLine(34, BOUND_LOWER), " 5    34    123     45678 e2e4! e7e5 g1f3 (37 KNPS)\n");
    // a mating line ends with the mating move
    EXPECT_EQ(ThinkingLine(32766, BOUND_EXACT), " 5 32766    123     45678 e2e4 (37 KNPS)\n");

    // the longest line fits in the text, cut after the last whole move
    mainThread.rootLine.nCount = MAX_PLY;
    for (int i = 3; i < MAX_PLY; i++) mainThread.rootLine.moves[i] = mainThread.rootLine.moves[i % 3];
    mainThread.rootLine.moves[5].nFlags |= MF_PROMOTION | QUEEN;
    std::string text = ThinkingLine(12, BOUND_UPPER);
    EXPECT_LT(text.size(), 512u);
    EXPECT_EQ(text.substr(text.size() - 10), "(37 KNPS)\n");
    EXPECT_NE(text.find("e2e4? e7e5"), std::string::npos);
    mainThread.rootLine.nCount = 0;
}

// With tablebases in use the search takes their mate distances below the
// root, so the root's score is the distance the tables give for the root.
TEST_F(SearchTest, TablebaseDistancesReachTheRoot) {
    std::snprintf(egtbFolder, sizeof egtbFolder, "%s", "/usr/share/gaviotatb/gtb4");
    nEgtbCompression = 4;
    InitTablebases();
    bEgtbFound = 1;  // as if five-man tables had answered at start-up
    for (const char* szFen : {"8/8/8/4k3/8/8/8/4K2Q w - - 0 1", "8/8/8/4k3/8/8/8/R3K3 w - - 0 1",
                              "8/8/8/3k4/8/8/8/4K2R b - - 0 1"}) {
        SCOPED_TRACE(szFen);
        Position pos;
        ASSERT_EQ(LoadTestPosition(szFen, pos), 0);
        const int expected = ProbeTablebases(pos, 0);
        ASSERT_NE(expected, 1) << "no answer from the tables";
        for (int depth : {2, 4}) EXPECT_EQ(SearchFen(szFen, depth), expected) << "depth " << depth;
    }
    CloseTablebases();
    egtbFolder[0] = 0;
}

TEST_F(SearchTest, BenchSignature) {
    std::ifstream file(VARDENO_SOURCE_DIR "/tests/bench_signature.txt");
    uint64_t expected = 0;
    ASSERT_TRUE(file >> expected);
    static uint64_t nodes;
    RunWithLargeStack([] { nodes = RunBench(BENCH_DEPTH, 0); });
    EXPECT_EQ(nodes, expected) << "a change of behaviour: update tests/bench_signature.txt and say Bench: "
                               << nodes << " in the commit message";
}

}  // namespace
