// The settings table and the doors to it: the settings file, UCI's setoption,
// xboard's option and commands; the readings they share, and what becomes of
// a setting that comes while the engine searches, through the real program.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <memory>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "egtb/syzygy.h"
#include "engine/settings.h"
#include "tests/xboard_session.h"

namespace {

std::string Lower(const char* szText) {
    std::string text = szText;
    for (char& c : text) c = (char)tolower((unsigned char)c);
    return text;
}

// A name that two rows share sets the first and leaves the other at its
// default for ever; a row no value can reach, or whose default lies outside
// its range, is as wrong.
TEST(SettingsTable, EveryRowIsReachableAndSound) {
    std::set<std::string> uci, xboard, commands, keys;
    for (int i = 0; i < nSettings; i++) {
        const Setting& s = settingTable[i];
        const char* szName = s.szUci ? s.szUci : s.szXboard ? s.szXboard : s.szIni ? s.szIni : "(no name)";
        SCOPED_TRACE(szName);
        EXPECT_TRUE(s.szUci || s.szXboard || s.szCommand || s.szIni);
        if (s.szUci) {
            EXPECT_TRUE(uci.insert(Lower(s.szUci)).second);
        }
        if (s.szXboard) {
            EXPECT_TRUE(xboard.insert(s.szXboard).second);
            // front ends split the option feature at blanks
            EXPECT_EQ(strchr(s.szXboard, ' '), nullptr);
        }
        if (s.szCommand) {
            EXPECT_TRUE(commands.insert(s.szCommand).second);
        }
        if (s.szIni) {
            for (const std::string& key : keys) {
                EXPECT_NE(Lower(s.szIni).rfind(key, 0), 0u) << key;
                EXPECT_NE(key.rfind(Lower(s.szIni), 0), 0u) << key;
            }
            keys.insert(Lower(s.szIni));
        }
        switch (s.nKind) {
        case SETTING_CHECK:
        case SETTING_SPIN:
            EXPECT_LE(s.nLow, s.nDefault);
            EXPECT_LE(s.nDefault, s.nHigh);
            if (s.nKind == SETTING_CHECK) {
                EXPECT_EQ(s.nLow, 0);
                EXPECT_EQ(s.nHigh, 1);
            }
            // a home, or none only for a check that is always shown off
            EXPECT_TRUE(s.pnValue || (s.Get && s.Put) || (s.nKind == SETTING_CHECK && !s.szIni)) << szName;
            break;
        case SETTING_STRING:
            // a text nobody reads needs no home
            if (s.nFlags & SETTING_UCI_UNANNOUNCED) {
                EXPECT_EQ(s.szText, nullptr);
                break;
            }
            ASSERT_NE(s.szText, nullptr);
            EXPECT_GT(s.nTextSize, 0u);
            // what a search keeps for later fits whole
            EXPECT_LE(s.nTextSize, (size_t)SYZYGY_PATH_SIZE);
            break;
        case SETTING_BUTTON:
            EXPECT_NE(s.Use, nullptr);
            EXPECT_EQ(s.nDuringSearch, DURING_SEARCH_NOW);
            break;
        default:
            ADD_FAILURE() << "kind " << s.nKind;
        }
    }
}

// One reading of numbers for the file and both protocols: blanks, a sign,
// digits up to the first non-digit, with what lies past the int range kept
// out of every range.
TEST(SettingsReading, Numbers) {
    const struct {
        const char* szText;
        bool bNumber;
        long long nValue;
    } cases[] = {
        {"42", true, 42},          {"  -7cp", true, -7},   {"+3", true, 3},
        {"\t12", true, 12},        {"1.5", true, 1},       {"0x10", true, 0},
        {"", false, 0},            {"x", false, 0},        {"-", false, 0},
        {"- 3", false, 0},         {"2147483647", true, INT_MAX},
        {"99999999999", true, INT_MAX + 1LL},             {"-99999999999", true, -(INT_MAX + 1LL)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szText);
        long long value = 5;
        EXPECT_EQ(ReadNumber(c.szText, value), c.bNumber);
        EXPECT_EQ(value, c.nValue);
    }
}

// One reading of truth words: the word itself, case ignored, blanks after it
// but none before (the settings file's "logfile= 1" stays off).
TEST(SettingsReading, TruthWords) {
    const struct {
        const char* szText;
        int nValue;  // -1: no truth word
    } cases[] = {
        {"true", 1}, {"TRUE", 1}, {"On", 1},  {"1", 1},      {"1 \n", 1},   {"false", 0}, {"Off", 0},
        {"0", 0},    {"0\r\n", 0}, {" 1", -1}, {"yes", -1}, {"no", -1},    {"2", -1},    {"10", -1},
        {"", -1},    {"truex", -1}, {"o", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szText);
        int value = 7;
        EXPECT_EQ(ReadTruth(c.szText, value), c.nValue >= 0);
        EXPECT_EQ(value, c.nValue >= 0 ? c.nValue : 7);
    }
}

#if FRONT_END_RUNS_PROGRAMS

using front_end::FrontEnd;

bool StartsWith(const std::string& line, const std::string& start) { return line.rfind(start, 0) == 0; }

// An engine that has answered uci.
struct UciFrontEnd : FrontEnd {
    UciFrontEnd() : FrontEnd({.bXboard = false}) {
        Send("uci\n");
        ReadThrough("uciok");
    }
};

// The lines through the pong of a ping sent after the commands.
std::vector<std::string> Synced(FrontEnd& fe, const std::string& commands) {
    static int number = 0;
    const std::string pong = "pong " + std::to_string(++number);
    fe.Send(commands + "ping " + std::to_string(number) + "\n");
    return fe.ReadThrough([&pong](const std::string& line) { return line == pong; });
}

// What an option line among the lines shows as the option's value: UCI's
// default, xboard's first word after the kind; "" when no line names it.
std::string Shown(const std::vector<std::string>& lines, bool bUci, const std::string& name) {
    for (const std::string& line : lines) {
        if (bUci && StartsWith(line, "option name " + name + " type ")) {
            const size_t at = line.find(" default ");
            if (at == std::string::npos) return "";
            const std::string rest = line.substr(at + 9);
            return rest.substr(0, rest.find(' '));
        }
        if (!bUci && StartsWith(line, "feature option=\"" + name + " -")) {
            const std::string rest = line.substr(line.find(' ', 16) + 1);
            const size_t at = rest.find(' ');
            const std::string value = at == std::string::npos ? "" : rest.substr(at + 1);
            return value.substr(0, value.find_first_of(" \""));
        }
    }
    return "";
}

// A value out of range or none at all is answered alike in both protocols:
// the option, what came and what was set or kept; the settings named by
// xboard's commands answer so too.
TEST(SettingsConsole, OddValuesAreToldAlikeInBothProtocols) {
    struct OddCase {
        const char* szUci;     // the UCI option
        const char* szSend;    // xboard's line before the value
        const char* szXboard;  // the name xboard's line gives
        const char* szValue;
        const char* szTold;    // after the name and ": "
    };
    const OddCase cases[] = {
        {"MultiPV", "option MultiPV=", "MultiPV", "0", "\"0\" is out of range 1 to 64, set to 1"},
        {"MultiPV", "option MultiPV=", "MultiPV", "65", "\"65\" is out of range 1 to 64, set to 64"},
        {"SyzygyProbeDepth", "option SyzygyProbeDepth=", "SyzygyProbeDepth", "-5",
         "\"-5\" is out of range 1 to 100, set to 1"},
        {"EGTB Compression", "option EGTB_Compression=", "EGTB_Compression", "12",
         "\"12\" is out of range 0 to 9, set to 9"},
        {"LevelSeed", "option LevelSeed=", "LevelSeed", "99999999999",
         "\"99999999999\" is out of range 0 to 2147483647, set to 2147483647"},
        {"UCI_Elo", "option UCI_Elo=", "UCI_Elo", "x", "\"x\" is not a number, kept 2300"},
        {"UCI_Elo", "option UCI_Elo=", "UCI_Elo", "", "\"\" is not a number, kept 2300"},
        {"Threads", "cores ", "cores", "0", "\"0\" is out of range 1 to 64, set to 1"},
        {"Threads", "cores ", "cores", "two", "\"two\" is not a number, kept 1"},
        {"Hash", "memory ", "memory", "0", "\"0\" is out of range 1 to 2048, set to 1"},
        {"Hash", "option Hash=", "Hash", "-", "\"-\" is not a number, kept 1"},
        {"Syzygy50MoveRule", "option Syzygy50MoveRule=", "Syzygy50MoveRule", "yes",
         "\"yes\" is not true, false, on, off, 1 or 0; kept true"},
        {"OwnBook", "option Book=", "Book", " 1", "\" 1\" is not true, false, on, off, 1 or 0; kept true"},
        {"UCI_LimitStrength", "option UCI_LimitStrength=", "UCI_LimitStrength", "2",
         "\"2\" is not true, false, on, off, 1 or 0; kept false"},
    };
    UciFrontEnd uci;
    FrontEnd xboard;
    for (const OddCase& c : cases) {
        SCOPED_TRACE(std::string(c.szSend) + c.szValue);
        uci.Send(std::string("setoption name ") + c.szUci + " value " + c.szValue + "\nisready\n");
        EXPECT_EQ(uci.ReadThrough("readyok"), (std::vector<std::string>{
                                                  "info string " + std::string(c.szUci) + ": " + c.szTold, "readyok"}));
        const std::vector<std::string> lines = Synced(xboard, std::string(c.szSend) + c.szValue + "\n");
        ASSERT_EQ(lines.size(), 2u) << lines.back();
        EXPECT_EQ(lines[0], "# " + std::string(c.szXboard) + ": " + c.szTold);
    }
    EXPECT_EQ(uci.Quit(), 0);
    EXPECT_EQ(xboard.Quit(), 0);
}

// The truth words are the same in the settings file, under UCI and under
// xboard: each source first turns the level on, then gives the word, which
// turns it off, leaves it on, or, being none, changes nothing.
TEST(SettingsConsole, TruthWordsReadAlikeEverywhere) {
    const struct {
        const char* szWord;
        bool bOn;
    } cases[] = {
        {"1", true},  {"TRUE", true},   {"on", true},  {"0", false},  {"false", false},
        {"OFF", false}, {"yes", true},  {"no", true},  {" 0", true},  {"", true},  {"00", true},
    };
    UciFrontEnd uci;
    FrontEnd xboard;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.szWord + "\"");
        const std::string word = c.szWord;

        front_end::Session file = front_end::RunSession(
            ("limitstrength=1\nlimitstrength=" + word + "\n").c_str(), "xboard\nprotover 2\nquit\n");
        std::vector<std::string> lines;
        for (size_t at = 0, end; (end = file.output.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(file.output.substr(at, end - at));
        EXPECT_EQ(Shown(lines, false, "UCI_LimitStrength"), c.bOn ? "1" : "0") << "settings file";

        uci.Send("setoption name UCI_LimitStrength value true\nsetoption name UCI_LimitStrength value " + word +
                 "\nuci\n");
        EXPECT_EQ(Shown(uci.ReadThrough("uciok"), true, "UCI_LimitStrength"), c.bOn ? "true" : "false") << "UCI";

        lines = Synced(xboard, "option UCI_LimitStrength=1\noption UCI_LimitStrength=" + word + "\nprotover 2\n");
        EXPECT_EQ(Shown(lines, false, "UCI_LimitStrength"), c.bOn ? "1" : "0") << "xboard";
    }
    EXPECT_EQ(uci.Quit(), 0);
    EXPECT_EQ(xboard.Quit(), 0);
}

// ---------------------------------------------------------------------------
// A setting that comes while the engine searches, as the option lines show
// it while the search runs and once it has ended: taken at once (what only
// the output or the next search reads), after the search (what the search
// or its helpers read), or, in an analysis, at once with the analysis
// starting again from depth 1 on the same position.

enum Search { UCI_INFINITE, UCI_DEPTH, UCI_PONDER, XB_ANALYSIS, XB_THINKING, XB_PONDERING };

struct DuringCase {
    Search search;
    const char* szName;    // the option, as the option lines name it
    const char* szValue;   // as the protocol writes it
    const char* szDuring;  // what the option lines show while the search runs
    bool bRestarts;        // the analysis starts again
};

// Each case in a fresh engine: the searches, how they end, and the lines up
// to their end.
struct SearchSteps {
    bool bUci;
    const char* szStart;
    const char* szEnd;
};

const SearchSteps STEPS[] = {
    {true, "position startpos\ngo infinite\n", "stop\n"},
    {true, "position startpos\ngo depth 60\n", "stop\n"},
    {true, "position startpos moves e2e4\ngo ponder\n", "stop\n"},
    {false, "", "exit\n"},  // front_end::ANALYSING
    {false, "", "?\n"},     // front_end::THINKING: e4d5 is played, and then the engine ponders
    {false, "", "force\n"},  // front_end::PONDERING, waiting at its depth limit
};

const char* const NOWHERE = "/nowhere/tables";

const DuringCase duringCases[] = {
    // UCI's go infinite is its analysis
    {UCI_INFINITE, "Ponder", "true", "true", false},
    {UCI_INFINITE, "OwnBook", "false", "false", false},
    {UCI_INFINITE, "Move Overhead", "100", "100", false},
    {UCI_INFINITE, "Hash", "16", "128", false},
    {UCI_INFINITE, "Threads", "2", "1", false},
    {UCI_INFINITE, "UCI_Chess960", "true", "false", false},
    {UCI_INFINITE, "UCI_LimitStrength", "true", "false", false},
    {UCI_INFINITE, "UCI_Elo", "1500", "2300", false},
    {UCI_INFINITE, "LevelSeed", "7", "0", false},
    {UCI_INFINITE, "MultiPV", "2", "2", true},
    {UCI_INFINITE, "SyzygyPath", NOWHERE, NOWHERE, true},
    {UCI_INFINITE, "SyzygyProbeLimit", "5", "5", true},
    {UCI_INFINITE, "Syzygy50MoveRule", "false", "false", true},
    {UCI_INFINITE, "EGTB Compression", "3", "3", true},
    // a game search keeps what would restart an analysis until it has ended
    {UCI_DEPTH, "MultiPV", "2", "1", false},
    {UCI_DEPTH, "SyzygyPath", NOWHERE, "<empty>", false},
    {UCI_DEPTH, "SyzygyProbeDepth", "3", "1", false},
    {UCI_DEPTH, "Hash", "16", "128", false},
    {UCI_PONDER, "MultiPV", "2", "1", false},
    {UCI_PONDER, "EGTB Folder", NOWHERE, "<empty>", false},
    {XB_ANALYSIS, "Book", "0", "0", false},
    {XB_ANALYSIS, "Side_To_Move_Scores", "1", "1", false},
    {XB_ANALYSIS, "Hash", "16", "128", false},
    {XB_ANALYSIS, "Threads", "2", "1", false},
    {XB_ANALYSIS, "UCI_Elo", "1500", "2300", false},
    {XB_ANALYSIS, "MultiPV", "2", "2", true},
    {XB_ANALYSIS, "EGTB_Compression", "3", "3", true},
    {XB_ANALYSIS, "Syzygy50MoveRule", "0", "0", true},
    {XB_THINKING, "MultiPV", "2", "1", false},
    {XB_THINKING, "SyzygyProbeLimit", "5", "7", false},
    {XB_THINKING, "Mates_As_100000_Plus_Moves", "1", "1", false},
    {XB_PONDERING, "UCI_LimitStrength", "1", "0", false},
    {XB_PONDERING, "EGTB_Folder", NOWHERE, "", false},
};

// A line of depth 1: the analysis has started again.
bool FirstDepth(bool bUci, const std::string& line) {
    return bUci ? StartsWith(line, "info depth 1 ") : front_end::Depth(line) == 1;
}

bool Ended(bool bUci, const std::string& line) {
    return bUci ? StartsWith(line, "bestmove") : StartsWith(line, "move ");
}

TEST(SettingsConsole, DuringASearch) {
    for (const DuringCase& c : duringCases) {
        const SearchSteps& steps = STEPS[c.search];
        SCOPED_TRACE(std::string(steps.szStart) + c.szName + "=" + c.szValue + " " + steps.szEnd);
        std::unique_ptr<FrontEnd> fe = steps.bUci ? std::make_unique<UciFrontEnd>() : std::make_unique<FrontEnd>();
        const bool bUci = steps.bUci;
        const std::string options = bUci ? "uci\n" : "protover 2\n";
        const std::string optionsEnd = bUci ? "uciok" : "feature done=1";
        // the search runs
        if (bUci) {
            fe->Send(steps.szStart);
            fe->ReadThrough("info depth 2 ");
        } else {
            fe->Send("post\n");
            front_end::EnterMode(*fe, c.search == XB_ANALYSIS   ? front_end::ANALYSING
                                      : c.search == XB_THINKING ? front_end::THINKING
                                                                : front_end::PONDERING);
        }
        const std::string set = bUci ? std::string("setoption name ") + c.szName + " value " + c.szValue + "\n"
                                     : std::string("option ") + c.szName + "=" + c.szValue + "\n";
        fe->Send(set + options);
        std::vector<std::string> lines = fe->ReadThrough(optionsEnd);
        EXPECT_EQ(Shown(lines, bUci, c.szName), c.szDuring) << "while the search runs";
        bool restarted = false, ended = false;
        for (const std::string& line : lines) {
            restarted = restarted || FirstDepth(bUci, line);
            ended = ended || Ended(bUci, line);
        }
        if (c.bRestarts && !restarted) {
            lines = fe->ReadThrough([bUci](const std::string& line) { return FirstDepth(bUci, line) || Ended(bUci, line); });
            restarted = FirstDepth(bUci, lines.back());
            ended = Ended(bUci, lines.back());
        }
        EXPECT_EQ(restarted, c.bRestarts);
        EXPECT_FALSE(ended) << "the search ended before it was told to";

        fe->Send(steps.szEnd + options);
        lines = fe->ReadThrough(optionsEnd);
        EXPECT_EQ(Shown(lines, bUci, c.szName), c.szValue) << "once the search has ended";
        int ends = 0;
        for (const std::string& line : lines) ends += Ended(bUci, line);
        EXPECT_EQ(ends, c.search == XB_ANALYSIS || c.search == XB_PONDERING ? 0 : 1);
        EXPECT_EQ(fe->Quit(), 0);
    }
}

// Several lines asked for during go infinite: the analysis starts again and
// shows them at every depth, and its bestmove comes only after stop.
TEST(SettingsConsole, MultiPvDuringUciAnalysis) {
    UciFrontEnd fe;
    fe.Send("position startpos moves e2e4 e7e5\ngo infinite\n");
    fe.ReadThrough("info depth 3 ");
    fe.Send("setoption name MultiPV value 3\n");
    bool again = false;
    std::vector<std::string> lines = fe.ReadThrough([&again](const std::string& line) {
        again = again || StartsWith(line, "info depth 1 ");
        return again && StartsWith(line, "info depth 5 ");
    });
    fe.Send("stop\n");
    const std::vector<std::string> end = fe.ReadThrough("bestmove");
    lines.insert(lines.end(), end.begin(), end.end() - 1);
    // from the analysis that started again: its depths 1 to 4, whole
    size_t first = 0;
    while (first < lines.size() && !StartsWith(lines[first], "info depth 1 ")) first++;
    ASSERT_LT(first, lines.size());
    for (int depth = 1; depth <= 4; depth++) {
        SCOPED_TRACE(depth);
        std::set<std::string> shown;
        for (size_t i = first; i < lines.size(); i++) {
            EXPECT_FALSE(StartsWith(lines[i], "bestmove")) << lines[i];
            if (!StartsWith(lines[i], "info depth " + std::to_string(depth) + " ")) continue;
            const size_t at = lines[i].find(" multipv ");
            ASSERT_NE(at, std::string::npos) << lines[i];
            shown.insert(lines[i].substr(at + 9, lines[i].find(' ', at + 9) - at - 9));
        }
        EXPECT_EQ(shown, (std::set<std::string>{"1", "2", "3"}));
    }
    EXPECT_EQ(fe.Quit(), 0);
}

// A tablebase path while the engine thinks on its move waits for the move:
// the search goes on, its features answered meanwhile, until ? ends it, and
// the tables start afresh after the move. (It had stopped the search and
// played at once.)
TEST(SettingsConsole, TablebasePathWhileThinkingWaitsForTheMove) {
    FrontEnd fe;
    fe.Send("post\n");
    front_end::EnterMode(fe, front_end::THINKING);
    const std::string nowhere = NOWHERE;
    fe.Send("egtpath syzygy " + nowhere + "\nprotover 2\n?\nping 1\n");
    std::vector<std::string> seen;
    for (const std::string& line : fe.ReadThrough("pong 1")) {
        if (front_end::IsThinkingLine(line) || (StartsWith(line, "feature ") && line != "feature done=1")) continue;
        seen.push_back(line);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"feature done=1", "", "move e4d5",
                                              "# Syzygy folder " + nowhere + " does not exist",
                                              "# found no Syzygy tables in " + nowhere, "pong 1"}));
    EXPECT_EQ(fe.Quit(), 0);
}

#endif  // FRONT_END_RUNS_PROGRAMS

}  // namespace
