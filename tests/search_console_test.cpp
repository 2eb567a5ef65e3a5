// The engine program thinking and moving, driven through pipes as a front end would.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_positions.h"
#include "tests/thinking_lines.h"
#include "tests/xboard_session.h"

namespace {

using front_end::FrontEnd;
using front_end::ParseThinkingLine;
using front_end::ParseThinkingLines;
using front_end::ThinkingLine;

// The engine in a directory of its own, with no settings file and no book.
const front_end::FrontEndSetup NO_SETTINGS = {.bSettingsFile = false};

struct ThinkCase {
    const char* szFen;
    int nDepth;
};

const ThinkCase thinkCases[] = {
    {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 6},
    {"r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15", 5},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 8},
};

// After setboard, sd and go: thinking lines of every depth up to sd, the
// last one again as the move is played, an empty line and the move.
TEST(SearchConsole, ThinkingLinesThenTheMove) {
    for (const ThinkCase& c : thinkCases) {
        SCOPED_TRACE(c.szFen);
        FrontEnd engine(NO_SETTINGS);
        engine.Send(std::string("setboard ") + c.szFen + "\nsd " + std::to_string(c.nDepth) + "\ngo\n");
        std::vector<std::string> lines = engine.ReadThrough("move ");
        ASSERT_GE(lines.size(), 3u);
        const std::string moveLine = lines.back();
        ASSERT_EQ(moveLine.substr(0, 5), "move ");
        EXPECT_EQ(lines[lines.size() - 2], "");
        lines.resize(lines.size() - 2);

        const std::vector<ThinkingLine> thinking = ParseThinkingLines(lines);
        ASSERT_EQ(thinking.size(), lines.size());
        std::vector<int> seen(c.nDepth + 1, 0);
        for (size_t i = 0; i < thinking.size(); i++) {
            const ThinkingLine& t = thinking[i];
            SCOPED_TRACE(lines[i]);
            ASSERT_GE(t.nDepth, 1);
            ASSERT_LE(t.nDepth, c.nDepth);
            seen[t.nDepth]++;
            EXPECT_EQ(IllegalMoveIn(c.szFen, t.moves), "");
            if (t.nDepth == 1) {
                EXPECT_EQ(t.mark, 0);  // the first iteration has the full window
            }
            if (i > 0) {
                EXPECT_GE(t.nDepth, thinking[i - 1].nDepth);
                EXPECT_GE(t.nNodes, thinking[i - 1].nNodes);
                EXPECT_GE(t.nCentiseconds, thinking[i - 1].nCentiseconds);
            }
        }
        for (int depth = 1; depth <= c.nDepth; depth++) EXPECT_GT(seen[depth], 0) << "depth " << depth;

        // The line printed as the move is played repeats the last result.
        ASSERT_GE(thinking.size(), 2u);
        const ThinkingLine& played = thinking.back();
        const ThinkingLine& last = thinking[thinking.size() - 2];
        EXPECT_EQ(played.nDepth, c.nDepth);
        EXPECT_EQ(played.mark, 0);
        EXPECT_EQ(played.moves, last.moves);
        EXPECT_EQ(played.nScore, last.nScore);
        EXPECT_EQ(moveLine, "move " + played.moves[0]);

        std::string rest;
        EXPECT_EQ(engine.Quit("quit", &rest), 0);
        EXPECT_EQ(rest, "");
    }
}

TEST(SearchConsole, FixedTimeMoves) {
    const char* const szFen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    FrontEnd engine(NO_SETTINGS);
    engine.Send(std::string("st 1\nsetboard ") + szFen + "\ngo\n");
    std::vector<std::string> lines = engine.ReadThrough("move ");
    ASSERT_GE(lines.size(), 3u);
    ASSERT_EQ(lines.back().substr(0, 5), "move ");
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(IllegalMoveIn(szFen, {lines.back().substr(5)}), "");
    ThinkingLine t;
    EXPECT_TRUE(ParseThinkingLine(lines[0], t));
    std::string rest;
    EXPECT_EQ(engine.Quit("quit", &rest), 0);
}

// gnome-chess sends no clock at all: xboard, random, hard, force, the moves
// and go. The engine then thinks its default second per move, not just up to
// its first look at the clock (the poll after 8192 nodes), as it did when the
// clock it had never been given counted as empty. (A small table: a large one
// costs the first second much of its speed while its pages are first touched.)
TEST(SearchConsole, WithoutAClockTheDefaultTimePerMove) {
    const unsigned long long FIRST_POLL = 8192;
    FrontEnd engine({.bLog = false, .settings = "hashsize=1\n"});
    engine.Send("random\nhard\nforce\ne2e4\ngo\n");
    std::vector<std::string> lines = engine.ReadThrough("move ");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(IllegalMoveIn(START_FEN, {"e2e4", lines.back().substr(5)}), "");
    // the line repeated as the move is played counts every node of the search
    ThinkingLine played;
    ASSERT_TRUE(ParseThinkingLine(lines[lines.size() - 3], played)) << lines[lines.size() - 3];
    EXPECT_GT(played.nNodes, 4 * FIRST_POLL) << lines[lines.size() - 3];
    EXPECT_EQ(engine.Quit(), 0);
}

struct ResultCase {
    const char* szName;
    const char* szFen;
    const char* szMove;    // the engine's move, or null when it has none
    const char* szResult;  // the line that follows
};

const ResultCase resultCases[] = {
    {"White mates", "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8", "1-0 {Checkmate}"},
    {"Black mates", "3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", "d8d1", "0-1 {Checkmate}"},
    {"mated", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", nullptr, "I lost"},
    {"mated with Black", "R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", nullptr, "I lost"},
    {"stalemated", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", nullptr, "1/2-1/2 {Stalemate}"},
};

TEST(SearchConsole, ResultsAtTheRoot) {
    for (const ResultCase& c : resultCases) {
        SCOPED_TRACE(c.szName);
        FrontEnd engine(NO_SETTINGS);
        engine.Send(std::string("setboard ") + c.szFen + "\nsd 4\ngo\n");
        if (c.szMove) {
            std::vector<std::string> lines = engine.ReadThrough("move ");
            EXPECT_EQ(lines.back(), std::string("move ") + c.szMove);
            // a mating line ends with the mating move
            for (size_t i = 0; i + 2 < lines.size(); i++) {
                ThinkingLine t;
                if (ParseThinkingLine(lines[i], t) && t.nScore == 32766) {
                    EXPECT_EQ(t.moves, std::vector<std::string>{c.szMove});
                }
            }
        }
        EXPECT_EQ(engine.ReadLine(), c.szResult);
        std::string rest;
        EXPECT_EQ(engine.Quit("quit", &rest), 0);
        EXPECT_EQ(rest, "");
    }
}

// A level from the settings file plays xboard's game moves: it strays from
// the best move but never from a mate, and does not ponder; analysis is the
// engine's own.
TEST(SearchConsole, LevelFromTheSettingsFile) {
    front_end::FrontEndSetup setup;
    setup.settings = "limitstrength=1\nelo=800\n";
    FrontEnd engine(setup);
    engine.Send("hard\nnopost\nsetboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\nst 1\ngo\n");
    EXPECT_EQ(engine.ReadThrough("move ").back(), "move a1a8");
    EXPECT_EQ(engine.ReadLine(), "1-0 {Checkmate}");

    const char* const szFen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    engine.Send(std::string("new\nhard\npost\nsetboard ") + szFen + "\nst 1\ngo\n");
    const std::vector<std::string> lines = engine.ReadThrough("move ");
    EXPECT_EQ(IllegalMoveIn(szFen, {lines.back().substr(5)}), "");
    // no pondering: nothing is thought before the pong
    engine.Send("ping 7\n");
    EXPECT_EQ(engine.ReadThrough("pong 7"), std::vector<std::string>{"pong 7"});

    engine.Send(std::string("force\nsetboard ") + szFen + "\nanalyze\n");
    const std::vector<std::string> analysis = engine.ReadThrough([](const std::string& line) {
        ThinkingLine t;
        return ParseThinkingLine(line, t) && t.nDepth >= 5;
    });
    EXPECT_FALSE(analysis.back().empty());
    engine.Send("exit\n");
    EXPECT_EQ(engine.Quit(), 0);
}

}  // namespace
