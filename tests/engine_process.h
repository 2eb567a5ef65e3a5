#pragma once

// Engine programs for the tests: one runs in a directory of its own through
// pipes, the test writes lines to it and reads its lines with a time limit,
// so that a hung engine fails a test instead of hanging it; or it runs to its
// end with arguments and its input from a file.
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
#include <filesystem>
#include <fstream>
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
#include <termios.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <pty.h>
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

// The launcher's words and the engine program, as execvp takes them.
struct EngineCommandLine {
    std::vector<std::string> words;
    std::vector<char*> argv;
    EngineCommandLine(const EngineCommandLine&) = delete;  // argv points into words
    EngineCommandLine() : words(Launcher()) {
        words.push_back(EngineProgram());
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
    }
};

// Starts the engine in the directory with pipes for its input and output; or,
// given a file of commands, with that file for its input and its output thrown away.
inline void StartEngine(EngineRun& run, const fs::path& dir, const fs::path& commands = {}) {
    signal(SIGPIPE, SIG_IGN);
    // the whole command line before the fork: the child only swaps descriptors
    const EngineCommandLine command;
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
        execvp(command.argv[0], command.argv.data());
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

// A person at a terminal: the engine's input is a pseudo-terminal, whose
// other end the test writes to, and its output a pipe as usual. Linux only,
// and a Linux program only: wine gives a Windows program a console its own way.
inline bool TerminalSessionsRun() {
#ifdef __linux__
    return !IsWindowsProgram(EngineProgram());
#else
    return false;
#endif
}

// Starts the engine in the directory with a terminal for its input; the
// terminal echoes nothing, so that the output holds only what the engine wrote.
inline void StartEngineAtTerminal(EngineRun& run, const fs::path& dir) {
#ifdef __linux__
    signal(SIGPIPE, SIG_IGN);
    const EngineCommandLine command;
    int typist = -1, terminal = -1, out[2] = {-1, -1};
    ASSERT_EQ(openpty(&typist, &terminal, nullptr, nullptr, nullptr), 0);
    termios modes;
    ASSERT_EQ(tcgetattr(terminal, &modes), 0);
    modes.c_lflag &= ~(tcflag_t)(ECHO | ECHONL);
    ASSERT_EQ(tcsetattr(terminal, TCSANOW, &modes), 0);
    ASSERT_EQ(pipe(out), 0);
    run.pid = fork();
    ASSERT_GE(run.pid, 0);
    if (run.pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        dup2(terminal, 0);
        dup2(out[1], 1);
        for (int fd : {typist, terminal, out[0], out[1]})
            if (fd > 1) close(fd);
        execvp(command.argv[0], command.argv.data());
        _exit(127);
    }
    close(terminal);
    close(out[1]);
    run.toEngine = typist;
    run.fromEngine = out[0];
#else
    (void)run;
    (void)dir;
    FAIL() << "no pseudo-terminal here";
#endif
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

// Sends the input at once, closes it, and collects all output and the exit
// status. At a terminal the engine prompts, and the input goes only after the
// first prompt: the engine drops what was typed before it was ready. It stays
// open until the engine has ended, which the input's quit sees to.
inline Session RunSession(const char* szIni, const std::string& input, bool bTerminal = false) {
    WorkDir dir(szIni);
    EngineRun run;
    const std::string start = (szIni ? "" : NOT_FOUND) + Banner() + (bTerminal ? "> " : "");
    if (bTerminal) {
        StartEngineAtTerminal(run, dir.path);
        while (run.output.size() < start.size() && ReadMore(run)) {
        }
    } else {
        StartEngine(run, dir.path);
    }
    Send(run, input);
    if (!bTerminal) CloseInput(run);
    std::string all = ReadRest(run);
    Session session{"", WaitForExit(run)};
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

#endif  // FRONT_END_RUNS_PROGRAMS

}  // namespace front_end
