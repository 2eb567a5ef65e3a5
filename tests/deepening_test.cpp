// What a search hands up when it ends: the answer both front ends play,
// send and print from.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/makemove.h"
#include "board/movegen.h"
#include "search/deepening.h"
#include "search/level.h"
#include "search/search.h"
#include "tests/search_fixture.h"
#include "tests/test_positions.h"

namespace {

const char* const MIDDLE_GAME = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// The first moves of the lines the search showed, in order.
std::vector<std::string> shownMoves;

void KeepFirstMove(const SearchReport& report) {
    if (report.line->nCount > 0) shownMoves.push_back(MoveText(report.line->moves[0]));
}

// The command a test sends at the search's poll number nCommandAt.
int nCommand, nCommandAt, nPolls;

void SendCommandAtPoll() {
    if (++nPolls == nCommandAt) nEngineCommand = nCommand;
}

class AnswerTest : public QuietSearchTest {
  protected:
    void SetUp() override {
        QuietSearchTest::SetUp();
        shownMoves.clear();
        nPolls = 0;
        nCommandAt = 0;
        nMultiPv = 1;
        rootMoves.nCount = 0;
    }
    void TearDown() override {
        nMultiPv = 1;
        bLimitStrength = 0;
        nLevelElo = FULL_STRENGTH_ELO;
        nLevelSeed = 0;
        BeginLevelSearch(false);
        QuietSearchTest::TearDown();
    }

    // The move is legal in the game position.
    static bool IsLegal(const Move& move) {
        Move found;
        return FindMove(game.position, MoveText(move).c_str(), found) && found.nFlags == move.nFlags;
    }

    // The answer's lines: each report points at a line of the answer, whose
    // moves are legal one after the other.
    static void ExpectLinesOfTheAnswer(const SearchAnswer& answer) {
        EXPECT_EQ(answer.report.line, &answer.line);
        for (int k = 0; k < answer.nReports; k++) {
            SCOPED_TRACE(testing::Message() << "report " << k);
            const PvLine& line = *answer.reports[k].line;
            EXPECT_TRUE(&line == &answer.line || &line == &answer.lines[k]);
            ASSERT_GT(line.nCount, 0);
            Position pos = game.position;
            for (int i = 0; i < line.nCount; i++) {
                Move move;
                ASSERT_TRUE(FindMove(pos, MoveText(line.moves[i]).c_str(), move)) << i;
                MakeMove(move, pos);
            }
        }
    }
};

// The answer of every way a search ends: the move (or none), the reply to
// expect, the line shown, and why it ended.
TEST_F(AnswerTest, OneRecordForEveryEnd) {
    struct EndCase {
        const char* szName;
        const char* szFen;
        int nDepth;
        int bAllDepths;
        int nPollMask;
        int nCommand;     // sent at the first poll, COMMAND_NONE for none
        int nEnd;
        int bMove;
        int bLine;        // a line to show
        int bStopped;
        int bAborted;
    };
    const EndCase cases[] = {
        {"a completed search", MIDDLE_GAME, 5, 1, -1, COMMAND_NONE, END_DEPTH, 1, 1, 0, 0},
        {"a single legal move", "7k/8/8/8/8/8/6q1/7K w - - 0 1", 6, 0, -1, COMMAND_NONE, END_ONE_MOVE, 1, 1, 0, 0},
        {"stopped before its first root move", MIDDLE_GAME, 5, 1, 0, COMMAND_STOP, END_COMMAND, 1, 0, 1, 0},
        {"aborted before its first root move", MIDDLE_GAME, 5, 1, 0, COMMAND_ABORT, END_COMMAND, 0, 0, 0, 1},
        {"aborted in the middle", MIDDLE_GAME, 8, 1, 4095, COMMAND_ABORT, END_COMMAND, 0, 0, 0, 1},
        {"mated at the root", "k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", 4, 0, -1, COMMAND_NONE, END_NO_MOVE, 0, 0, 0, 0},
        {"stalemated at the root", "k7/8/1QK5/8/8/8/8/8 b - - 0 1", 4, 0, -1, COMMAND_NONE, END_NO_MOVE, 0, 0, 0, 0},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.szName);
        StartGame(c.szFen);
        limits.nMaxDepth = c.nDepth;
        limits.nPollMask = c.nPollMask;
        nPolls = 0;
        nCommand = c.nCommand;
        nCommandAt = c.nCommand == COMMAND_NONE ? 0 : 1;
        inputHook = SendCommandAtPoll;
        const SearchAnswer& answer = Think(game, c.bAllDepths);
        inputHook = nullptr;

        EXPECT_EQ(&answer, &searchAnswer);
        EXPECT_EQ(answer.nEnd, c.nEnd);
        EXPECT_EQ(answer.nRootMoves, CountMoves(game.position));
        EXPECT_EQ(answer.bMove, c.bMove);
        EXPECT_EQ(answer.line.nCount > 0, c.bLine);
        EXPECT_EQ(answer.bStopped, c.bStopped);
        EXPECT_EQ(answer.bAborted, c.bAborted);
        if (answer.bMove) {
            EXPECT_TRUE(IsLegal(answer.move)) << MoveText(answer.move);
        }
        if (c.bLine) {
            // the move is the line's, shown with the score it is played with
            EXPECT_EQ(MoveText(answer.move), MoveText(answer.line.moves[0]));
            EXPECT_EQ(answer.line.nCount, mainThread.rootLine.nCount);
            EXPECT_EQ(answer.nScore, mainThread.nLastIterationScore);
            EXPECT_EQ(answer.report.nScore, answer.nScore);
            EXPECT_EQ(answer.report.nBound, BOUND_EXACT);
            EXPECT_EQ(answer.report.nDepth, mainThread.nIterationDepth);
            EXPECT_EQ(answer.report.nSelDepth, mainThread.nSelDepth);
            ASSERT_EQ(answer.nReports, 1);
            EXPECT_EQ(answer.reports[0].nLine, 0);
            ExpectLinesOfTheAnswer(answer);
            EXPECT_EQ(answer.bPonderMove, answer.line.nCount >= 2);
        } else {
            // nothing to show, nothing to expect
            EXPECT_EQ(answer.nReports, 0);
            EXPECT_FALSE(answer.bPonderMove);
        }
        if (answer.bMove && !c.bLine) {
            EXPECT_EQ(answer.nScore, 0);
        }
        if (c.nEnd == END_DEPTH) {
            EXPECT_EQ(answer.report.nDepth, c.nDepth);
        }
        nEngineCommand = COMMAND_NONE;
    }
}

// A stop wherever it comes keeps what the search has shown last: the move
// of the last line reported, the line of the last complete iteration or of
// the part of one searched. An abort at the same place gives no move.
TEST_F(AnswerTest, StopKeepsTheLastMoveShownAbortGivesNone) {
    for (int command : {COMMAND_STOP, COMMAND_ABORT}) {
        for (int at : {1, 3, 12, 40, 150}) {
            SCOPED_TRACE(testing::Message() << (command == COMMAND_STOP ? "stop" : "abort") << " at poll " << at);
            StartGame(MIDDLE_GAME);
            shownMoves.clear();
            reportHook = KeepFirstMove;
            limits.nMaxDepth = 30;
            limits.nPollMask = 1023;
            nPolls = 0;
            nCommand = command;
            nCommandAt = at;
            inputHook = SendCommandAtPoll;
            const SearchAnswer& answer = Think(game, 1);
            inputHook = nullptr;
            reportHook = nullptr;

            ASSERT_GE(nPolls, at) << "the search ended before the command";
            EXPECT_EQ(answer.nEnd, END_COMMAND);
            if (command == COMMAND_ABORT) {
                EXPECT_TRUE(answer.bAborted);
                EXPECT_FALSE(answer.bMove);
                EXPECT_FALSE(answer.bPonderMove);
                EXPECT_EQ(answer.line.nCount, 0);
                EXPECT_EQ(answer.nReports, 0);
            } else {
                EXPECT_TRUE(answer.bStopped);
                EXPECT_FALSE(answer.bAborted);
                ASSERT_TRUE(answer.bMove);
                EXPECT_TRUE(IsLegal(answer.move)) << MoveText(answer.move);
                if (shownMoves.empty()) {
                    EXPECT_EQ(answer.line.nCount, 0);
                } else {
                    EXPECT_EQ(MoveText(answer.move), shownMoves.back());
                    EXPECT_EQ(answer.nReports, 1);
                }
            }
            nEngineCommand = COMMAND_NONE;
        }
    }
}

// The reply to expect: the second move of the move's line, or of the saved
// line when the line holds the move alone and the saved one begins with it.
TEST_F(AnswerTest, ThePonderMoveFromEitherLine) {
    struct PonderCase {
        const char* szName;
        std::vector<const char*> rootLine;
        std::vector<const char*> savedLine;
        const char* szPonder;  // null: none
    };
    const PonderCase cases[] = {
        {"the line's second move", {"e2e4", "e7e5", "g1f3"}, {"e2e4", "c7c5"}, "e7e5"},
        {"the saved line's, for a line of one move", {"e2e4"}, {"e2e4", "c7c5", "g1f3"}, "c7c5"},
        {"none: the saved line holds one move too", {"e2e4"}, {"e2e4"}, nullptr},
        {"none: the saved line begins elsewhere", {"e2e4"}, {"d2d4", "d7d5"}, nullptr},
        {"none: no line at all", {}, {}, nullptr},
    };
    for (const PonderCase& c : cases) {
        SCOPED_TRACE(c.szName);
        StartGame(START_FEN);
        auto Fill = [](PvLine& line, const std::vector<const char*>& moves) {
            Position pos = game.position;
            line.nCount = 0;
            for (const char* szMove : moves) {
                ASSERT_TRUE(FindMove(pos, szMove, line.moves[line.nCount])) << szMove;
                MakeMove(line.moves[line.nCount++], pos);
            }
        };
        Fill(mainThread.rootLine, c.rootLine);
        Fill(mainThread.savedLine, c.savedLine);
        mainThread.nLastIterationScore = 20;
        const SearchAnswer& answer = MakeAnswer({20, CountMoves(game.position), END_DEPTH});
        EXPECT_TRUE(answer.bMove);
        if (!c.rootLine.empty()) {
            EXPECT_EQ(MoveText(answer.move), c.rootLine[0]);
        }
        EXPECT_EQ(answer.bPonderMove, c.szPonder != nullptr);
        if (c.szPonder) {
            EXPECT_EQ(MoveText(answer.ponderMove), c.szPonder);
        }
    }
}

// A level weighs several lines and plays one by chance: the answer is the
// line chosen, its move, its score and its reply, and UCI's final lines
// show it first. Some seeds stray from the best line.
TEST_F(AnswerTest, TheLevelsChoiceIsTheAnswer) {
    bLimitStrength = 1;
    nLevelElo = MIN_LEVEL_ELO;
    const LevelPlan plan = PlanForLevel(nLevelElo);
    ASSERT_GT(plan.nLines, 1);
    int strayed = 0;
    for (uint32_t seed = 1; seed <= 12; seed++) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        StartGame(START_FEN);
        nLevelSeed = seed;
        SeedLevel();
        BeginLevelSearch(true);
        // no pause after the choice: no time to take
        limits.bFixedTime = 1;
        limits.nThinkTime = 0;
        limits.nMaxDepth = 12;
        const SearchAnswer& answer = Think(game, 0);

        ASSERT_TRUE(answer.bMove);
        ASSERT_EQ(answer.nReports, plan.nLines);
        ExpectLinesOfTheAnswer(answer);
        int best = answer.reports[0].nScore;
        for (int k = 0; k < answer.nReports; k++) {
            EXPECT_EQ(answer.reports[k].nLine, k + 1);
            if (answer.reports[k].nScore > best) best = answer.reports[k].nScore;
        }
        EXPECT_EQ(MoveText(answer.move), MoveText(answer.line.moves[0]));
        EXPECT_EQ(MoveText(answer.reports[0].line->moves[0]), MoveText(answer.move));
        EXPECT_EQ(answer.reports[0].nScore, answer.nScore);
        EXPECT_EQ(answer.report.nScore, answer.nScore);
        if (answer.line.nCount >= 2) {
            ASSERT_TRUE(answer.bPonderMove);
            EXPECT_EQ(MoveText(answer.ponderMove), MoveText(answer.line.moves[1]));
        }
        if (answer.nScore < best) strayed++;
    }
    EXPECT_GT(strayed, 0);
}

}  // namespace
