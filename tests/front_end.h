#pragma once

// A small front end for the tests: it runs the engine program in a directory
// of its own through pipes, writes lines to it and reads its lines with a time
// limit, so that a hung engine fails a test instead of hanging it.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/console.h"

namespace front_end {

namespace fs = std::filesystem;

inline const int TIMEOUT_MS = 30000;  // only a hung engine gets near this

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

inline void StartEngine(EngineRun& run, const fs::path& dir) {
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    run.pid = fork();
    ASSERT_GE(run.pid, 0);
    if (run.pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        // With the test program's own 0 or 1 closed, a pipe end may be that
        // descriptor already.
        if (in[0] != 0) {
            dup2(in[0], 0);
            close(in[0]);
        }
        if (out[1] != 1) {
            dup2(out[1], 1);
            close(out[1]);
        }
        close(in[1]);
        close(out[0]);
        execl(VARDENO_EXE, VARDENO_EXE, (char*)nullptr);
        _exit(127);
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
    run.output.append(buffer, n);
    return true;
}

// The next line of output without its line end.
inline std::string ReadLine(EngineRun& run) {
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
inline std::string ReadRest(EngineRun& run) {
    while (ReadMore(run)) {
    }
    std::string rest = run.output;
    run.output.clear();
    return rest;
}

// The exit status; an engine that does not end is killed and gets -1.
inline int WaitForExit(EngineRun& run) {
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

inline std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace front_end
