#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/console.h"
#include "engine_process.h"
#include "xboard_session.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Reading lines in this process, with standard input swapped for a pipe.

// Puts a pipe holding the text on descriptor 0 for the lifetime of the record;
// the writing end stays open unless closed.
struct PipedInput {
    int savedInput = dup(0);
    int writeEnd = -1;

    explicit PipedInput(const std::string& text, bool closeAfter = false) {
        int ends[2];
        if (pipe(ends) != 0) abort();
        // With descriptor 0 closed the pipe's reading end is 0 already.
        if (ends[0] != 0) {
            dup2(ends[0], 0);
            close(ends[0]);
        }
        writeEnd = ends[1];
        Write(text);
        if (closeAfter) Close();
    }
    ~PipedInput() {
        Close();
        if (savedInput >= 0) {
            dup2(savedInput, 0);
            close(savedInput);
        } else {
            close(0);
        }
    }
    void Write(const std::string& text) {
        if (write(writeEnd, text.data(), text.size()) != (ssize_t)text.size()) abort();
    }
    void Close() {
        if (writeEnd >= 0) close(writeEnd);
        writeEnd = -1;
    }
};

struct LineRead {
    int nResult;
    std::string line;     // szLine after a result of 1
    std::string command;  // szCommand after a result of 1
};

struct LineCase {
    const char* szName;
    std::string input;
    std::vector<LineRead> reads;
};

const std::string A255(255, 'a');

const LineCase lineCases[] = {
    {"plain line", "e2e4\n", {{1, "e2e4\n", "e2e4"}}},
    {"CR LF", "e2e4\r\nquit\r\n", {{1, "e2e4\n", "e2e4"}, {1, "quit\n", "quit"}}},
    {"first word only", "  setboard  8/8/8 w\n", {{1, "  setboard  8/8/8 w\n", "setboard"}}},
    {"empty line", "\nnew\n", {{0, "", ""}, {1, "new\n", "new"}}},
    {"line without a word", "   \t\nnew\n", {{0, "", ""}, {1, "new\n", "new"}}},
    {"long line in pieces", std::string(300, 'a') + "\n",
     {{1, A255, A255}, {1, std::string(45, 'a') + "\n", std::string(45, 'a')}}},
    {"255 characters and the line end", A255 + "\n", {{1, A255, A255}, {0, "", ""}}},
    {"254 characters and CR LF", std::string(254, 'a') + "\r\n",
     {{1, std::string(254, 'a') + "\n", std::string(254, 'a')}}},
    {"half a line waits for the rest", "e2", {{0, "", ""}}},
};

TEST(ReadCommandLine, LinesAndPieces) {
    for (const LineCase& c : lineCases) {
        SCOPED_TRACE(c.szName);
        PipedInput input(c.input);
        for (const LineRead& expected : c.reads) {
            int result = ReadCommandLine(0);
            EXPECT_EQ(result, expected.nResult);
            if (result == 1) {
                EXPECT_EQ(std::string(szLine), expected.line);
                EXPECT_EQ(std::string(szCommand), expected.command);
            }
        }
        // Nothing whole is left over, and asking does not block.
        EXPECT_EQ(ReadCommandLine(0), 0);
        // Complete a left-over part so that the next case starts clean.
        input.Write("\n");
        ReadCommandLine(0);
    }
}

TEST(ReadCommandLine, PollingNeverBlocks) {
    PipedInput input("");
    EXPECT_EQ(InputAvailable(), 0);
    EXPECT_EQ(ReadCommandLine(0), 0);
    input.Write("e2");
    EXPECT_EQ(InputAvailable(), 1);
    EXPECT_EQ(ReadCommandLine(0), 0);
    input.Write("e4\n");
    EXPECT_EQ(ReadCommandLine(0), 1);
    EXPECT_STREQ(szLine, "e2e4\n");
    EXPECT_EQ(InputAvailable(), 0);
}

// The end of input comes after the last line, a last line without its line
// end included, whether the engine waits or polls, and stays: every later
// read tells it again, and the poll says there is something to read.
TEST(ReadCommandLine, EndOfInput) {
    struct EndCase {
        const char* szName;
        std::string input;
        std::vector<std::string> commands;  // handed over before the end
    };
    const EndCase cases[] = {
        {"nothing", "", {}},
        {"lines", "perft 1\nquit\n", {"perft", "quit"}},
        {"a last line without its line end", "perft 1\nquit", {"perft", "quit"}},
        {"an empty line last", "new\n\n", {"new"}},
    };
    for (const EndCase& c : cases) {
        for (int wait : {0, 1}) {
            SCOPED_TRACE(std::string(c.szName) + (wait ? ", waiting" : ", polling"));
            PipedInput input(c.input, true);
            std::vector<std::string> commands;
            int result;
            while ((result = ReadCommandLine(wait)) >= 0)
                if (result == 1) commands.push_back(szCommand);
            EXPECT_EQ(commands, c.commands);
            EXPECT_EQ(InputAvailable(), 1);
            EXPECT_EQ(ReadCommandLine(0), -1);
            EXPECT_EQ(ReadCommandLine(1), -1);
            ForgetInput();
        }
    }
}

// Input that cannot be read at all ends the process, so each runs in a child
// of its own.
TEST(ReadCommandLineDeathTest, UnreadableInputEndsWithStatus255) {
    EXPECT_EXIT(
        {
            ForgetInput();
            close(0);
            InputAvailable();
        },
        testing::ExitedWithCode(255), "");
    EXPECT_EXIT(
        {
            ForgetInput();
            close(0);
            ReadCommandLine(1);
        },
        testing::ExitedWithCode(255), "");
}

// ---------------------------------------------------------------------------
// The engine program, run in a directory of its own (tests/engine_process.h).

using namespace front_end;

const std::string FEATURES = FEATURES_BEFORE + OptionFeatures(false) + "feature done=1\n";

// divide 2 from the start: knight moves, then each pawn's double step before its single step.
std::string DivideFromStart() {
    std::string text;
    for (const char* szMove : {"b1 to a3", "b1 to c3", "g1 to f3", "g1 to h3"})
        text += std::string("    ") + szMove + " = 20 nodes\n";
    for (char file = 'a'; file <= 'h'; file++)
        for (char rank : {'4', '3'})
            text += std::string("    ") + file + "2 to " + file + rank + " = 20 nodes\n";
    return text + "perft 2 = 400 in time T\n";
}

const char* const USAGE_PERFT = "Usage: perft <depth>, depth 1 to 64\n";
const char* const USAGE_DIVIDE = "Usage: divide <depth>, depth 1 to 64\n";

struct SessionCase {
    const char* szName;
    std::string input;     // quit follows
    std::string expected;  // output after the banner and the first prompt
};

const SessionCase sessionCases[] = {
    {"protover 2", "xboard\nprotover 2\n", FEATURES},
    {"protover 3", "xboard\nprotover 3\n", ""},
    {"no prompt through a pipe, before xboard or after", "protover 2\nnew\nxboard\nnew\nprotover 2\n",
     FEATURES + FEATURES},
    {"unknown word", "xboard\nfoo\n", "Error (unknown command): foo\n"},
    {"unknown word before xboard", "foo\n", "Error (unknown command): foo\n"},
    {"words not shaped like a move", "xboard\ne2\ne2e9\ni2e4\ne2e5x\ne7e8k\nusermove\n",
     "Error (unknown command): e2\nError (unknown command): e2e9\nError (unknown command): i2e4\n"
     "Error (unknown command): e2e5x\nError (unknown command): e7e8k\n"},
    {"draw offers are declined in silence", "xboard\ndraw\nperft 1\n", "perft 1 = 20 in time T\n"},
    {"protocol words the engine has no use for are taken in silence",
     "xboard\nname Some Player\nrating 2150 1820\nics freechess.org\ncomputer\naccepted setboard\n"
     "rejected ping\nrandom\npause\nresume\nhint\nbk\nhard\neasy\notim 3000\nedit\nvariant normal\n"
     "egtpath gaviota /tmp\nsetscore 50 10\nlift e2\nput e4\nhover e4\nperft 1\n",
     "perft 1 = 20 in time T\n"},
    {"draw offer before xboard", "draw\n", ""},
    {"perft 3", "xboard\nperft 3\n", "perft 3 = 8902 in time T\n"},
    {"divide 2", "xboard\ndivide 2\n", DivideFromStart()},
    {"perft without a usable depth", "xboard\nperft\nperft 0\ndivide -1\nperft x\nperft 65\nperft 1\n",
     std::string(USAGE_PERFT) + USAGE_PERFT + USAGE_DIVIDE + USAGE_PERFT + USAGE_PERFT +
         "perft 1 = 20 in time T\n"},
    {"a move changes the game", "xboard\ne2e4\nperft 2\n", "perft 2 = 600 in time T\n"},
    {"moves in any case, extra characters ignored", "xboard\nE2E4\ne7e5+\nperft 1\n", "perft 1 = 29 in time T\n"},
    {"illegal move", "xboard\ne2e5\nperft 2\n", "Illegal move: e2e5\nperft 2 = 400 in time T\n"},
    {"illegal moves in every shape a move has", "xboard\nE2E5\ne7e8q\na1a1\ne2e5+\ne1g1\n",
     "Illegal move: E2E5\nIllegal move: e7e8q\nIllegal move: a1a1\nIllegal move: e2e5+\nIllegal move: e1g1\n"},
    {"new game after moves", "xboard\ne2e4\nnew\nperft 2\n", "perft 2 = 400 in time T\n"},
    {"setboard too short", "xboard\nsetboard\nloadfen 8\n", "Invalid command: setboard\nInvalid command: loadfen\n"},
    {"setboard error starts a new game", "xboard\ne2e4\nsetboard 8/8/8/8/8/8/8/8 x\nperft 2\n",
     "Error parsing FEN 8/8/8/8/8/8/8/8 x\nstarting new game\nperft 2 = 400 in time T\n"},
    // GUIs clear the board so before they send the real one.
    {"setboard without a king of each side is taken in silence, but neither go nor a move is",
     "xboard\ne2e4\nsetboard 8/8/8/8/8/8/8/8 w - - 0 1\nsetboard 8/8/8/8/8/8/8/4K3 w - - 0 1\n"
     "loadfen 4k3/8/8/8/8/8/8/8 b - - 0 1\ngo\ne8e7\nsetboard 4k3/8/8/8/8/8/8/4K3 b - - 0 1\nperft 2\n",
     "# no kings on the board: no move\nIllegal move: e8e7\nperft 2 = 25 in time T\n"},
    {"setboard with two kings of a side is taken", "xboard\nsetboard 4k3/4k3/8/8/8/8/8/4K3 w - - 0 1\nperft 1\n",
     "perft 1 = 5 in time T\n"},
    {"FEN ending after the castling field", "xboard\nsetboard r3k2r/8/8/8/8/8/8/R3K2R w KQkq\nperft 1\n",
     "perft 1 = 26 in time T\n"},
    {"FEN ending after the en-passant field", "xboard\nloadfen 4k3/8/8/8/3pP3/8/8/4K3 b - e3\nperft 1\n",
     "perft 1 = 7 in time T\n"},
    {"CR LF line ends", "xboard\r\nsetboard 4k3/8/8/8/3pP3/8/8/4K3 b - e3\r\nperft 1\r\nfoo\r\n",
     "perft 1 = 7 in time T\nError (unknown command): foo\n"},
    {"setboard before xboard", "setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1\nperft 1\n", "perft 1 = 5 in time T\n"},
    {"blank lines are no commands", "xboard\nfoo\n\n  \nperft 1\n",
     "Error (unknown command): foo\nperft 1 = 20 in time T\n"},
    {"long line in pieces", "xboard\n" + std::string(300, 'z') + "\n",
     "Error (unknown command): " + std::string(255, 'z') + "\nError (unknown command): " +
         std::string(45, 'z') + "\n"},
    {"draw by repetition", "xboard\ng1f3\ng8f6\nf3g1\nf6g8\ng1f3\ng8f6\nf3g1\nf6g8\ng1f3\n",
     "1/2-1/2 {Draw by Repetition}\n"},
    {"draw by the 50-move rule", "xboard\nsetboard 4k3/8/8/8/8/8/8/R3K3 w Q - 99 1\ne1e2\n",
     "1/2-1/2 {Draw by 50-move rule}\n"},
    {"draw by insufficient material", "xboard\nsetboard 4k3/8/8/8/8/8/8/3bK2N w - - 0 1\ne1d1\n",
     "1/2-1/2 {Draw by Insufficient Material}\n"},
    // Chess960: castling from the position's own squares, written O-O and
    // O-O-O, read so, as 0-0 or as the king taking its rook; new ends it.
    {"Chess960 castling mates", "xboard\nnew\nvariant fischerandom\nsetboard 8/8/8/4Q3/2p5/3k4/8/RK6 w A - 0 1\nsd 2\n"
     "nopost\ngo\n", "\nmove O-O-O\n1-0 {Checkmate}\n"},
    {"no other variant, and new is standard chess again",
     "xboard\nvariant crazyhouse\nnew\nvariant fischerandom\nnew\nsetboard 4k3/8/8/8/8/8/8/R5KR w HA - 0 1\nperft 1\n",
     "Error (unsupported variant): crazyhouse\nError parsing FEN 4k3/8/8/8/8/8/8/R5KR w HA - 0 1\nstarting new game\n"
     "perft 1 = 20 in time T\n"},
};

TEST(Console, Sessions) {
    for (const SessionCase& c : sessionCases) {
        SCOPED_TRACE(c.szName);
        Session session = RunSession(nullptr, c.input + "quit\n");
        EXPECT_EQ(session.output, c.expected);
        EXPECT_EQ(session.nStatus, 0);
    }
}

// Chess960's castling read every way the protocol and people write it: the
// king taking its own rook, 0-0-0, O-O; divide writes it as the protocol does.
TEST(Console, Chess960CastlingReadEveryWay) {
    const std::string setboard = "setboard 4k3/8/8/8/8/8/8/R5KR w HA - 0 1\n";
    Session session = RunSession(nullptr, "xboard\nnew\nvariant fischerandom\n" + setboard + "g1h1\neval\n" +
                                              setboard + "0-0-0\neval\n" + setboard + "O-O\neval\n" + setboard +
                                              "divide 2\nquit\n");
    std::istringstream lines(session.output);
    std::string line, shown;
    while (std::getline(lines, line))
        if (line.rfind("static evaluation of ", 0) == 0 || line.find("O-O") != std::string::npos)
            shown += line.substr(0, line.find(" = ")) + "\n";
    EXPECT_EQ(shown,
              "static evaluation of 4k3/8/8/8/8/8/8/R4RK1 b - - 0 0\n"
              "static evaluation of 4k3/8/8/8/8/8/8/2KR3R b - - 0 0\n"
              "static evaluation of 4k3/8/8/8/8/8/8/R4RK1 b - - 0 0\n"
              "    O-O\n    O-O-O\n");
    EXPECT_EQ(session.nStatus, 0);
}

// A person at a terminal gets the prompt before each command, until a front
// end announces itself; UCI's answer begins with its first line, with no line
// end left over for a prompt. (The terminal echoes nothing here; at a real one
// the typed line ends the prompt's line.)
TEST(Console, PromptsAtATerminal) {
    if (!TerminalSessionsRun()) GTEST_SKIP() << "no pseudo-terminal for this program";
    const SessionCase cases[] = {
        {"prompts until xboard", "protover 2\nnew\nxboard\nnew\nprotover 2\n", FEATURES + "> > " + FEATURES},
        {"unknown word", "foo\n", "Error (unknown command): foo\n> "},
        {"setboard and perft", "setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1\nperft 1\n", "> perft 1 = 5 in time T\n> "},
    };
    for (const SessionCase& c : cases) {
        SCOPED_TRACE(c.szName);
        Session session = RunSession(nullptr, c.input + "quit\n", true);
        EXPECT_EQ(session.output, c.expected);
        EXPECT_EQ(session.nStatus, 0);
    }
    Session uci = RunSession(nullptr, "uci\nquit\n", true);
    EXPECT_EQ(uci.output.rfind("id name " + std::string(VERSION_NAME) + "\n", 0), 0u) << uci.output;
    EXPECT_EQ(uci.nStatus, 0);
}

// quit ends the program with status 0 every time, however its input thread
// stands at that moment. Under wine the Windows program was once killed now
// and then instead, when its input reader ended at the end of the input while
// quit ended the process: a few sessions in a row catch that.
TEST(Console, QuitEndsWithStatusZeroEveryTime) {
    for (int i = 0; i < 40; i++) {
        SCOPED_TRACE(i);
        Session session = RunSession("resign=0\n", "xboard\nperft 2\nquit\n");
        EXPECT_EQ(session.output, "perft 2 = 400 in time T\n");
        ASSERT_EQ(session.nStatus, 0);
    }
}

TEST(Console, SettingsFileFoundPrintsNoNotice) {
    Session session = RunSession("resign=0\n", "xboard\nexit\n");
    EXPECT_EQ(session.output, "");
    EXPECT_EQ(session.nStatus, 0);
}

TEST(Console, KibitzGreets) {
    const std::string hello =
        "tellics kibitz Hello, this is Vardeno, a fledgling chess engine that plays around 2300 ELO. "
        "Thanks for playing!\n";
    FrontEnd fe({.bLog = false, .settings = "kibitz=1\n", .bXboard = false});
    fe.Send("xboard\nsetboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1\nquit\n");
    EXPECT_EQ(fe.ReadRest(), Banner() + hello + hello + hello);
    EXPECT_EQ(fe.End(), 0);
}

// The game history holds 1024 half-moves; the next move is refused and the
// game goes on as it was.
TEST(Console, FullHistoryRefusesMoves) {
    const char* shuffle[] = {"g1f3\n", "g8f6\n", "f3g1\n", "f6g8\n"};
    std::string input = "xboard\n";
    for (int i = 0; i < 1025; i++) input += shuffle[i % 4];
    Session session = RunSession(nullptr, input + "perft 1\nquit\n");
    std::string expected;
    for (int ply = 9; ply <= 1024; ply++) expected += "1/2-1/2 {Draw by Repetition}\n";
    expected += "< Game history full, move not taken:g1f3\nperft 1 = 20 in time T\n";
    EXPECT_EQ(session.output, expected);
    EXPECT_EQ(session.nStatus, 0);
}

// The end of input is the front end's way to close the engine, in every
// mode: a search that runs simply ends, without a move, and the engine ends
// with status 0, its log closed.
TEST(Console, EndOfInputEndsWithStatusZero) {
    struct EndCase {
        const char* szName;
        const char* szInput;
        const char* szAwaited;  // through a pipe: the start of the line after which it closes; null: from a file
    };
    const char* const THOUGHT = " 2 ";
    const EndCase cases[] = {
        {"a file of commands ends while analysing", "xboard\nnew\nanalyze\n", nullptr},
        {"a file of commands ends while thinking", "xboard\nnew\nforce\ne2e4\nst 1000\ngo\n", nullptr},
        {"a file of commands ends while waiting", "xboard\nnew\n", nullptr},
        {"a file ends in a line without its line end", "xboard\nnew\nperft 1", nullptr},
        {"the input pipe closes while analysing", "xboard\nnew\nanalyze\n", THOUGHT},
        {"the input pipe closes while thinking", "xboard\nnew\nforce\ne2e4\nst 1000\ngo\n", THOUGHT},
        {"the input pipe closes while pondering", "xboard\nnew\nhard\nforce\ne2e4\nsd 3\ngo\n",
         "<max search depth reached"},
        {"the input pipe closes while waiting", "xboard\nnew\nperft 1\n", "perft 1 ="},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.szName);
        std::string output, log;
        int nStatus;
        if (!c.szAwaited) {
            WorkDir dir("logfile=1\n");
            const ProgramRun run = RunProgram(dir.path, "", c.szInput);
            nStatus = run.nStatus;
            output = run.out;
            log = run.log;
        } else {
            FrontEnd fe({.bXboard = false});
            fe.Send(c.szInput);
            std::string line;
            do line = fe.ReadLine();
            while (line.rfind(c.szAwaited, 0) != 0);
            CloseInput(fe.run);
            output = fe.ReadRest();
            nStatus = fe.End();
            log = fe.Log();
        }
        EXPECT_EQ(nStatus, 0);
        // The engine ended through the end of input, its log closed.
        EXPECT_NE(log.find("end of input\n"), std::string::npos);
        // A search that ran gives no move.
        EXPECT_EQ(output.find("move "), std::string::npos) << output;
    }
}

// The front end no longer reads the engine's output, in every mode: the
// engine ends with 255, by itself and not by a signal, once it has written.
// Its input stays open, so that only the broken output can end it.
TEST(Console, OutputNoLongerReadEndsWith255) {
    for (const char* szInput : {"xboard\nnew\nanalyze\n", "xboard\nnew\nperft 1\n"}) {
        SCOPED_TRACE(szInput);
        FrontEnd fe({.bXboard = false});
        fe.Send(szInput);
        std::string line;
        do line = fe.ReadLine();
        while (line.find("perft 1 =") == std::string::npos && line.find(" 2 ") != 0);
        const int keptOpen = dup(fe.run.toEngine);
        close(fe.run.fromEngine);
        fe.run.fromEngine = open("/dev/null", O_RDONLY);
        // Waiting for input, the engine finds out when it next writes; while
        // analysing it writes on.
        if (line.find("perft") != std::string::npos) fe.Send("perft 1\n");
        EXPECT_EQ(fe.End(), 255);
        close(keptOpen);
    }
}

TEST(Console, LogFile) {
    FrontEnd fe({.bXboard = false});
    fe.Send("xboard\n\nfoo\n");
    std::string line;
    do line = fe.ReadLine();
    while (line != "Error (unknown command): foo");

    // The log is written through at once: a killed engine leaves it complete.
    kill(fe.run.pid, SIGKILL);
    fe.End();
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(fe.dir.path / "logs")) logs.push_back(entry.path());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(std::regex_match(logs[0].filename().string(), std::regex("Vardeno-[0-9]+\\.log")));
    std::string log = ReadEngineFile(logs[0]);
    EXPECT_EQ(log.substr(0, log.find('\n') + 1),
              "log=1, kibitz=0, resign=0, hashsize=8388608, egtbcomp=4, egtbfolder=\n");
    EXPECT_NE(log.find("> Received xboard\nHandling Command xboard\n"), std::string::npos);
    EXPECT_NE(log.find("> Received foo\nHandling Command foo\nIn move handling with foo\n"), std::string::npos);
    EXPECT_NE(log.find("< Illegal move/command:foo\n"), std::string::npos);
    // The empty line is not logged.
    EXPECT_EQ(log.find("> Received \n"), std::string::npos);
}


// Engines started in the same second in one folder each write a log of their
// own, and no earlier log is ever written over.
TEST(Console, LogNamesNeverClash) {
    WorkDir dir("logfile=1\n");
    // Logs of every second this test could start its engines in.
    const long long now = (long long)time(nullptr);
    fs::create_directory(dir.path / "logs");
    for (long long second = now - 1; second <= now + 60; second++)
        std::ofstream(dir.path / "logs" / ("Vardeno-" + std::to_string(second) + ".log")) << "earlier run\n";
    EngineRun runs[2];
    for (EngineRun& run : runs) StartEngine(run, dir.path);
    for (EngineRun& run : runs) {
        Send(run, "xboard\nquit\n");
        EXPECT_EQ(WaitForExit(run), 0);
    }
    int earlier = 0;
    std::vector<std::string> newer;
    for (const auto& entry : fs::directory_iterator(dir.path / "logs")) {
        const std::string log = ReadEngineFile(entry.path());
        if (log == "earlier run\n") {
            earlier++;
            continue;
        }
        EXPECT_TRUE(std::regex_match(entry.path().filename().string(), std::regex("Vardeno-[0-9]+-[0-9]+\\.log")))
            << entry.path();
        EXPECT_EQ(log.find("log=1, kibitz=0"), 0u) << log;
        EXPECT_EQ(Occurrences(log, "> Received quit\n"), 1u) << log;
        newer.push_back(log);
    }
    EXPECT_EQ(earlier, 62);
    EXPECT_EQ(newer.size(), 2u);
}

// The program's arguments: usage, version and the bench; none starts the engine.
ProgramRun RunProgram(const std::string& arguments) {
    WorkDir dir(nullptr);
    return front_end::RunProgram(dir.path, arguments);
}

TEST(CommandLine, HelpVersionAndWrongArguments) {
    const std::string usage = "Usage: vardeno" + std::to_string(VARDENO_BITS) + " [--help | --version | bench [depth]]\n";
    ProgramRun help = RunProgram("--help");
    EXPECT_EQ(help.nStatus, 0);
    EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
    for (const char* szPart : {"xboard", "Vardeno.ini", "mainbook.bin", "perft"})
        EXPECT_NE(help.out.find(szPart), std::string::npos) << szPart;
    EXPECT_EQ(help.err, "");

    ProgramRun version = RunProgram("--version");
    EXPECT_EQ(version.nStatus, 0);
    EXPECT_EQ(version.out, std::string(VERSION_NAME) + "\n");

    // Wrong arguments: the usage on the error stream, status 2, no banner and no settings read.
    for (const char* szArguments : {"--frob", "-h", "xboard", "bench 0", "bench 65", "bench 3 4", "--version x"}) {
        SCOPED_TRACE(szArguments);
        ProgramRun wrong = RunProgram(szArguments);
        EXPECT_EQ(wrong.nStatus, 2);
        EXPECT_EQ(wrong.out, "");
        EXPECT_EQ(wrong.err, help.out);
    }
}

// The bench of the program is the bench program's: the same positions, the
// same default depth, the same signature. A second depth-9 bench after
// SearchTest.BenchSignature: labelled slow.
TEST(CommandLine, SlowBenchGivesTheSignature) {
    std::ifstream file(VARDENO_SOURCE_DIR "/tests/bench_signature.txt");
    std::string signature;
    file >> signature;
    ProgramRun bench = RunProgram("bench");
    EXPECT_EQ(bench.nStatus, 0);
    EXPECT_NE(bench.out.find("\nBench: " + signature + "\n"), std::string::npos) << bench.out;
    EXPECT_NE(bench.out.find(" 1 rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 "), std::string::npos);
}

// The bench program of the run folder, beside the engine (with its extension
// when it is a Windows program), to its end with the arguments.
ProgramRun RunBenchProgram(const std::string& arguments) {
    WorkDir dir(nullptr);
    const fs::path engine = front_end::EngineProgram();
    const fs::path bench = engine.parent_path() / ("bench" + engine.extension().string());
    const std::string command = "cd " + front_end::ShellWord(dir.path.string()) + " && " +
                                front_end::ShellCommand(bench.string()) + " " + arguments + " 2> err.txt";
    ProgramRun run{-1, "", "", ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = front_end::EngineText(run.out);
    return run;
}

std::vector<std::string> OutputLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Testing frameworks read the bench's count and speed from its last lines
// with patterns like "(\d+) nodes" and "(\d+) nps": whether they look at the
// last line alone or at the last few, from the top or from the bottom, they
// find the count of "Bench: N" and the speed, never the speed for the count.
TEST(CommandLine, BenchEndsWithNodesAndSpeed) {
    struct BenchRun {
        const char* szWhat;
        ProgramRun run;
    };
    const BenchRun runs[] = {{"vardeno bench 3", RunProgram("bench 3")},
                             {"bench 3", RunBenchProgram("3")},
                             {"bench 2 1", RunBenchProgram("2 1")}};
    const std::regex nodesPattern("(\\d+) nodes"), npsPattern("(\\d+) nps");
    const std::regex lastLine("^(\\d+) nodes (\\d+) nps$"), benchLine("^Bench: (\\d+)$");
    for (const BenchRun& r : runs) {
        SCOPED_TRACE(r.szWhat);
        EXPECT_EQ(r.run.nStatus, 0);
        const std::vector<std::string> lines = OutputLines(r.run.out);
        ASSERT_GE(lines.size(), 3u) << r.run.out;
        std::smatch last, bench;
        ASSERT_TRUE(std::regex_match(lines.back(), last, lastLine)) << r.run.out;
        ASSERT_TRUE(std::regex_match(lines[lines.size() - 2], bench, benchLine)) << r.run.out;
        EXPECT_EQ(last[1], bench[1]);
        EXPECT_GT(std::stoull(last[2]), 0u);
        for (size_t count = 1; count <= 3; count++) {
            SCOPED_TRACE(std::to_string(count) + " last lines");
            std::string tail;
            for (size_t i = lines.size() - count; i < lines.size(); i++) tail += lines[i] + "\n";
            std::smatch nodes, nps;
            ASSERT_TRUE(std::regex_search(tail, nodes, nodesPattern));
            ASSERT_TRUE(std::regex_search(tail, nps, npsPattern));
            EXPECT_EQ(nodes[1], last[1]);
            EXPECT_EQ(nps[1], last[2]);
            // from the bottom: every match in the tail is the last line's
            for (auto it = std::sregex_iterator(tail.begin(), tail.end(), nodesPattern); it != std::sregex_iterator();
                 ++it)
                EXPECT_EQ((*it)[1], last[1]);
            for (auto it = std::sregex_iterator(tail.begin(), tail.end(), npsPattern); it != std::sregex_iterator();
                 ++it)
                EXPECT_EQ((*it)[1], last[2]);
        }
    }
}

// The same count on every run: five benches of the program and five of the
// bench program, at a depth that searches every position for real.
TEST(CommandLine, BenchCountIsTheSameEveryRun) {
    std::set<std::string> counts;
    for (int i = 0; i < 5; i++) {
        for (const ProgramRun& run : {RunProgram("bench 5"), RunBenchProgram("5")}) {
            EXPECT_EQ(run.nStatus, 0);
            const std::vector<std::string> lines = OutputLines(run.out);
            ASSERT_FALSE(lines.empty());
            counts.insert(lines.back().substr(0, lines.back().find(' ')));
        }
    }
    EXPECT_EQ(counts.size(), 1u);
}

}  // namespace
