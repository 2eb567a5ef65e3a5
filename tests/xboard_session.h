#pragma once

// A scripted xboard front end for the tests: one engine in a directory of its
// own, talked to line by line.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine_process.h"

namespace front_end {

#if FRONT_END_RUNS_PROGRAMS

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

}  // namespace front_end
