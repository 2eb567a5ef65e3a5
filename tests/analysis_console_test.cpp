// What a GUI's analysis and engine dialog ask of the program: ping, exclude
// and include, the option features, several lines, in xboard mode and
// under UCI, driven through pipes.
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_positions.h"
#include "tests/thinking_lines.h"
#include "tests/xboard_session.h"

namespace {

using front_end::FrontEnd;
using front_end::ThinkingLine;

const front_end::FrontEndSetup NO_SETTINGS = {.bSettingsFile = false};

// Black's knight takes White's queen; every other move loses it back.
const char* const FREE_QUEEN = "4k3/8/8/3Q4/8/4n3/8/4K3 b - - 0 1";
const char* const MIDDLE_GAME = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";

bool StartsWith(const std::string& line, const std::string& start) { return line.rfind(start, 0) == 0; }

// The thinking lines among the lines.
std::vector<ThinkingLine> Thoughts(const std::vector<std::string>& lines) {
    std::vector<ThinkingLine> thoughts;
    for (const std::string& line : lines) {
        ThinkingLine t;
        if (front_end::IsThinkingLine(line, &t)) thoughts.push_back(t);
    }
    return thoughts;
}

// Lines through the first thinking line of at least the depth.
std::vector<std::string> ReadToDepth(FrontEnd& engine, int depth) {
    return engine.ReadThrough([depth](const std::string& line) {
        ThinkingLine t;
        return front_end::IsThinkingLine(line, &t) && t.nDepth >= depth;
    });
}

// Sends the commands with a ping behind them; the lines through its pong.
std::vector<std::string> SendAndSync(FrontEnd& engine, const std::string& commands, int number) {
    const std::string pong = "pong " + std::to_string(number);
    engine.Send(commands + "ping " + std::to_string(number) + "\n");
    return engine.ReadThrough([&pong](const std::string& line) { return line == pong; });
}

// pong comes at once when the engine is idle, analyses or ponders, and only
// after its move while it thinks on that move. The pings during analysis and
// pondering are answered before anything else is sent, which no search of
// that kind would end by itself.
TEST(AnalysisConsole, PingIsAnsweredInTurn) {
    FrontEnd engine(NO_SETTINGS);
    SendAndSync(engine, "new\nforce\n", 1);

    engine.Send(std::string("setboard ") + MIDDLE_GAME + "\nsd 5\ngo\nping 2\n");
    std::vector<std::string> lines = engine.ReadThrough("pong 2");
    bool moved = false;
    for (const std::string& line : lines) moved = moved || StartsWith(line, "move ");
    EXPECT_TRUE(moved) << "pong before the move";

    engine.Send("force\nsd 64\npost\nanalyze\n");
    ReadToDepth(engine, 2);
    SendAndSync(engine, "", 3);
    SendAndSync(engine, "exit\n", 4);

    // pondering on the expected reply after our move
    engine.Send(std::string("hard\nsetboard ") + MIDDLE_GAME + "\nsd 4\ngo\n");
    engine.ReadThrough([](const std::string& line) { return StartsWith(line, "move "); });
    SendAndSync(engine, "", 5);
    EXPECT_EQ(engine.Quit(), 0);
}

// A GUI's analyser (pychess's) clears the board before it sends the real one,
// after every move: exit, setboard with no pieces at all, setboard, analyze.
// The cleared board is taken in silence, and the analysis is the real board's.
TEST(AnalysisConsole, ClearedBoardBeforeTheRealOne) {
    FrontEnd engine(NO_SETTINGS);
    engine.Send(std::string("post\nsetboard ") + MIDDLE_GAME + "\nanalyze\n");
    ReadToDepth(engine, 2);
    struct BoardCase {
        const char* szFen;
        const char* szBest;  // the first move of the analysis at depth 2
    };
    const BoardCase boards[] = {{FREE_QUEEN, "e3d5"}, {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8"}};
    int ping = 1;
    for (const BoardCase& c : boards) {
        SCOPED_TRACE(c.szFen);
        for (const std::string& line : SendAndSync(engine, "exit\n", ping++))
            EXPECT_FALSE(StartsWith(line, "tellusererror") || StartsWith(line, "Error") || StartsWith(line, "# ")) << line;
        engine.Send("setboard 8/8/8/8/8/8/8/8 w - - 0 1\nsetboard " + std::string(c.szFen) + "\nanalyze\n");
        const std::vector<std::string> lines = ReadToDepth(engine, 2);
        for (const std::string& line : lines)
            EXPECT_FALSE(StartsWith(line, "tellusererror") || StartsWith(line, "Error") || StartsWith(line, "# ")) << line;
        const std::vector<ThinkingLine> thoughts = Thoughts(lines);
        ASSERT_FALSE(thoughts.empty());
        EXPECT_EQ(thoughts.front().nDepth, 1);
        ASSERT_FALSE(thoughts.back().moves.empty());
        EXPECT_EQ(thoughts.back().moves.front(), c.szBest);
    }
    SendAndSync(engine, "exit\n", ping);
    EXPECT_EQ(engine.Quit(), 0);
}

// Every pong comes in the order of its ping, however the search that thinks
// on the engine's move ends or changes: its move played (and a pondering
// search after it), the search going on as an analysis, stopped without a
// move, or the program ending. A pong held for a move that never comes is
// answered as soon as that is known.
TEST(AnalysisConsole, PongsComeInTheOrderOfTheirPings) {
    enum After { PING_9, PROGRAM_ENDS, INPUT_ENDS };  // what follows the commands
    struct PongCase {
        const char* szName;
        std::string commands;               // while the engine thinks
        std::vector<std::string> expected;  // the pong and move lines; "move *" is any move
        After after;
    };
    const PongCase cases[] = {
        {"analyze", "ping 1\nanalyze\nping 2\n", {"pong 1", "pong 2", "pong 9"}, PING_9},
        {"analyze alone", "ping 1\nanalyze\n", {"pong 1", "pong 9"}, PING_9},
        {"analyze, then exit", "ping 1\nanalyze\nexit\nping 2\n", {"pong 1", "pong 2", "pong 9"}, PING_9},
        {"move now, then pondering", "ping 1\n?\nping 2\n", {"move *", "pong 1", "pong 2", "pong 9"}, PING_9},
        {"undo", "ping 1\nundo\nping 2\n", {"move *", "pong 1", "pong 2", "pong 9"}, PING_9},
        {"force", "ping 1\nforce\nping 2\n", {"pong 1", "pong 2", "pong 9"}, PING_9},
        {"result", "ping 1\nresult 1-0\nping 2\n", {"pong 1", "pong 2", "pong 9"}, PING_9},
        {"new", "ping 1\nping 2\nnew\nping 3\n", {"pong 1", "pong 2", "pong 3", "pong 9"}, PING_9},
        {"setboard", std::string("ping 1\nsetboard ") + FREE_QUEEN + "\nping 2\n", {"pong 1", "pong 2", "pong 9"},
         PING_9},
        {"quit", "ping 1\nping 2\nquit\n", {"pong 1", "pong 2"}, PROGRAM_ENDS},
        {"exit outside analysis", "ping 1\nexit\n", {"pong 1"}, PROGRAM_ENDS},
        {"end of input", "ping 1\n", {"pong 1"}, INPUT_ENDS},
    };
    for (const PongCase& c : cases) {
        SCOPED_TRACE(c.szName);
        FrontEnd engine(NO_SETTINGS);
        // the engine thinks on its move, a queen up for the taking, and ponders after it
        front_end::EnterMode(engine, front_end::THINKING);
        engine.Send(c.commands);
        std::vector<std::string> lines;
        if (c.after == PING_9) {
            engine.Send("ping 9\n");
            lines = engine.ReadThrough("pong 9");
        } else {
            if (c.after == INPUT_ENDS) front_end::CloseInput(engine.run);
            std::istringstream rest(engine.ReadRest());
            for (std::string line; std::getline(rest, line);) lines.push_back(line);
        }
        std::vector<std::string> seen;
        for (const std::string& line : lines)
            if (StartsWith(line, "pong ") || StartsWith(line, "move ")) seen.push_back(line);
        bool same = seen.size() == c.expected.size();
        for (size_t i = 0; same && i < seen.size(); i++)
            same = c.expected[i] == "move *" ? StartsWith(seen[i], "move ") : seen[i] == c.expected[i];
        std::string shown;
        for (const std::string& line : seen) shown += "\n  " + line;
        EXPECT_TRUE(same) << "the front end saw:" << shown;
        EXPECT_EQ(c.after == PING_9 ? engine.Quit() : engine.End(), 0);
    }
}

// exclude and include hold for the book too: a book move they leave out is
// not played, and the engine searches the moves allowed. After 1.e4 the book
// answers c7c5 or e7e5.
TEST(AnalysisConsole, BookKeepsToTheMovesAllowed) {
    struct BookCase {
        const char* szSet;
        bool bBook;                       // the book answers
        std::set<std::string> oneOf;      // the move is one of these; empty: any
        std::set<std::string> noneOf;     // ... and none of these
    };
    const BookCase cases[] = {
        {"", true, {}, {}},
        {"exclude all\n", true, {}, {}},  // no move left: every move counts
        {"exclude all\ninclude a7a6\n", false, {"a7a6"}, {}},
        {"exclude all\ninclude a7a6\ninclude h7h6\n", false, {"a7a6", "h7h6"}, {}},
        {"exclude c7c5\nexclude e7e5\n", false, {}, {"c7c5", "e7e5"}},
    };
    const char* const AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    front_end::FrontEndSetup withBook = NO_SETTINGS;
    withBook.bSettingsFile = true;
    withBook.bBook = true;
    FrontEnd engine(withBook);
    int ping = 1;
    for (const BookCase& c : cases) {
        SCOPED_TRACE(c.szSet);
        SendAndSync(engine, std::string("new\nforce\ne2e4\npost\nsd 4\n") + c.szSet, ping++);
        engine.Send("go\n");
        const std::vector<std::string> lines =
            engine.ReadThrough([](const std::string& line) { return StartsWith(line, "move "); });
        const std::string move = lines.back().substr(5);
        EXPECT_EQ(IllegalMoveIn(AFTER_E4, {move}), "");
        EXPECT_EQ(Thoughts(lines).empty(), c.bBook) << move;
        if (!c.oneOf.empty()) {
            EXPECT_EQ(c.oneOf.count(move), 1u) << move;
        }
        EXPECT_EQ(c.noneOf.count(move), 0u) << move;
    }
    EXPECT_EQ(engine.Quit(), 0);
}

// At a ponder hit the book answers only with a move the set for the position
// allows. The engine plays White's first move by its search (the book off),
// ponders on the reply, and the book comes on again while it ponders.
TEST(AnalysisConsole, BookAtAPonderHitKeepsToTheMovesAllowed) {
    front_end::FrontEndSetup withBook;
    withBook.bBook = true;
    for (const char* szSet : {"", "exclude all\ninclude a2a3\n"}) {
        SCOPED_TRACE(szSet);
        FrontEnd engine(withBook);
        engine.Send("new\nhard\npost\nsd 4\noption Book=0\ngo\n");
        const std::vector<ThinkingLine> pondered = Thoughts(engine.ReadThrough(front_end::MAX_DEPTH));
        ASSERT_FALSE(pondered.empty());
        const std::string reply = pondered.back().ponder;
        ASSERT_FALSE(reply.empty());
        engine.Send("option Book=1\n" + std::string(szSet) + reply + "\n");
        const std::string move = engine.ReadThrough([](const std::string& line) { return StartsWith(line, "move "); })
                                     .back()
                                     .substr(5);
        SendAndSync(engine, "", 1);
        const std::string log = engine.Log();
        const size_t hit = log.find("Ponder hit!");
        ASSERT_NE(hit, std::string::npos);
        if (!*szSet) {
            // the book has an answer here
            EXPECT_NE(log.find("< book move " + move + "\n", hit), std::string::npos) << move;
        } else {
            EXPECT_EQ(move, "a2a3");
        }
        EXPECT_EQ(engine.Quit(), 0);
    }
}

// exclude and include in analysis restart it on the moves left; the next
// search of a game move keeps to them too; a move of another position, or
// no move at all, changes nothing.
TEST(AnalysisConsole, ExcludeAndInclude) {
    FrontEnd engine(NO_SETTINGS);
    engine.Send(std::string("force\nsetboard ") + FREE_QUEEN + "\npost\nanalyze\n");
    ASSERT_EQ(Thoughts(ReadToDepth(engine, 4)).back().first, "e3d5");

    struct StepCase {
        const char* szCommands;
        std::set<std::string> firstMoves;  // the first moves allowed; empty: any but e3d5
        bool bCapture;                     // e3d5 is back
    };
    const StepCase steps[] = {
        {"exclude e3d5\n", {}, false},
        {"exclude e2e4\nexclude xyz\n", {}, false},  // no moves here: the set stays
        {"include all\n", {}, true},
        {"exclude all\ninclude e8e7\ninclude e8f8\n", {"e8e7", "e8f8"}, false},
        {"include e3d5\n", {}, true},
    };
    int ping = 1;
    for (const StepCase& step : steps) {
        SCOPED_TRACE(step.szCommands);
        SendAndSync(engine, step.szCommands, ping++);
        const std::vector<ThinkingLine> thoughts = Thoughts(ReadToDepth(engine, 4));
        ASSERT_FALSE(thoughts.empty());
        for (const ThinkingLine& t : thoughts) {
            if (!step.firstMoves.empty()) {
                EXPECT_EQ(step.firstMoves.count(t.first), 1u) << t.first;
            }
            if (!step.bCapture) {
                EXPECT_NE(t.first, "e3d5");
            }
        }
        if (step.bCapture) {
            EXPECT_EQ(thoughts.back().first, "e3d5");
        }
    }

    // Exclusions for the engine's own move: it plays another.
    SendAndSync(engine, std::string("exit\nforce\nsetboard ") + FREE_QUEEN + "\nexclude e3d5\nsd 4\n", ping++);
    engine.Send("go\n");
    const std::vector<std::string> lines = engine.ReadThrough([](const std::string& line) { return StartsWith(line, "move "); });
    EXPECT_NE(lines.back(), "move e3d5");
    EXPECT_EQ(IllegalMoveIn(FREE_QUEEN, {lines.back().substr(5)}), "");
    EXPECT_EQ(engine.Quit(), 0);
}

// option NAME=VALUE for what the features announce: several lines in
// analysis, each depth with its lines best first (White's view), the
// mover's view of the score, mate scores as 100000 + moves, the book; an
// unknown name is an error.
TEST(AnalysisConsole, OptionsFromTheEngineDialog) {
    FrontEnd engine(NO_SETTINGS);
    SendAndSync(engine, "force\noption MultiPV=3\npost\n", 1);
    engine.Send(std::string("setboard ") + MIDDLE_GAME + "\nanalyze\n");
    std::vector<ThinkingLine> thoughts = Thoughts(ReadToDepth(engine, 5));
    // the lines of the depths that are complete
    std::vector<std::vector<ThinkingLine>> byDepth(6);
    for (const ThinkingLine& t : thoughts)
        if (t.nDepth <= 5) byDepth[t.nDepth].push_back(t);
    for (int depth = 1; depth < 5; depth++) {
        SCOPED_TRACE(depth);
        ASSERT_EQ(byDepth[depth].size(), 3u);
        std::set<std::string> first;
        for (size_t i = 0; i < 3; i++) {
            first.insert(byDepth[depth][i].first);
            if (i > 0) {
                EXPECT_LE(byDepth[depth][i].nScore, byDepth[depth][i - 1].nScore);
            }
            EXPECT_EQ(IllegalMoveIn(MIDDLE_GAME, byDepth[depth][i].moves), "");
        }
        EXPECT_EQ(first.size(), 3u);
    }
    // A GUI's "fewer" button during analysis: it starts again with two lines.
    // Only the new analysis writes after the pong, and its seventh depth comes
    // long after its first look at the input.
    SendAndSync(engine, "option MultiPV=2\n", 2);
    int seventh = 0;
    for (const ThinkingLine& t : Thoughts(ReadToDepth(engine, 8))) seventh += t.nDepth == 7;
    EXPECT_EQ(seventh, 2);
    SendAndSync(engine, "exit\n", 2);

    // Black to move and a queen up: White's view is negative, Black's positive.
    const std::string blackAhead = "4k3/8/8/3q4/8/8/8/4K3 b - - 0 1";
    for (int mover : {0, 1}) {
        SCOPED_TRACE(mover);
        SendAndSync(engine,
                    "option MultiPV=1\noption Side_To_Move_Scores=" + std::to_string(mover) +
                        "\nsetboard " + blackAhead + "\nanalyze\n",
                    3);
        const int score = Thoughts(ReadToDepth(engine, 3)).back().nScore;
        EXPECT_EQ(score > 0, mover == 1) << score;
        SendAndSync(engine, "exit\n", 4);
    }

    // Mate in one: the engine's own mate score by default, 100000 + 1 with the option.
    const std::string mateInOne = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";
    for (int protocolMates : {0, 1}) {
        SCOPED_TRACE(protocolMates);
        SendAndSync(engine, "option Mates_As_100000_Plus_Moves=" + std::to_string(protocolMates) +
                                "\nsetboard " + mateInOne + "\nsd 3\n", 5);
        engine.Send("go\n");
        const std::vector<ThinkingLine> mate =
            Thoughts(engine.ReadThrough([](const std::string& line) { return StartsWith(line, "move "); }));
        ASSERT_FALSE(mate.empty());
        EXPECT_EQ(mate.back().nScore, protocolMates ? 100001 : 32766);
        SendAndSync(engine, "force\n", 6);
    }

    SendAndSync(engine, "option Threads=2\noption Hash=16\noption Clear_Hash\noption EGTB_Compression=4\n", 7);
    EXPECT_EQ(SendAndSync(engine, "option No Such Thing=1\n", 8).front(), "Error (unknown option): No Such Thing");
    EXPECT_EQ(engine.Quit(), 0);
}

// The Book option: on, the start position's first move comes from the book
// without a thinking line; off, the engine thinks.
TEST(AnalysisConsole, BookOption) {
    front_end::FrontEndSetup withBook = NO_SETTINGS;
    withBook.bSettingsFile = true;
    withBook.bBook = true;
    FrontEnd engine(withBook);
    for (int book : {1, 0}) {
        SCOPED_TRACE(book);
        SendAndSync(engine, "new\npost\nsd 3\noption Book=" + std::to_string(book) + "\n", book + 1);
        engine.Send("go\n");
        const std::vector<std::string> lines =
            engine.ReadThrough([](const std::string& line) { return StartsWith(line, "move "); });
        EXPECT_EQ(Thoughts(lines).empty(), book == 1);
    }
    EXPECT_EQ(engine.Quit(), 0);
}

// egtpath: the Syzygy tables found are told as a comment, an analysis of a
// root in them shows their outcome and the one move that keeps it; an unknown
// kind of tables is refused. The settings file's path works the same way.
TEST(AnalysisConsole, SyzygyTablesThroughEgtpath) {
    const std::string tables = VARDENO_SOURCE_DIR "/../shared/syzygy";
    if (!std::filesystem::is_directory(tables)) GTEST_SKIP() << "no Syzygy tables at " << tables;
    // Only Kg8 holds the draw; the tables say 0.
    const std::string onlyDraw = "7k/4R3/1b2K3/8/8/8/8/8 b - - 0 1";
    FrontEnd engine(NO_SETTINGS);
    std::vector<std::string> lines = SendAndSync(engine, "force\npost\negtpath syzygy " + tables + "\n", 1);
    EXPECT_EQ(lines.front(), "# found 35 Syzygy tables, up to 4 men");
    EXPECT_EQ(SendAndSync(engine, "egtpath nalimov /tb\n", 2).front(), "Error (unknown tablebase kind): nalimov");
    EXPECT_EQ(SendAndSync(engine, "egtpath gaviota /usr/share/gaviotatb/gtb4\n", 3).size(), 1u);
    engine.Send("setboard " + onlyDraw + "\nanalyze\n");
    std::vector<ThinkingLine> thoughts = Thoughts(ReadToDepth(engine, 6));
    ASSERT_FALSE(thoughts.empty());
    for (const ThinkingLine& t : thoughts) {
        EXPECT_EQ(t.first, "h8g8");
        EXPECT_EQ(t.nScore, 0);
    }
    SendAndSync(engine, "exit\n", 4);
    EXPECT_EQ(engine.Quit(), 0);

    FrontEnd configured({.settings = "syzygypath=" + tables + "\n"});
    SendAndSync(configured, "force\npost\nsetboard " + onlyDraw + "\nsd 5\n", 1);
    configured.Send("go\n");
    lines = configured.ReadThrough([](const std::string& line) { return StartsWith(line, "move "); });
    EXPECT_EQ(lines.back(), "move h8g8");
    EXPECT_EQ(configured.Quit(), 0);
}

}  // namespace
