// The engine program searching with helper threads, driven through pipes as a
// front end would: under xboard (cores) and UCI (the Threads option) every
// command does what it does on one thread, and every move sent is legal.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "test_positions.h"
#include "thinking_lines.h"
#include "uci_lines.h"
#include "xboard_session.h"

namespace {

using namespace front_end;

const int THREAD_COUNTS[] = {2, 4};

std::string Cores(int threads) { return "cores " + std::to_string(threads) + "\n"; }

// ---------------------------------------------------------------------------
// A search with sd, then the move.

struct ThinkCase {
    const char* szFen;
    int nDepth;            // sd
    int nLastDepth;        // of the line the move is played with; 0: any
    const char* szMove;    // the only right move, or null
    const char* szResult;  // the line after the move, or null
};

const ThinkCase thinkCases[] = {
    {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 7, 7, nullptr, nullptr},
    {"r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15", 6, 6, nullptr, nullptr},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 10, 10, nullptr, nullptr},
    {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 4, 4, "a1a8", "1-0 {Checkmate}"},
    {"3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", 4, 4, "d8d1", "0-1 {Checkmate}"},
    // one legal move: played after the first iteration, as on one thread
    {"k5r1/8/8/8/8/8/8/5b1K w - - 0 1", 6, 1, "h1h2", nullptr},
};

// Thinking lines in form with legal lines, depths and node counts that never
// fall, and the move the last line names; one engine takes every position in
// turn, its helpers started anew for each search.
TEST(ThreadsConsole, ThinkingLinesThenTheMove) {
    for (int threads : THREAD_COUNTS) {
        FrontEnd fe;
        fe.Send(Cores(threads));
        for (const ThinkCase& c : thinkCases) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << c.szFen);
            const Position pos = PositionOf(c.szFen);
            fe.Send(std::string("setboard ") + c.szFen + "\nsd " + std::to_string(c.nDepth) + "\ngo\n");
            std::vector<std::string> lines = fe.ReadThrough("move ");
            ASSERT_GE(lines.size(), 3u);
            const std::string moveLine = lines.back();
            EXPECT_EQ(lines[lines.size() - 2], "");
            lines.resize(lines.size() - 2);

            const std::vector<ThinkingLine> thinking = ParseThinkingLines(lines);
            ASSERT_EQ(thinking.size(), lines.size());
            for (size_t i = 0; i < thinking.size(); i++) {
                SCOPED_TRACE(lines[i]);
                const ThinkingLine& t = thinking[i];
                EXPECT_GE(t.nDepth, 1);
                EXPECT_LE(t.nDepth, c.nDepth);
                EXPECT_EQ(IllegalMoveIn(pos, t.moves), "");
                if (i > 0) {
                    EXPECT_GE(t.nDepth, thinking[i - 1].nDepth);
                    EXPECT_GE(t.nNodes, thinking[i - 1].nNodes);
                    EXPECT_GE(t.nCentiseconds, thinking[i - 1].nCentiseconds);
                }
            }
            const ThinkingLine& played = thinking.back();
            if (c.nLastDepth) {
                EXPECT_EQ(played.nDepth, c.nLastDepth);
            }
            EXPECT_EQ(moveLine, "move " + played.first);
            if (c.szMove) {
                EXPECT_EQ(moveLine, std::string("move ") + c.szMove);
            }
            if (c.szResult) {
                EXPECT_EQ(fe.ReadLine(), c.szResult);
            }
        }
        std::string rest;
        EXPECT_EQ(fe.Quit("quit", &rest), 0);
        EXPECT_EQ(rest, "");
    }
}

// ---------------------------------------------------------------------------
// Commands while the engine thinks, ponders or analyses: the same lines and
// the same game as on one thread.

struct CommandCase {
    const Mode* pMode;
    const char* szName;
    std::string input;                  // eval follows
    std::vector<std::string> expected;  // shown lines, thinking lines left out
    std::string fen;                    // the game position at eval
    bool bRestarts = false;             // the analysis starts again from depth 1
};

const CommandCase commandCases[] = {
    {&THINKING, "? plays the move found so far", "?\nforce\n", {"", "move e4d5"}, TAKEN},
    {&THINKING, "undo: the move found is played, then taken back", "undo\n", {"", "move e4d5"}, HANGS},
    {&THINKING, "force: nothing is played", "force\n", {}, HANGS},
    {&PONDERING, "new: the expected reply is taken back, a new game", "new\n", {}, START},
    {&PONDERING, "undo: the expected reply and the engine's move are taken back", "undo\n", {}, HANGS},
    {&PONDERING, "force: the real position stays", "force\n", {}, TAKEN},
    {&ANALYSING, "new: the analysis starts again in the new game", "new\nexit\n", {}, START, true},
    {&ANALYSING, "undo: the analysis starts again on the position before", "undo\nexit\n", {}, OFFERED, true},
    {&ANALYSING, "exit leaves the analysis", "exit\n", {}, HANGS},
};

// One engine per thread count takes every case in turn: each search starts
// its helpers anew, and each command leaves them stopped for the next.
TEST(ThreadsConsole, CommandsDuringASearch) {
    for (int threads : THREAD_COUNTS) {
        FrontEnd fe;
        fe.Send(Cores(threads));
        for (const CommandCase& c : commandCases) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << c.pMode->szName << ": " << c.szName);
            // idle in a new game, with nothing of the last case left to read
            ASSERT_EQ(FenAfter(fe, "force\nnew\n"), START);
            EnterMode(fe, *c.pMode);
            std::vector<std::string> lines;
            EXPECT_EQ(FenAfter(fe, c.input, &lines), c.fen);
            EXPECT_EQ(Shown(lines), c.expected);
            if (c.bRestarts) {
                bool bFromDepthOne = false;
                for (const std::string& line : lines) bFromDepthOne |= Depth(line) == 1;
                EXPECT_TRUE(bFromDepthOne);
            }
        }
        EXPECT_EQ(fe.Quit(), 0);
    }
}

// quit, and exit outside an analysis, end the program with status 0 while
// the helpers search; exit only leaves an analysis.
TEST(ThreadsConsole, QuitAndExitWhileItSearches) {
    struct EndCase {
        const Mode* pMode;
        const char* szWord;
    };
    const EndCase cases[] = {
        {&THINKING, "quit"}, {&PONDERING, "quit"}, {&ANALYSING, "quit"}, {&THINKING, "exit"}, {&ANALYSING, "exit"},
    };
    for (int threads : THREAD_COUNTS)
        for (const EndCase& c : cases) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << c.szWord << " while " << c.pMode->szName);
            FrontEnd fe;
            fe.Send(Cores(threads));
            EnterMode(fe, *c.pMode);
            if (c.pMode == &ANALYSING && std::string(c.szWord) == "exit") {
                fe.Send("exit\nperft 1\n");
                EXPECT_EQ(MaskTimes(fe.ReadThrough("perft").back()), "perft 1 = 31 in time T");
                EXPECT_EQ(fe.Quit("exit"), 0);
            } else {
                EXPECT_EQ(fe.Quit(c.szWord), 0);
            }
        }
}

// The opponent's move while the engine ponders: the expected one goes on
// with the same search, another starts a new one; either way a legal answer
// and a game of exactly those moves.
TEST(ThreadsConsole, PonderHitAndMiss) {
    struct PonderCase {
        const char* szName;
        const char* szLimit;  // sd or st
        bool bHit;
    };
    const PonderCase cases[] = {
        {"hit at the depth limit", "sd 3\n", true},
        {"hit while the search runs", "st 1\n", true},
        {"miss at the depth limit", "sd 3\n", false},
        {"miss while the search runs", "st 1\n", false},
    };
    for (int threads : THREAD_COUNTS) {
        FrontEnd fe;
        fe.Send(Cores(threads));
        for (const PonderCase& c : cases) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << c.szName);
            const size_t logFrom = fe.Log().size();
            fe.Send(std::string("hard\n") + c.szLimit + "setboard " + QUEEN_OFFERED + "\nd8d5\ngo\n");
            ThinkingLine thought{};
            fe.ReadThrough([&](const std::string& line) { return IsThinkingLine(line, &thought) && !thought.ponder.empty(); });
            const std::string expected = thought.ponder;
            ASSERT_EQ(PonderingOn(fe.Log()), expected);
            const std::string reply = c.bHit ? expected : expected == "g8f6" ? "b8c6" : "g8f6";
            const std::string game = "d8d5 e4d5 " + reply;

            fe.Send(reply + "\n");
            const std::string answer = fe.ReadThrough("move ").back().substr(5);
            Move move;
            EXPECT_TRUE(FindMove(PositionOf(QUEEN_OFFERED, game.c_str()), answer.c_str(), move)) << answer;
            // force ends the pondering on the answer; the game holds those moves and no more
            EXPECT_EQ(FenAfter(fe, "force\nundo\nundo\nundo\n"), HANGS);
            const std::string log = fe.Log().substr(logFrom);
            EXPECT_EQ(log.find("\nPonder hit!\n") != std::string::npos, c.bHit);
            EXPECT_EQ(log.find("No Ponder hit!\n") != std::string::npos, !c.bHit);
        }
        EXPECT_EQ(fe.Quit(), 0);
    }
}

// ---------------------------------------------------------------------------
// The thread count reaches the engine: while it searches, the process has
// one more thread for every helper, and after the search they are gone.

// Threads of the process, as the system counts them; 0 where it cannot tell.
int ThreadsOfProcess(pid_t pid) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    int count = 0;
    for (auto it = std::filesystem::directory_iterator(tasks, error); !error && it != std::filesystem::directory_iterator();
         it.increment(error))
        count++;
    return error ? 0 : count;
}

// The count of cores, or of cores= in the settings, holds for every search
// until the next cores command.
TEST(ThreadsConsole, HelpersRunOnlyWhileItSearches) {
    if (!Launcher().empty()) GTEST_SKIP() << "the engine runs under a launcher, which the process count would include";
    struct CountCase {
        const char* szCommand;  // before the search, or ""
        int nThreads;
    };
    struct RunCase {
        const char* szSettings;
        std::vector<CountCase> searches;
    };
    const RunCase runs[] = {
        {"", {{"", 1}, {"cores 2", 2}, {"cores 4", 4}, {"", 4}, {"cores 1", 1}}},
        {"cores=3\n", {{"", 3}, {"cores x", 3}, {"cores 0", 1}}},
    };
    for (const RunCase& run : runs) {
        FrontEnd fe({.settings = run.szSettings});
        for (const CountCase& c : run.searches) {
            SCOPED_TRACE(testing::Message() << "settings \"" << run.szSettings << "\", then \"" << c.szCommand << "\"");
            fe.Send(std::string(c.szCommand) + "\nperft 1\n");
            fe.ReadThrough("perft 1 =");
            const int idle = ThreadsOfProcess(fe.run.pid);
            ASSERT_GT(idle, 0) << "no thread count for the process";
            fe.Send(std::string("setboard ") + QUEEN_OFFERED + "\nanalyze\n");
            fe.ReadThrough([](const std::string& line) { return Depth(line) >= 2; });
            EXPECT_EQ(ThreadsOfProcess(fe.run.pid), idle + c.nThreads - 1);
            fe.Send("exit\nperft 1\n");
            fe.ReadThrough("perft 1 =");
            // The helpers are joined before the answer; the system may take a
            // moment more to forget them.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (ThreadsOfProcess(fe.run.pid) != idle && std::chrono::steady_clock::now() < deadline) usleep(1000);
            EXPECT_EQ(ThreadsOfProcess(fe.run.pid), idle);
        }
        EXPECT_EQ(fe.Quit(), 0);
    }
}

// ---------------------------------------------------------------------------
// memory and the features that announce it.

// memory is taken while idle and while pondering, with no word to the front
// end but for a size that is no number or out of range; the table has its
// new size from the next search on, which plays on.
TEST(ThreadsConsole, MemoryWhileIdleAndWhilePondering) {
    const std::string search = std::string("sd 4\nsetboard ") + QUEEN_OFFERED + "\nd8d5\ngo\n";
    for (int threads : THREAD_COUNTS) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        FrontEnd fe;
        std::vector<std::string> lines;
        EXPECT_EQ(FenAfter(fe, Cores(threads) + "memory 32\n", &lines), START);
        EXPECT_EQ(Shown(lines), std::vector<std::string>{});
        // a size that is no number leaves the table as it is, one out of
        // range is brought into it, and each is said
        EXPECT_EQ(FenAfter(fe, "memory\nmemory x\nmemory 0\nmemory -1\nmemory 32\n", &lines), START);
        EXPECT_EQ(Shown(lines), (std::vector<std::string>{"# memory: \"\" is not a number, kept 32",
                                                          "# memory: \"x\" is not a number, kept 32",
                                                          "# memory: \"0\" is out of range 1 to 2048, set to 1",
                                                          "# memory: \"-1\" is out of range 1 to 2048, set to 1"}));
        fe.Send(search);
        EXPECT_EQ(fe.ReadThrough("move ").back(), "move e4d5");

        EXPECT_EQ(FenAfter(fe, "force\n"), TAKEN);
        EnterMode(fe, PONDERING);
        fe.Send("memory 64\n");
        // the pondering search waits on with its table; force ends it
        EXPECT_EQ(fe.ReadLine(), MAX_DEPTH);
        EXPECT_EQ(FenAfter(fe, "force\n", &lines), TAKEN);
        EXPECT_EQ(Shown(lines), std::vector<std::string>{});
        fe.Send(search);
        EXPECT_EQ(fe.ReadThrough("move ").back(), "move e4d5");

        const std::string log = fe.Log();
        for (const char* szSize : {"32", "64"}) {
            const size_t received = log.find(std::string("> Received memory ") + szSize);
            ASSERT_NE(received, std::string::npos) << log;
            EXPECT_NE(log.find(std::string("(") + szSize + "MB)", received), std::string::npos) << log;
        }
        EXPECT_EQ(log.find("no memory"), std::string::npos) << log;
        const size_t none = log.find("> Received memory x"), zero = log.find("> Received memory 0");
        ASSERT_LT(none, zero) << log;
        EXPECT_EQ(log.substr(none, zero - none).find("allocating hash table"), std::string::npos) << log;
        EXPECT_NE(log.find("(1MB)", zero), std::string::npos) << log;
        EXPECT_EQ(fe.Quit(), 0);
    }
}

// smp=1 in the settings tells xboard that the engine takes cores and memory;
// without it the features are those of the engine before it had threads.
TEST(ThreadsConsole, SmpFeaturesOnlyWhenAsked) {
    struct FeatureCase {
        const char* szSettings;
        std::string expected;
    };
    const FeatureCase cases[] = {
        {"smp=1\n", FEATURES_BEFORE + OptionFeatures(true) + "feature smp=1 memory=1\nfeature done=1\n"},
        {"smp=0\n", FEATURES_BEFORE + OptionFeatures(false) + "feature done=1\n"},
        {"", FEATURES_BEFORE + OptionFeatures(false) + "feature done=1\n"},
    };
    for (const FeatureCase& c : cases) {
        SCOPED_TRACE(c.szSettings);
        Session session = RunSession(c.szSettings, "xboard\nprotover 2\nquit\n");
        EXPECT_EQ(session.output, c.expected);
        EXPECT_EQ(session.nStatus, 0);
    }
}

// ---------------------------------------------------------------------------
// UCI with the Threads option.

const std::string THREADS_OPTION = "option name Threads type spin default 1 min 1 max 64";

// Every info line of a score is in form, and its depth and node count never fall.
void ExpectRisingInfos(const std::vector<std::string>& lines) {
    static const std::regex pattern("info depth ([0-9]+) seldepth .* nodes ([0-9]+) nps .*");
    int depth = 0;
    unsigned long long nodes = 0;
    for (const std::string& line : lines) {
        std::smatch m;
        if (line.rfind("info depth", 0) != 0) continue;
        if (!std::regex_match(line, m, pattern)) {
            ADD_FAILURE() << "out of form: " << line;
            continue;
        }
        EXPECT_GE(std::stoi(m[1]), depth) << line;
        EXPECT_GE(std::stoull(m[2]), nodes) << line;
        depth = std::stoi(m[1]);
        nodes = std::stoull(m[2]);
    }
}

// Every search that ends on its own, on stop or on ponderhit gives one
// bestmove of a legal move; isready is answered meanwhile; quit ends a
// search with helpers with status 0.
TEST(ThreadsUci, SearchesAndTheirEnds) {
    const char* const szMoves = "e2e4 e7e5 g1f3";
    const Position pos = PositionOf(START_FEN, szMoves);
    const std::string position = std::string("position startpos moves ") + szMoves + "\n";
    const auto depthTwo = [](const std::string& line) { return line.rfind("info depth 2 ", 0) == 0; };
    for (int threads : THREAD_COUNTS) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        FrontEnd fe({.bXboard = false});
        fe.Send("uci\n");
        std::vector<std::string> handshake = fe.ReadThrough("uciok");
        EXPECT_NE(std::find(handshake.begin(), handshake.end(), THREADS_OPTION), handshake.end());
        fe.Send("setoption name Threads value " + std::to_string(threads) + "\nisready\n");
        fe.ReadThrough("readyok");
        EXPECT_NE(fe.Log().find("< Finished setoption Threads = " + std::to_string(threads) + "\n"), std::string::npos);

        {
            SCOPED_TRACE("go depth 6");
            fe.Send(position + "go depth 6\n");
            std::vector<std::string> lines = fe.ReadThrough("bestmove");
            ExpectRisingInfos(lines);
            const std::string deepest = "info depth 6 ";
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return line.rfind(deepest, 0) == 0; }));
            ExpectLegalBestMove(lines.back(), pos);
        }
        for (const char* szGo : {"go infinite\n", "go ponder wtime 2000 btime 2000\n"}) {
            SCOPED_TRACE(szGo);
            const bool bPonder = std::string(szGo).find("ponder") != std::string::npos;
            fe.Send(position + szGo);
            std::vector<std::string> lines = fe.ReadThrough(depthTwo);
            fe.Send("isready\n");
            std::vector<std::string> more = fe.ReadThrough("readyok");
            lines.insert(lines.end(), more.begin(), more.end());
            for (const std::string& line : lines) EXPECT_EQ(line.find("bestmove"), std::string::npos) << line;
            fe.Send(bPonder ? "ponderhit\n" : "stop\n");
            more = fe.ReadThrough("bestmove");
            lines.insert(lines.end(), more.begin(), more.end());
            ExpectRisingInfos(lines);
            ExpectLegalBestMove(lines.back(), pos);
        }
        fe.Send(position + "go infinite\n");
        fe.ReadThrough(depthTwo);
        EXPECT_EQ(fe.Quit(), 0);
    }
}

}  // namespace
