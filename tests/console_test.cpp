#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/console.h"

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
        dup2(ends[0], 0);
        close(ends[0]);
        writeEnd = ends[1];
        Write(text);
        if (closeAfter) Close();
    }
    ~PipedInput() {
        Close();
        dup2(savedInput, 0);
        close(savedInput);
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

// These end the process, so each runs in a child of its own.
TEST(ReadCommandLineDeathTest, LostInputEndsWithStatus255) {
    EXPECT_EXIT(
        {
            PipedInput input("", true);
            InputAvailable();
        },
        testing::ExitedWithCode(255), "");
    EXPECT_EXIT(
        {
            PipedInput input("", true);
            ReadCommandLine(1);
        },
        testing::ExitedWithCode(255), "");
    // A last line without its line end is still handed over first.
    EXPECT_EXIT(
        {
            PipedInput input("perft 1\nquit", true);
            if (ReadCommandLine(0) != 1 || strcmp(szLine, "perft 1\n") != 0) exit(1);
            if (ReadCommandLine(0) != 1 || strcmp(szCommand, "quit") != 0) exit(2);
            InputAvailable();
        },
        testing::ExitedWithCode(255), "");
}

// ---------------------------------------------------------------------------
// The engine program, run in a directory of its own.

const int TIMEOUT_MS = 30000;  // only a hung engine gets near this

struct EngineRun {
    pid_t pid = -1;
    int toEngine = -1;
    int fromEngine = -1;
    std::string output;  // read so far and not yet taken as a line
};

// A fresh working directory, with a Vardeno.ini of the given text unless null.
struct WorkDir {
    fs::path path;
    explicit WorkDir(const char* szIni) {
        char szTemplate[] = "/tmp/vardeno-console-XXXXXX";
        if (!mkdtemp(szTemplate)) abort();
        path = szTemplate;
        if (szIni) std::ofstream(path / "Vardeno.ini", std::ios::binary) << szIni;
    }
    ~WorkDir() { fs::remove_all(path); }
};

void StartEngine(EngineRun& run, const fs::path& dir) {
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    run.pid = fork();
    ASSERT_GE(run.pid, 0);
    if (run.pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        execl(VARDENO_EXE, VARDENO_EXE, (char*)nullptr);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    run.toEngine = in[1];
    run.fromEngine = out[0];
}

void Send(EngineRun& run, const std::string& text) {
    ASSERT_EQ(write(run.toEngine, text.data(), text.size()), (ssize_t)text.size());
}

void CloseInput(EngineRun& run) {
    close(run.toEngine);
    run.toEngine = -1;
}

// Reads more output; false at the end of output or when the engine stays silent too long.
bool ReadMore(EngineRun& run) {
    pollfd fd = {run.fromEngine, POLLIN, 0};
    if (poll(&fd, 1, TIMEOUT_MS) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(run.fromEngine, buffer, sizeof buffer);
    if (n <= 0) return false;
    run.output.append(buffer, n);
    return true;
}

// The next line of output without its line end.
std::string ReadLine(EngineRun& run) {
    size_t end;
    while ((end = run.output.find('\n')) == std::string::npos)
        if (!ReadMore(run)) {
            ADD_FAILURE() << "no line end after \"" << run.output << "\"";
            return run.output;
        }
    std::string line = run.output.substr(0, end);
    run.output.erase(0, end + 1);
    return line;
}

// Everything up to the end of output.
std::string ReadRest(EngineRun& run) {
    while (ReadMore(run)) {
    }
    std::string rest = run.output;
    run.output.clear();
    return rest;
}

// The exit status; an engine that does not end is killed and gets -1.
int WaitForExit(EngineRun& run) {
    if (run.toEngine >= 0) CloseInput(run);
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TIMEOUT_MS);
    while (waitpid(run.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(run.pid, SIGKILL);
            waitpid(run.pid, &status, 0);
            close(run.fromEngine);
            return -1;
        }
        usleep(1000);
    }
    close(run.fromEngine);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Elapsed times differ from run to run.
std::string MaskTimes(const std::string& text) {
    return std::regex_replace(text, std::regex("in time [0-9]+"), "in time T");
}

std::string Banner() {
    char szTitle[64];
    snprintf(szTitle, sizeof szTitle, "# %s - %9s #\n", VERSION_NAME, BUILD_DATE);
    return std::string("\n#---------------------------------#\n") + szTitle + BANNER_BITS_LINE +
           "#---------------------------------#\n\nfeature done=0\n\n";
}

const char* const NOT_FOUND = "# Vardeno.ini initialization file not found!\n";

struct Session {
    std::string output;  // after the banner and the first prompt
    int nStatus;
};

// Sends the input at once, closes it, and collects all output and the exit status.
Session RunSession(const char* szIni, const std::string& input) {
    WorkDir dir(szIni);
    EngineRun run;
    StartEngine(run, dir.path);
    Send(run, input);
    CloseInput(run);
    std::string all = ReadRest(run);
    Session session{"", WaitForExit(run)};
    std::string start = (szIni ? "" : NOT_FOUND) + Banner() + "> ";
    EXPECT_EQ(all.substr(0, start.size()), start);
    if (all.compare(0, start.size(), start) == 0) session.output = MaskTimes(all.substr(start.size()));
    return session;
}

const std::string FEATURES =
    "feature done=0\n"
    "feature setboard=1 playother=1 draw=1\n"
    "feature sigint=0 sigterm=0 reuse=0 analyze=1\n"
    "feature variants=normal\n"
    "feature myname=\"" + std::string(VERSION_NAME) + "\"\n"
    "feature done=1\n";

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
    {"prompts until xboard", "protover 2\nnew\nxboard\nnew\nprotover 2\n", FEATURES + "> > " + FEATURES},
    {"unknown word", "xboard\nfoo\n", "< Illegal move/command:foo\n"},
    {"unknown word at the console", "foo\n", "< Illegal move/command:foo\n> "},
    {"draw is announced but has no handler", "xboard\ndraw\n", "< Illegal move/command:draw\n"},
    {"perft 3", "xboard\nperft 3\n", "perft 3 = 8902 in time T\n"},
    {"divide 2", "xboard\ndivide 2\n", DivideFromStart()},
    {"perft without a usable depth", "xboard\nperft\nperft 0\ndivide -1\nperft x\nperft 65\nperft 1\n",
     std::string(USAGE_PERFT) + USAGE_PERFT + USAGE_DIVIDE + USAGE_PERFT + USAGE_PERFT +
         "perft 1 = 20 in time T\n"},
    {"a move changes the game", "xboard\ne2e4\nperft 2\n", "perft 2 = 600 in time T\n"},
    {"moves in any case, extra characters ignored", "xboard\nE2E4\ne7e5+\nperft 1\n", "perft 1 = 29 in time T\n"},
    {"illegal move", "xboard\ne2e5\nperft 2\n", "< Illegal move/command:e2e5\nperft 2 = 400 in time T\n"},
    {"new game after moves", "xboard\ne2e4\nnew\nperft 2\n", "perft 2 = 400 in time T\n"},
    {"setboard too short", "xboard\nsetboard\nloadfen 8\n", "Invalid command: setboard\nInvalid command: loadfen\n"},
    {"setboard error starts a new game", "xboard\ne2e4\nsetboard 8/8/8/8/8/8/8/8 x\nperft 2\n",
     "Error parsing FEN 8/8/8/8/8/8/8/8 x\nstarting new game\nperft 2 = 400 in time T\n"},
    {"FEN ending after the castling field", "xboard\nsetboard r3k2r/8/8/8/8/8/8/R3K2R w KQkq\nperft 1\n",
     "perft 1 = 26 in time T\n"},
    {"FEN ending after the en-passant field", "xboard\nloadfen 4k3/8/8/8/3pP3/8/8/4K3 b - e3\nperft 1\n",
     "perft 1 = 7 in time T\n"},
    {"CR LF line ends", "xboard\r\nsetboard 4k3/8/8/8/3pP3/8/8/4K3 b - e3\r\nperft 1\r\nfoo\r\n",
     "perft 1 = 7 in time T\n< Illegal move/command:foo\n"},
    {"setboard at the console", "setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1\nperft 1\n",
     "> perft 1 = 5 in time T\n> "},
    {"blank lines are no commands", "xboard\nfoo\n\n  \nperft 1\n",
     "< Illegal move/command:foo\nperft 1 = 20 in time T\n"},
    {"long line in pieces", "xboard\n" + std::string(300, 'z') + "\n",
     "< Illegal move/command:" + std::string(255, 'z') + "\n< Illegal move/command:" +
         std::string(45, 'z') + "\n"},
    {"draw by repetition", "xboard\ng1f3\ng8f6\nf3g1\nf6g8\ng1f3\ng8f6\nf3g1\nf6g8\ng1f3\n",
     "1/2-1/2 {Draw by Repetition}\n"},
    {"draw by the 50-move rule", "xboard\nsetboard 4k3/8/8/8/8/8/8/R3K3 w Q - 99 1\ne1e2\n",
     "1/2-1/2 {Draw by 50-move rule}\n"},
    {"draw by insufficient material", "xboard\nsetboard 4k3/8/8/8/8/8/8/3bK2N w - - 0 1\ne1d1\n",
     "1/2-1/2 {Draw by Insufficient Material}\n"},
};

TEST(Console, Sessions) {
    for (const SessionCase& c : sessionCases) {
        SCOPED_TRACE(c.szName);
        Session session = RunSession(nullptr, c.input + "quit\n");
        EXPECT_EQ(session.output, c.expected);
        EXPECT_EQ(session.nStatus, 0);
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
    WorkDir dir("kibitz=1\n");
    EngineRun run;
    StartEngine(run, dir.path);
    Send(run, "xboard\nsetboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1\nquit\n");
    EXPECT_EQ(ReadRest(run), Banner() + hello + "> " + hello + hello);
    EXPECT_EQ(WaitForExit(run), 0);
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

TEST(Console, ClosedInputWhileWaitingEndsWith255) {
    WorkDir dir(nullptr);
    EngineRun run;
    StartEngine(run, dir.path);
    Send(run, "xboard\nperft 1\n");
    EXPECT_EQ(ReadLine(run), "# Vardeno.ini initialization file not found!");
    std::string line;
    do line = ReadLine(run);
    while (line.rfind("perft", 0) != 0 && line.rfind("> perft", 0) != 0);
    // The engine has answered and waits for the next line.
    CloseInput(run);
    EXPECT_EQ(WaitForExit(run), 255);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(Console, LogFile) {
    WorkDir dir("logfile=1\n");
    EngineRun run;
    StartEngine(run, dir.path);
    Send(run, "xboard\n\nfoo\n");
    std::string line;
    do line = ReadLine(run);
    while (line != "> < Illegal move/command:foo");

    // The log is written through at once: a killed engine leaves it complete.
    kill(run.pid, SIGKILL);
    WaitForExit(run);
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(dir.path / "logs")) logs.push_back(entry.path());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(std::regex_match(logs[0].filename().string(), std::regex("Vardeno-[0-9]+\\.log")));
    std::string log = ReadFile(logs[0]);
    EXPECT_EQ(log.substr(0, log.find('\n') + 1),
              "log=1, kibitz=0, resign=0, hashsize=8388608, egtbcomp=4, egtbfolder=\n");
    EXPECT_NE(log.find("> Received xboard\nHandling Command xboard\n"), std::string::npos);
    EXPECT_NE(log.find("> Received foo\nHandling Command foo\nIn move handling with foo\n"), std::string::npos);
    EXPECT_NE(log.find("< Illegal move/command:foo\n"), std::string::npos);
    // The empty line is not logged.
    EXPECT_EQ(log.find("> Received \n"), std::string::npos);
}

}  // namespace
