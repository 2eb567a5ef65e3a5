#pragma once

// A small front end for the tests: it runs the engine program in a directory
// of its own through pipes, writes lines to it and reads its lines with a time
// limit, so that a hung engine fails a test instead of hanging it; and it reads
// the thinking lines the engine prints.
//
// The environment may name other programs than the ones this build made, so
// that the same tests drive another build's programs: VARDENO_ENGINE (the
// engine), VARDENO_MAKEBOOK (the book tool), VARDENO_RUN_DIR (the run folder
// with the books), and VARDENO_LAUNCHER, words separated by blanks that start
// every program, e.g. "/usr/lib/wine/wine64" for a Windows program. Unset or
// empty, the tests run this build's programs directly.
//
// Starting programs takes POSIX calls. A Windows test program keeps only the
// parts that run in its own process (FRONT_END_RUNS_PROGRAMS is 0 there); the
// Windows programs are driven from a Linux test program instead.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#define FRONT_END_RUNS_PROGRAMS 0
#else
#define FRONT_END_RUNS_PROGRAMS 1
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "engine/console.h"

namespace front_end {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, named after the
// stem and a random part; the caller removes it.
inline fs::path MakeTempDir(const std::string& stem) {
    static std::mt19937 random{std::random_device{}()};
    const fs::path temp = fs::temp_directory_path();
    for (;;) {
        char szPart[16];
        snprintf(szPart, sizeof szPart, "%08x", (unsigned)random());
        fs::path path = temp / (stem + "-" + szPart);
        if (fs::create_directory(path)) return path;
    }
}

// A fresh working directory, with a Vardeno.ini of the given text unless null.
struct WorkDir {
    fs::path path;
    explicit WorkDir(const char* szIni) : path(MakeTempDir("vardeno-console")) {
        if (szIni) std::ofstream(path / "Vardeno.ini", std::ios::binary) << szIni;
    }
    ~WorkDir() { fs::remove_all(path); }
};

// The setting from the environment, or the default when it is unset or empty.
inline std::string FromEnvironment(const char* szName, const char* szDefault) {
    const char* szValue = std::getenv(szName);
    return szValue && *szValue ? szValue : szDefault;
}

inline std::string EngineProgram() { return FromEnvironment("VARDENO_ENGINE", VARDENO_EXE); }
inline std::string BookTool() { return FromEnvironment("VARDENO_MAKEBOOK", MAKEBOOK_EXE); }
inline fs::path RunDir() { return FromEnvironment("VARDENO_RUN_DIR", VARDENO_RUN_DIR); }

// The words that go before a program's name to start it; none by default.
inline std::vector<std::string> Launcher() {
    std::istringstream words(FromEnvironment("VARDENO_LAUNCHER", ""));
    std::vector<std::string> launcher;
    std::string word;
    while (words >> word) launcher.push_back(word);
    return launcher;
}

// A Windows program ends its lines of text with CR LF, on its output and in
// the files it writes.
inline bool IsWindowsProgram(const std::string& program) {
    return program.size() > 4 && (program.compare(program.size() - 4, 4, ".exe") == 0 ||
                                  program.compare(program.size() - 4, 4, ".EXE") == 0);
}

// Text the engine wrote, with the line ends a Linux program writes; a lone
// CR stays, it is no line end.
inline std::string EngineText(std::string text) {
    static const bool bCrLf = IsWindowsProgram(EngineProgram());
    if (!bCrLf) return text;
    size_t to = 0;
    for (size_t from = 0; from < text.size(); from++)
        if (!(text[from] == '\r' && from + 1 < text.size() && text[from + 1] == '\n')) text[to++] = text[from];
    text.resize(to);
    return text;
}

// Elapsed times differ from run to run.
inline std::string MaskTimes(const std::string& text) {
    return std::regex_replace(text, std::regex("in time [0-9]+"), "in time T");
}

inline std::string Banner() {
    char szTitle[64];
    snprintf(szTitle, sizeof szTitle, "# %s - %9s #\n", VERSION_NAME, BUILD_DATE);
    return std::string("\n#---------------------------------#\n") + szTitle + BANNER_BITS_LINE +
           "#---------------------------------#\n\nfeature done=0\n\n";
}

inline const char* const NOT_FOUND = "# Vardeno.ini initialization file not found!\n";

inline size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
    return count;
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A file the engine wrote (its log, what it said on its error stream).
inline std::string ReadEngineFile(const fs::path& path) { return EngineText(ReadFile(path)); }

// The books the build made; without them the engine searches every move.
inline const char* const BOOK_FILES[] = {"mainbook.bin", "tourbook.bin", "random1.bin", "random2.bin"};

#if FRONT_END_RUNS_PROGRAMS

inline const int TIMEOUT_MS = 30000;  // only a hung engine gets near this

struct EngineRun {
    pid_t pid = -1;
    int toEngine = -1;
    int fromEngine = -1;
    std::string output;  // read so far and not yet taken as a line
};

// Starts the engine in the directory with pipes for its input and output; or,
// given a file of commands, with that file for its input and its output thrown away.
inline void StartEngine(EngineRun& run, const fs::path& dir, const fs::path& commands = {}) {
    signal(SIGPIPE, SIG_IGN);
    // the whole command line before the fork: the child only swaps descriptors
    std::vector<std::string> words = Launcher();
    words.push_back(EngineProgram());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const bool bPipes = commands.empty();
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (bPipes) {
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
    }
    run.pid = fork();
    ASSERT_GE(run.pid, 0);
    if (run.pid == 0) {
        if (!bPipes) {
            in[0] = open(commands.c_str(), O_RDONLY);
            out[1] = open("/dev/null", O_WRONLY);
            if (in[0] < 0 || out[1] < 0) _exit(126);
        }
        if (chdir(dir.c_str()) != 0) _exit(126);
        // With the test program's own 0 or 1 closed, an input or output may
        // be that descriptor already.
        if (in[0] != 0) {
            dup2(in[0], 0);
            close(in[0]);
        }
        if (out[1] != 1) {
            dup2(out[1], 1);
            close(out[1]);
        }
        if (bPipes) {
            close(in[1]);
            close(out[0]);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (!bPipes) {
        run.fromEngine = open("/dev/null", O_RDONLY);  // nothing to read, and something to close
        return;
    }
    close(in[0]);
    close(out[1]);
    run.toEngine = in[1];
    run.fromEngine = out[0];
}

inline void Send(EngineRun& run, const std::string& text) {
    ASSERT_EQ(write(run.toEngine, text.data(), text.size()), (ssize_t)text.size());
}

inline void CloseInput(EngineRun& run) {
    close(run.toEngine);
    run.toEngine = -1;
}

// Reads more output; false at the end of output or when the engine stays silent too long.
inline bool ReadMore(EngineRun& run) {
    pollfd fd = {run.fromEngine, POLLIN, 0};
    if (poll(&fd, 1, TIMEOUT_MS) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(run.fromEngine, buffer, sizeof buffer);
    if (n <= 0) return false;
    // a CR that ended the last piece may be the first half of a line end
    size_t from = run.output.size();
    if (from > 0 && run.output[from - 1] == '\r') from--;
    run.output.append(buffer, n);
    run.output.replace(from, std::string::npos, EngineText(run.output.substr(from)));
    return true;
}

// The next line of output without its line end; false, with a failure and
// the unfinished rest as the line, when no line end comes.
inline bool NextLine(EngineRun& run, std::string& line) {
    size_t end;
    while ((end = run.output.find('\n')) == std::string::npos)
        if (!ReadMore(run)) {
            ADD_FAILURE() << "no line end after \"" << run.output << "\"";
            line = run.output;
            return false;
        }
    line = run.output.substr(0, end);
    run.output.erase(0, end + 1);
    return true;
}

inline std::string ReadLine(EngineRun& run) {
    std::string line;
    NextLine(run, line);
    return line;
}

// Everything up to the end of output.
inline std::string ReadRest(EngineRun& run) {
    while (ReadMore(run)) {
    }
    std::string rest = run.output;
    run.output.clear();
    return rest;
}

// The exit status; an engine that does not end is killed and gets -1. The
// run holds no process afterwards.
inline int WaitForExit(EngineRun& run) {
    if (run.toEngine >= 0) CloseInput(run);
    int nExit = -1;
    if (run.pid > 0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TIMEOUT_MS);
        int status = 0;
        pid_t ended;
        while ((ended = waitpid(run.pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() <= deadline)
            usleep(1000);
        if (ended == 0) {
            kill(run.pid, SIGKILL);
            waitpid(run.pid, &status, 0);
        } else if (ended > 0 && WIFEXITED(status)) {
            nExit = WEXITSTATUS(status);
        }
    }
    if (run.fromEngine >= 0) close(run.fromEngine);
    run.fromEngine = -1;
    run.pid = -1;
    return nExit;
}

struct Session {
    std::string output;  // after the banner and the first prompt
    int nStatus;
};

// Sends the input at once, closes it, and collects all output and the exit status.
inline Session RunSession(const char* szIni, const std::string& input) {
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

// The program run to its end in the directory, with the arguments and its
// input from a file (so that it ends at the end of the input at the latest).
struct ProgramRun {
    int nStatus;      // 124 when it had to be stopped: only a hung program gets there
    std::string out;  // standard output
    std::string err;  // standard error
    std::string log;  // every log file it wrote
};

inline const int PROGRAM_LIMIT_SECONDS = 600;  // a whole bench in the sanitizer build stays far below

// The text as one word of the shell.
inline std::string ShellWord(const std::string& text) {
    std::string word = "'";
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// The shell's command that starts the program through the launcher; the
// arguments follow.
inline std::string ShellCommand(const std::string& program) {
    std::string command;
    for (const std::string& word : Launcher()) command += ShellWord(word) + " ";
    return command + ShellWord(program);
}

inline ProgramRun RunProgram(const fs::path& dir, const std::string& arguments, const std::string& input = "") {
    std::ofstream(dir / "input.txt", std::ios::binary) << input;
    const std::string command = "cd " + ShellWord(dir.string()) + " && exec timeout " +
                                std::to_string(PROGRAM_LIMIT_SECONDS) + " " + ShellCommand(EngineProgram()) + " " +
                                arguments + " < input.txt 2> err.txt";
    ProgramRun run{-1, "", "", ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return run;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = EngineText(run.out);
    run.err = ReadEngineFile(dir / "err.txt");
    if (fs::exists(dir / "logs"))
        for (const auto& entry : fs::directory_iterator(dir / "logs")) run.log += ReadEngineFile(entry.path());
    return run;
}

// ---------------------------------------------------------------------------
// A scripted front end: one engine in a directory of its own, talked to line
// by line.

using LinePredicate = std::function<bool(const std::string&)>;

inline const size_t MAX_LINES = 100000;  // far more than any case prints

struct FrontEndSetup {
    bool bSettingsFile = true;  // write Vardeno.ini; without it the engine says so before its banner
    bool bLog = true;           // the settings file begins with logfile=1
    std::string settings = "";  // the settings file's other lines, e.g. "resign=500\n"
    bool bBook = false;         // copies of BOOK_FILES beside the engine
    bool bXboard = true;        // send xboard, then read through the first prompt; false: send and read nothing yet
};

struct FrontEnd {
    WorkDir dir;
    EngineRun run;

    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;
    explicit FrontEnd(const FrontEndSetup& setup = {})
        : dir(setup.bSettingsFile ? ((setup.bLog ? "logfile=1\n" : "") + setup.settings).c_str() : nullptr) {
        if (setup.bBook)
            for (const char* szFile : BOOK_FILES) fs::copy_file(RunDir() / szFile, dir.path / szFile);
        StartEngine(run, dir.path);
        if (!setup.bXboard) return;
        Send("xboard\n");
        // the banner, then the first prompt; a kibitzing engine greets in between
        std::string line;
        while (NextLine(line) && line != "feature done=0") {
        }
        for (;;) {
            while (run.output.size() < 2 && ReadMore(run)) {
            }
            if (run.output.size() < 2 || run.output.compare(0, 2, "> ") == 0 || !NextLine(line)) break;
        }
        EXPECT_EQ(run.output.substr(0, 2), "> ");
        run.output.erase(0, 2);
    }
    ~FrontEnd() {
        if (run.pid <= 0) return;
        kill(run.pid, SIGKILL);
        WaitForExit(run);
    }

    void Send(const std::string& lines) { front_end::Send(run, lines); }

    bool NextLine(std::string& line) { return front_end::NextLine(run, line); }
    std::string ReadLine() { return front_end::ReadLine(run); }

    // Lines up to and including the first one that the predicate accepts. An
    // engine that talks on without ever giving that line fails like a silent
    // one; the lines then end with an empty one.
    std::vector<std::string> ReadThrough(const LinePredicate& last) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TIMEOUT_MS);
        std::vector<std::string> lines;
        std::string line;
        while (NextLine(line)) {
            lines.push_back(line);
            if (last(line)) return lines;
            if (std::chrono::steady_clock::now() > deadline || lines.size() > MAX_LINES) {
                ADD_FAILURE() << "the awaited line did not come; the last one was \"" << line << "\"";
                break;
            }
        }
        lines.push_back("");  // callers look at the last line
        return lines;
    }
    std::vector<std::string> ReadThrough(const std::string& prefix) {
        return ReadThrough([&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }

    // Everything up to the end of output.
    std::string ReadRest() { return front_end::ReadRest(run); }

    // The log is whole only up to the last command answered: the engine
    // sends a move before it logs it.
    std::string Log() const {
        for (const auto& entry : fs::directory_iterator(dir.path / "logs")) return ReadEngineFile(entry.path());
        return "";
    }

    // Closes the engine's input and waits for the end of the program: its exit status.
    int End() { return WaitForExit(run); }

    // Sends the word and waits for the end of the program; the output that
    // came after the word goes to *pRest when asked for.
    int Quit(const std::string& word = "quit", std::string* pRest = nullptr) {
        Send(word + "\n");
        if (pRest) *pRest = ReadRest();
        return End();
    }
};

#endif  // FRONT_END_RUNS_PROGRAMS

// ---------------------------------------------------------------------------
// Thinking lines: depth, score, time and nodes in fixed columns; the expected
// reply in parentheses while pondering; the moves with a blank after each and
// the mark after the first; the speed once any time has passed.
//
//    5    34    123     45678 (e7e5) g1f3! b8c6 (37 KNPS)

struct ThinkingLine {
    int nDepth;
    int nScore;                      // centipawns for the side to move; for White in analysis
    unsigned nCentiseconds;          // since the search began
    unsigned long long nNodes;
    std::string ponder;              // the expected reply while pondering, else empty
    char mark;                       // after the first move: '!' fail high, '?' fail low, else 0
    std::vector<std::string> moves;  // the line, never empty
    std::string first;               // its first move
};

// What keeps the line from being a thinking line in form; null when it is one.
inline const char* ReadThinkingLine(const std::string& line, ThinkingLine& thought) {
    static const std::string move = "[a-h][1-8][a-h][1-8][QRBN]?";
    static const std::regex movesPart("(?:\\((" + move + ")\\) )?(" + move + ")([!?]?)((?: " + move +
                                      ")*) (?:\\([0-9]+ KNPS\\))?");
    ThinkingLine t{};
    if (std::sscanf(line.c_str(), "%d %d %u %llu", &t.nDepth, &t.nScore, &t.nCentiseconds, &t.nNodes) != 4)
        return "not a thinking line";
    char szColumns[64];
    std::snprintf(szColumns, sizeof szColumns, "%2d %5d %6u %9llu ", t.nDepth, t.nScore, t.nCentiseconds, t.nNodes);
    const size_t width = std::strlen(szColumns);
    std::smatch parts;
    const std::string rest = line.substr(std::min(line.size(), width));
    if (line.compare(0, width, szColumns) != 0 || !std::regex_match(rest, parts, movesPart))
        return "thinking line out of form";
    t.ponder = parts[1];
    t.first = parts[2];
    t.mark = parts[3].length() ? parts[3].str()[0] : 0;
    t.moves.push_back(t.first);
    std::istringstream more(parts[4]);
    std::string text;
    while (more >> text) t.moves.push_back(text);
    thought = t;
    return nullptr;
}

// Asks quietly: false, and the thought as it was, when the line is no
// thinking line in form.
inline bool IsThinkingLine(const std::string& line, ThinkingLine* pThought = nullptr) {
    ThinkingLine thought;
    if (ReadThinkingLine(line, thought)) return false;
    if (pThought) *pThought = thought;
    return true;
}

// For a line that must be a thinking line: false with a failure when it is
// none or out of form.
inline bool ParseThinkingLine(const std::string& line, ThinkingLine& thought) {
    const char* szFault = ReadThinkingLine(line, thought);
    if (szFault) ADD_FAILURE() << szFault << ": \"" << line << "\"";
    return !szFault;
}

}  // namespace front_end
