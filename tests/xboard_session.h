#pragma once

// A scripted xboard front end for the tests: one engine in a directory of its
// own, talked to line by line; the modes it is brought into, and what it shows
// there.

#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/engine_process.h"
#include "tests/thinking_lines.h"

namespace front_end {

// ---------------------------------------------------------------------------
// What the engine shows.

// The features the engine announces on protover 2 before the ones that
// settings add, and before done=1.
inline const std::string FEATURES_BEFORE =
    "feature done=0\n"
    "feature setboard=1 playother=1 draw=1 ping=1\n"
    "feature sigint=0 sigterm=0 reuse=0 analyze=1\n"
    "feature variants=\"normal,fischerandom\"\n"
    "feature myname=\"" + std::string(VERSION_NAME) + "\"\n"
    "feature exclude=1\n"
    "feature egt=\"syzygy,gaviota\"\n";

// The settings a GUI's engine dialog shows, in the settings table's order;
// threads and hash only where xboard's own cores and memory are not
// announced (smp=1).
inline std::string OptionFeatures(bool smp) {
    std::string features;
    if (!smp) features += "feature option=\"Hash -spin 128 1 2048\"\nfeature option=\"Threads -spin 1 1 64\"\n";
    return features +
           "feature option=\"Clear_Hash -button\"\n"
           "feature option=\"Book -check 1\"\n"
           "feature option=\"BookFile -file \"\n"
           "feature option=\"BookBestMove -check 0\"\n"
           "feature option=\"BookDepth -spin 60 1 200\"\n"
           "feature option=\"EGTB_Folder -path \"\n"
           "feature option=\"EGTB_Compression -spin 4 0 9\"\n"
           "feature option=\"SyzygyProbeDepth -spin 1 1 100\"\n"
           "feature option=\"Syzygy50MoveRule -check 1\"\n"
           "feature option=\"SyzygyProbeLimit -spin 7 0 7\"\n"
           "feature option=\"MultiPV -spin 1 1 64\"\n"
           "feature option=\"Side_To_Move_Scores -check 0\"\n"
           "feature option=\"Mates_As_100000_Plus_Moves -check 0\"\n"
           "feature option=\"UCI_LimitStrength -check 0\"\n"
           "feature option=\"UCI_Elo -spin 2300 800 2300\"\n"
           "feature option=\"LevelSeed -spin 0 0 2147483647\"\n";
}

// A search that has reached its depth limit waits with this line.
inline const std::string MAX_DEPTH = "<max search depth reached ... waiting for command>";

// What the front end shows besides thinking lines and the trace of eval.
inline std::vector<std::string> Shown(const std::vector<std::string>& lines) {
    std::vector<std::string> shown;
    for (const std::string& line : lines)
        if (!IsThinkingLine(line) && line.rfind("Eval = ", 0) != 0 && line.rfind("score = ", 0) != 0 &&
            line.rfind("static evaluation of ", 0) != 0)
            shown.push_back(MaskTimes(line));
    return shown;
}

// Placement, side to move, castling and en passant from the line of eval.
inline std::string FenOfEval(const std::string& line) {
    std::smatch m;
    static const std::regex pattern(R"(^static evaluation of (\S+ \S+ \S+ \S+) )");
    return std::regex_search(line, m, pattern) ? std::string(m[1]) : "no eval: " + line;
}

// The reply the log says the engine ponders on last.
inline std::string PonderingOn(const std::string& log) {
    size_t at = log.rfind("Pondering on ");
    if (at == std::string::npos) return "";
    at += 13;
    return log.substr(at, log.find('\n', at) - at);
}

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
    bool bXboard = true;        // send xboard, then read through the banner; false: send and read nothing yet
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
        // the banner ends with an empty line; a kibitzing engine greets after it
        std::string line;
        while (NextLine(line) && line != "feature done=0") {
        }
        EXPECT_TRUE(NextLine(line) && line.empty()) << line;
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

// The game position as eval shows it, after the engine has taken the lines.
inline std::string FenAfter(FrontEnd& fe, const std::string& lines, std::vector<std::string>* pSeen = nullptr) {
    fe.Send(lines + "eval\n");
    std::vector<std::string> seen = fe.ReadThrough("static evaluation of ");
    if (pSeen) *pSeen = seen;
    return FenOfEval(seen.back());
}

// ---------------------------------------------------------------------------
// The engine in each of its modes. Black offers its queen: after d8d5 White
// wins it with e4d5 at any depth, and the engine has a history to undo.

inline const char* const QUEEN_OFFERED = "rnbqkbnr/ppp1pppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2";

// What eval shows of the positions the games pass through.
inline const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
inline const std::string OFFERED = "rnbqkbnr/ppp1pppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -";
inline const std::string HANGS = "rnb1kbnr/ppp1pppp/8/3q4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -";
inline const std::string TAKEN = "rnb1kbnr/ppp1pppp/8/3P4/8/8/PPPP1PPP/RNBQKBNR b KQkq -";

struct Mode {
    const char* szName;
    std::string commands;  // bring an idle engine into the mode
    LinePredicate ready;   // the line after which the engine is in the mode; null: at once
};

// The engine plays White and thinks on e4d5 for as long as no command stops it.
inline const Mode THINKING = {"thinking", std::string("hard\nst 1000\nsetboard ") + QUEEN_OFFERED + "\nd8d5\ngo\n",
                              [](const std::string& line) { return Depth(line) >= 3; }};
// The engine has played e4d5 and ponders on Black's expected reply at its depth limit.
inline const Mode PONDERING = {"pondering", std::string("hard\nsd 3\nsetboard ") + QUEEN_OFFERED + "\nd8d5\ngo\n",
                               [](const std::string& line) { return line == MAX_DEPTH; }};
// Analysis of the position with the queen hanging, White to move.
inline const Mode ANALYSING = {"analysing", std::string("setboard ") + QUEEN_OFFERED + "\nd8d5\nanalyze\n",
                               [](const std::string& line) { return Depth(line) >= 3; }};

inline void EnterMode(FrontEnd& fe, const Mode& mode) {
    fe.Send(mode.commands);
    if (mode.ready) fe.ReadThrough(mode.ready);
}

#endif  // FRONT_END_RUNS_PROGRAMS

}  // namespace front_end
