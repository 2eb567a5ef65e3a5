#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "test_positions.h"
#include "thinking_lines.h"
#include "xboard_session.h"

namespace {

using namespace front_end;

// ---------------------------------------------------------------------------
// Reading what the engine prints.

const std::string NO_MOVES = "<no legal moves ... waiting for command>";

std::string Refused(const std::string& word, const char* szMode) {
    return word + " command not handled while engine is " + szMode;
}

// An expected line that ends in "*" stands for every line that begins like it.
void ExpectLines(const std::vector<std::string>& shown, const std::vector<std::string>& expected) {
    bool bSame = shown.size() == expected.size();
    for (size_t i = 0; bSame && i < shown.size(); i++) {
        const std::string& pattern = expected[i];
        bSame = !pattern.empty() && pattern.back() == '*'
                    ? shown[i].compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0
                    : shown[i] == pattern;
    }
    if (bSame) return;
    std::string text = "the front end saw:\n";
    for (const std::string& line : shown) text += "  \"" + line + "\"\n";
    text += "instead of:\n";
    for (const std::string& line : expected) text += "  \"" + line + "\"\n";
    ADD_FAILURE() << text;
}

// ---------------------------------------------------------------------------
// Positions beside the ones the session tests share (xboard_session.h).

const char* const PAWN_ENDING = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
const char* const ROOK_MATES = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";  // a1a8 mates
// White's king has one legal move, h1h2, and then one back.
const char* const KING_SHUTTLE = "k5r1/8/8/8/8/8/8/5b1K w - - 0 1";

// What eval shows of more positions the games pass through.
const std::string AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3";
const std::string HANGS_BLACK_TO_MOVE = "rnb1kbnr/ppp1pppp/8/3q4/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -";
const std::string TAKEN_WHITE_TO_MOVE = "rnb1kbnr/ppp1pppp/8/3P4/8/8/PPPP1PPP/RNBQKBNR w KQkq -";
const std::string ENDING = "4k3/8/8/8/8/8/4P3/4K3 w - -";
const std::string ROOK_MATED = "R5k1/5ppp/8/8/8/8/8/6K1 b - -";

// ---------------------------------------------------------------------------
// The engine in each of its modes, and what every command does there.

const Mode IDLE = {"idle", "", nullptr};

struct RowCase {
    const char* szName;
    std::string input;                  // eval follows
    std::vector<std::string> expected;  // shown lines, thinking lines left out
    std::string fen;                    // the game position at eval
    bool bSilent = false;               // no thinking line after the first shown line
    bool bRestarts = false;             // the search starts again from depth 1
};

void RunRow(const Mode& mode, const std::vector<RowCase>& cases) {
    for (const RowCase& c : cases) {
        SCOPED_TRACE(std::string(mode.szName) + ": " + c.szName);
        FrontEnd fe;
        EnterMode(fe, mode);
        std::vector<std::string> lines;
        EXPECT_EQ(FenAfter(fe, c.input, &lines), c.fen);
        ExpectLines(Shown(lines), c.expected);
        if (c.bSilent) {
            size_t i = 0;
            while (i < lines.size() && IsThinkingLine(lines[i])) i++;
            for (; i < lines.size(); i++) EXPECT_FALSE(IsThinkingLine(lines[i])) << lines[i];
        }
        if (c.bRestarts) {
            bool bFromDepthOne = false;
            for (const std::string& line : lines) bFromDepthOne |= Depth(line) == 1;
            EXPECT_TRUE(bFromDepthOne);
        }
    }
}

TEST(EngineLoop, CommandsWhileIdle) {
    const std::string mateW = std::string("setboard ") + ROOK_MATES + "\n";
    const std::string mateB = "setboard 6k1/5ppp/8/8/8/8/8/R5K1 b - - 0 1\n";
    RunRow(IDLE, {
        {"go: the engine plays the side to move", "sd 1\n" + mateW + "go\n",
         {"", "move a1a8", "1-0 {Checkmate}"}, ROOK_MATED},
        {"new: the engine plays Black and answers White", "new\nsd 1\ne2e4\nforce\nundo\nundo\n",
         {"", "move *"}, START},
        {"white: White to move, the engine plays Black", "sd 1\n" + mateB + "white\nperft 1\na1a8\n",
         {"perft 1 = 17 in time T", "I lost"}, ROOK_MATED},
        {"black: Black to move, the engine plays White", "sd 1\n" + mateW + "black\nperft 1\ng8h8\n",
         {"perft 1 = 8 in time T", "", "move a1a8", "1-0 {Checkmate}"}, "R6k/5ppp/8/8/8/8/8/6K1 b - -"},
        {"playother: the engine plays the side not to move", "sd 1\n" + mateW + "playother\na1a8\n",
         {"I lost"}, ROOK_MATED},
        {"force: moves are only taken", "new\nforce\ne2e4\n", {}, AFTER_E4},
        {"result: the engine plays on no side", "new\nresult 1-0\ne2e4\n", {}, AFTER_E4},
        {"undo, down to an empty history", "e2e4\ne7e5\nundo\nperft 1\nundo\nundo\n",
         {"perft 1 = 20 in time T", "No moves to undo!"}, START},
        // white and black hand the move over; undo still gives the position before the move
        {"white, then undo", "new\nforce\ne2e4\nwhite\nundo\nperft 2\n", {"perft 2 = 400 in time T"}, START},
        {"black, then undo", "new\nforce\ne2e4\ne7e5\nblack\nundo\nperft 2\n", {"perft 2 = 600 in time T"},
         AFTER_E4},
        {"?, post and hint change nothing", "?\npost\nhint\n", {}, START},
        {"nopost: no thinking lines", "nopost\nperft 1\nsd 3\n" + mateW + "go\n",
         {"perft 1 = 20 in time T", "", "move a1a8", "1-0 {Checkmate}"}, ROOK_MATED, true},
    });
}

TEST(EngineLoop, CommandsWhileThinking) {
    const char* t = "thinking";
    RunRow(THINKING, {
        {"go, eval, perft, divide and a move are refused; ? plays the move found so far",
         "go\neval\nperft 1\ndivide 1\ng8f6\n?\nforce\n",
         {Refused("go", t), Refused("eval", t), Refused("perft", t), Refused("divide", t), Refused("g8f6", t),
          "", "move e4d5"},
         TAKEN},
        // The pondering that follows the move must not stay pending once the
        // move is taken back and the engine plays no side.
        {"undo: the engine plays its move first, and that move is taken back", "undo\n", {"", "move e4d5"}, HANGS},
        {"new: nothing is played, a new game", "new\n", {}, START},
        {"setboard: nothing is played, the engine plays no side", std::string("setboard ") + PAWN_ENDING + "\n", {},
         ENDING},
        {"force: nothing is played", "force\n", {}, HANGS},
        // The game stays at the start until a board with kings comes.
        {"setboard without both kings: nothing is played, and go on that board is refused",
         "setboard 8/8/8/8/8/8/8/8 w - - 0 1\n?\ngo\n", {"# no kings on the board: no move"}, START},
        {"white: nothing is played", "white\n", {}, HANGS},
        {"black: nothing is played, Black to move", "black\n", {}, HANGS_BLACK_TO_MOVE},
        {"playother: nothing is played", "playother\n", {}, HANGS},
        {"result: nothing is played", "result 0-1 {White resigns}\n", {}, HANGS},
        {"post and hint run", "post\nhint\n?\nforce\n", {"", "move e4d5"}, TAKEN},
        {"nopost: neither thinking lines nor the last one before the move", "nopost\nperft 1\n?\nforce\n",
         {Refused("perft", t), "", "move e4d5"}, TAKEN, true},
    });
}

TEST(EngineLoop, CommandsWhilePondering) {
    const char* t = "thinking";  // pondering is thinking to the front end
    RunRow(PONDERING, {
        {"go, eval, perft, divide and ? are refused; the search waits on",
         "go\neval\nperft 1\ndivide 1\n?\nforce\n",
         {Refused("go", t), MAX_DEPTH, Refused("eval", t), MAX_DEPTH, Refused("perft", t), MAX_DEPTH,
          Refused("divide", t), MAX_DEPTH, Refused("?", t), MAX_DEPTH},
         TAKEN},
        {"new: the expected reply is taken back, a new game", "new\n", {}, START},
        {"setboard", std::string("setboard ") + PAWN_ENDING + "\n", {}, ENDING},
        {"undo: the expected reply and then the engine's move are taken back", "undo\n", {}, HANGS},
        {"force: the real position stays", "force\n", {}, TAKEN},
        {"white", "white\n", {}, TAKEN_WHITE_TO_MOVE},
        {"black", "black\n", {}, TAKEN},
        {"playother", "playother\n", {}, TAKEN},
        {"result", "result 1-0\n", {}, TAKEN},
        {"post, hint and easy run; the search waits on", "post\nhint\neasy\nforce\n",
         {MAX_DEPTH, MAX_DEPTH, MAX_DEPTH}, TAKEN},
        // The word leaves the expected reply on the board; force takes it back, and no second move.
        {"an unknown word: refused, and the expected reply is taken back once", "foo\nforce\n",
         {"Error (unknown command): foo", MAX_DEPTH}, TAKEN},
        {"a draw offer: declined in silence, the search waits on", "draw\nforce\n", {MAX_DEPTH}, TAKEN},
        // level lifts the depth limit, so the analysis runs on without a wait line of its own
        {"analyze: the analysis runs on the real position", "level 40 5 0\nanalyze\nexit\n", {MAX_DEPTH}, TAKEN},
    });
}

TEST(EngineLoop, CommandsWhileAnalysing) {
    const char* a = "analyzing";
    RunRow(ANALYSING, {
        {"every command that plays, sets sides or needs the engine idle is refused",
         "go\neval\nperft 1\ndivide 1\nforce\nwhite\nblack\nplayother\n?\npost\nnopost\nhint\nresult\nexit\n",
         {Refused("go", a), Refused("eval", a), Refused("perft", a), Refused("divide", a), Refused("force", a),
          Refused("white", a), Refused("black", a), Refused("playother", a), Refused("?", a), Refused("post", a),
          Refused("nopost", a), Refused("hint", a), Refused("result", a)},
         HANGS},
        {"new: the analysis starts again in the new game", "new\nexit\n", {}, START, false, true},
        {"setboard: the analysis starts again on the new position", std::string("setboard ") + PAWN_ENDING + "\nexit\n",
         {}, ENDING, false, true},
        {"setboard without both kings: the analysis waits for the next board",
         "setboard 4k3/8/8/8/8/8/8/8 w - - 0 1\nexit\n", {"# no kings on the board: the analysis waits for a position"},
         START, true},
        {"setboard without both kings, then a board: the analysis starts again on it",
         "setboard 4k3/8/8/8/8/8/8/8 w - - 0 1\nsetboard " + std::string(PAWN_ENDING) + "\nexit\n",
         {"# no kings on the board: the analysis waits for a position"}, ENDING, false, true},
        {"undo: the analysis starts again on the position before", "undo\nexit\n", {}, OFFERED, false, true},
        {"a move is taken and the analysis starts again", "e4d5\nexit\n", {}, TAKEN, false, true},
        {"an unknown word is refused once the analysis has stopped", "foo\nexit\n",
         {"Error (unknown command): foo"}, HANGS, false, true},
        {"exit leaves the analysis; the engine plays no side", "exit\n", {}, HANGS},
    });
}

// remove: the user takes a move pair back, the engine's move and the one
// before it. The engine goes on playing its side, so the user's next move
// gets its answer.
TEST(EngineLoop, RemoveTakesBackAMovePair) {
    struct RemoveCase {
        Mode mode;
        std::vector<std::string> shown;  // after remove, thinking lines left out
        std::string fen;                 // after remove
        bool bPlaysWhite;                // the engine answers d8d5 again
    };
    const Mode ANSWERED = {"idle after its move", std::string("sd 3\nsetboard ") + QUEEN_OFFERED + "\nd8d5\ngo\n",
                           [](const std::string& line) { return line == "move e4d5"; }};
    const Mode ONE_MOVE = {"idle, one move and no side", std::string("setboard ") + QUEEN_OFFERED + "\nforce\nd8d5\n",
                           nullptr};
    const RemoveCase cases[] = {
        {ANSWERED, {}, OFFERED, true},
        {ONE_MOVE, {}, OFFERED, false},
        {IDLE, {"No moves to undo!"}, START, false},
        // The engine plays the move it has found, and that is the first move taken back.
        {THINKING, {"", "move e4d5"}, OFFERED, true},
        // The expected reply goes first, then the engine's move and the user's.
        {PONDERING, {}, OFFERED, true},
    };
    for (const RemoveCase& c : cases) {
        SCOPED_TRACE(c.mode.szName);
        FrontEnd fe;
        EnterMode(fe, c.mode);
        std::vector<std::string> lines;
        EXPECT_EQ(FenAfter(fe, "remove\n", &lines), c.fen);
        ExpectLines(Shown(lines), c.shown);
        if (!c.bPlaysWhite) {
            // nothing is left to take back
            EXPECT_EQ(FenAfter(fe, "remove\n", &lines), c.fen);
            ExpectLines(Shown(lines), {"No moves to undo!"});
            continue;
        }
        fe.Send("sd 3\nd8d5\n");
        EXPECT_EQ(fe.ReadThrough("move ").back(), "move e4d5");
        EXPECT_EQ(FenAfter(fe, "force\n"), TAKEN);
        EXPECT_NE(fe.Log().find("< Finished remove\n"), std::string::npos);
    }
}

// The depth limit of sd belongs to the game it was set for.
TEST(EngineLoop, NewLiftsTheDepthLimit) {
    for (const char* szCommands : {"sd 1\nanalyze\n", "sd 1\nnew\nanalyze\n"}) {
        SCOPED_TRACE(szCommands);
        const bool bLifted = strstr(szCommands, "new") != nullptr;
        FrontEnd fe;
        fe.Send(szCommands);
        const std::string last =
            fe.ReadThrough([](const std::string& line) { return line == MAX_DEPTH || Depth(line) == 2; }).back();
        EXPECT_EQ(last == MAX_DEPTH, !bLifted) << last;
        EXPECT_EQ(fe.Quit("quit"), 0);
    }
}

// The increment of level is a number of seconds with a fraction: the
// thinking time planned from the clock takes its nine tenths in full, the
// ms that the level's log line shows.
TEST(EngineLoop, LevelIncrementInSecondsAndTenths) {
    struct LevelCase {
        const char* szCommands;
        const char* szLevelLog;
        const char* szTimeLog;
    };
    const LevelCase cases[] = {
        {"level 0 0:10 0.1\ntime 1000\n", "nFischerInc = 90, nLevelMoves = 0", "nThinkTime = 223,"},
        {"level 0 1 1.5\ntime 1000\n", "nFischerInc = 1350, nLevelMoves = 0", "nThinkTime = 1483,"},
        {"level 40 5 0.25\ntime 1000\n", "nFischerInc = 225, nLevelMoves = 40", "nThinkTime = 358,"},
        {"level 0 2 12\ntime 12000\n", "nFischerInc = 10800, nLevelMoves = 0", "nThinkTime = 12766,"},
        {"level 40 5 0\ntime 1000\n", "nFischerInc = 0, nLevelMoves = 40", "nThinkTime = 200,"},
        {"level 0 5 -0.5\ntime 1000\n", "nFischerInc = 0, nLevelMoves = 0", "nThinkTime = 133,"},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.szCommands);
        FrontEnd fe;
        fe.Send(std::string(c.szCommands) + "perft 1\n");
        fe.ReadThrough("perft 1 =");
        const std::string log = fe.Log();
        EXPECT_NE(log.find(std::string("< Finished level, ") + c.szLevelLog + "\n"), std::string::npos) << log;
        EXPECT_NE(log.find(std::string("< Finished time -- ") + c.szTimeLog), std::string::npos) << log;
    }
}

// At a terminal the prompt tells which commands were handled.
TEST(EngineLoop, PromptsAtTheConsole) {
    if (!TerminalSessionsRun()) GTEST_SKIP() << "no pseudo-terminal for this program";
    struct PromptCase {
        const char* szName;
        std::string input;
        std::string expected;
    };
    const PromptCase cases[] = {
        {"? while idle only prompts", "?\n", "> "},
        {"remove prompts like undo", "remove\nforce\ne2e4\ne7e5\nremove\nperft 1\n",
         "No moves to undo!\n> > > > > perft 1 = 20 in time T\n> "},
        {"in analysis result is refused without a prompt, force with one; exit holds with one",
         std::string("nopost\nsetboard ") + QUEEN_OFFERED + "\nanalyze\nresult\nforce\nexit\n",
         "> > result command not handled while engine is analyzing\n"
         "force command not handled while engine is analyzing\n> > "},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.szName);
        Session session = RunSession(nullptr, c.input + "quit\n", true);
        EXPECT_EQ(session.output, c.expected);
        EXPECT_EQ(session.nStatus, 0);
    }
}

TEST(EngineLoop, QuitAndExitInEveryMode) {
    for (const Mode* mode : {&IDLE, &THINKING, &PONDERING, &ANALYSING})
        for (const char* szWord : {"quit", "exit"}) {
            SCOPED_TRACE(std::string(szWord) + " while " + mode->szName);
            FrontEnd fe;
            EnterMode(fe, *mode);
            if (mode == &ANALYSING && std::string(szWord) == "exit") {
                // exit only leaves the analysis
                fe.Send("exit\nperft 1\n");
                EXPECT_EQ(MaskTimes(fe.ReadThrough("perft").back()), "perft 1 = 31 in time T");
                EXPECT_EQ(fe.Quit("exit"), 0);
            } else {
                EXPECT_EQ(fe.Quit(szWord), 0);
            }
        }
}

// Under sd the analysis ends at its depth limit; whatever it does then, it
// still takes the front end's commands.
TEST(EngineLoop, AnalysisUnderADepthLimitTakesCommands) {
    FrontEnd fe;
    fe.Send(std::string("sd 2\nsetboard ") + QUEEN_OFFERED + "\nd8d5\nanalyze\n");
    fe.ReadThrough([](const std::string& line) { return Depth(line) == 2; });
    EXPECT_EQ(FenAfter(fe, "e4d5\nexit\n"), TAKEN);
    EXPECT_EQ(fe.Quit(), 0);
}

// ---------------------------------------------------------------------------
// Pondering: the opponent's move arrives.

struct PonderHitCase {
    const char* szName;
    const char* szCommands;     // then the engine plays e4d5 and ponders
    bool bAtDepthLimit;         // wait for the search to reach its depth limit
    const char* szBefore;       // lines sent before the expected reply
    std::vector<std::string> beforeShown;
};

void CheckPonderHit(const PonderHitCase& c) {
    FrontEnd fe;
    fe.Send(std::string(c.szCommands) + "setboard " + QUEEN_OFFERED + "\nd8d5\ngo\n");
    std::vector<std::string> lines = fe.ReadThrough([&](const std::string& line) {
        ThinkingLine thought;
        return c.bAtDepthLimit ? line == MAX_DEPTH : IsThinkingLine(line, &thought) && !thought.ponder.empty();
    });
    std::vector<std::string> firstMove = {"", "move e4d5"};
    if (c.bAtDepthLimit) firstMove.push_back(MAX_DEPTH);
    ExpectLines(Shown(lines), firstMove);
    // the last pondering line: the reply it expects and the answer it has ready
    ThinkingLine last{};
    for (const std::string& line : lines) {
        ThinkingLine thought;
        if (IsThinkingLine(line, &thought) && !thought.ponder.empty()) last = thought;
    }
    const std::string reply = PonderingOn(fe.Log());
    ASSERT_EQ(last.ponder, reply);

    if (*c.szBefore) {
        fe.Send(c.szBefore);
        ExpectLines(fe.ReadThrough(MAX_DEPTH), c.beforeShown);
    }
    fe.Send(reply + "\n");
    lines = fe.ReadThrough("move ");
    if (c.bAtDepthLimit) {
        // The search had finished its last iteration: its answer is played at once.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines.back(), "move " + last.first);
        ThinkingLine answered;
        ASSERT_TRUE(IsThinkingLine(lines[lines.size() - 3], &answered)) << lines[lines.size() - 3];
        EXPECT_EQ(answered.ponder, "");
        EXPECT_EQ(answered.first, last.first);
    }
    const std::string answer = lines.back().substr(5);

    // The game holds d8d5 e4d5, the reply and the answer, nothing else;
    // and once eval has answered, the log holds all that went before.
    EXPECT_EQ(FenAfter(fe, "force\nundo\nundo\nundo\n"), HANGS);
    const std::string log = fe.Log();
    size_t hit = log.find("\nPonder hit!\n");
    size_t played = log.find("< move " + answer + ",", hit);
    ASSERT_NE(hit, std::string::npos);
    ASSERT_NE(played, std::string::npos);
    EXPECT_EQ(log.substr(hit, played - hit).find("think start"), std::string::npos)
        << "a new search began after the ponder hit";
    EXPECT_EQ(Occurrences(log, "Backing out the pondering move\n"), 1u);
    EXPECT_EQ(log.find("No Ponder hit!"), std::string::npos);
}

TEST(EngineLoop, PonderHitGoesOnWithTheSameSearch) {
    const PonderHitCase cases[] = {
        {"at the depth limit", "hard\nsd 3\n", true, "", {}},
        {"while the search runs", "hard\nst 1\n", false, "", {}},
        {"after an unknown word was refused", "hard\nsd 3\n", true, "foo\n",
         {"Error (unknown command): foo", MAX_DEPTH}},
        {"after an illegal move was refused", "hard\nsd 3\n", true, "e2e4\n", {"Illegal move: e2e4", MAX_DEPTH}},
    };
    for (const PonderHitCase& c : cases) {
        SCOPED_TRACE(c.szName);
        CheckPonderHit(c);
    }
}

// A word that is no legal move leaves the expected reply where the pondering
// search stands: the iterations that begin after it search the same
// position, and the hit is answered with a move of the side to move.
TEST(EngineLoop, PonderingSearchKeepsItsPositionPastARefusedWord) {
    // A draw offer is declined in silence; the refusal of the word after it shows it was taken.
    for (const char* szWords : {"draw\nfoo", "foo", "e2e4", "e1e2"}) {
        SCOPED_TRACE(szWords);
        const char* szWord = strrchr(szWords, '\n') ? strrchr(szWords, '\n') + 1 : szWords;
        FrontEnd fe;
        fe.Send(std::string("hard\nst 1\nsetboard ") + QUEEN_OFFERED + "\nd8d5\ngo\n");
        ThinkingLine thought{};
        fe.ReadThrough([&](const std::string& line) { return IsThinkingLine(line, &thought) && !thought.ponder.empty(); });
        const std::string reply = thought.ponder;
        Position pondered;
        ASSERT_EQ(LoadTestPosition(QUEEN_OFFERED, pondered), 0);
        ASSERT_TRUE(PlayMoves(pondered, ("d8d5 e4d5 " + reply).c_str()));

        fe.Send(std::string(szWords) + "\n");
        int refusedAt = thought.nDepth;
        fe.ReadThrough([&](const std::string& line) {
            if (IsThinkingLine(line, &thought)) refusedAt = thought.nDepth;
            return line.find(szWord) != std::string::npos;
        });
        // every line of an iteration begun after the word starts with a move of the pondered position
        std::vector<std::string> lines =
            fe.ReadThrough([&](const std::string& line) { return Depth(line) > refusedAt + 1; });
        for (const std::string& line : lines) {
            Move move;
            if (IsThinkingLine(line, &thought) && thought.nDepth > refusedAt) {
                EXPECT_TRUE(FindMove(pondered, thought.first.c_str(), move)) << line;
            }
        }
        fe.Send(reply + "\n");
        const std::string answer = fe.ReadThrough("move ").back().substr(5);
        Move move;
        EXPECT_TRUE(FindMove(pondered, answer.c_str(), move)) << answer;
    }
}

TEST(EngineLoop, PonderMissStartsAFreshSearch) {
    FrontEnd fe;
    fe.Send(std::string("hard\nsd 3\nsetboard ") + QUEEN_OFFERED + "\nd8d5\ngo\n");
    fe.ReadThrough(MAX_DEPTH);
    const std::string reply = PonderingOn(fe.Log());
    ASSERT_FALSE(reply.empty());
    const std::string other = reply == "g8f6" ? "b8c6" : "g8f6";

    fe.Send(other + "\n");
    std::vector<std::string> lines = fe.ReadThrough("move ");
    ThinkingLine first{};
    ASSERT_TRUE(IsThinkingLine(lines[0], &first)) << lines[0];
    EXPECT_EQ(first.nDepth, 1);
    EXPECT_EQ(first.ponder, "");
    for (const std::string& line : lines) {
        ThinkingLine thought;
        if (IsThinkingLine(line, &thought)) {
            EXPECT_EQ(thought.ponder, "") << line;
        }
    }

    EXPECT_EQ(FenAfter(fe, "force\nundo\nundo\nundo\n"), HANGS);
    const std::string log = fe.Log();
    size_t miss = log.find("No Ponder hit!\n");
    ASSERT_NE(miss, std::string::npos);
    size_t start = log.find("think start, setting to ENGINE_THINKING\n", miss);
    size_t played = log.find("< " + lines.back() + ",", miss);
    EXPECT_LT(start, played);
    EXPECT_EQ(log.find("\nPonder hit!\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Games to their results.

struct GameCase {
    const char* szName;
    const char* szSettings;               // Vardeno.ini after logfile=1
    const char* szCommands;               // before setboard and go
    const char* szFen;
    std::vector<std::string> replies;     // the front end's moves, one after each move of the engine
    std::vector<std::string> expected;    // shown lines, then the answer to perft 1
    int nFinalDepth;                      // depth of the thinking line before the last move; 0: any
    const char* szLog;                    // consecutive log lines; empty: none asked
};

std::vector<std::string> Moves(std::initializer_list<const char*> moves) {
    std::vector<std::string> lines;
    for (const char* szMove : moves) {
        lines.push_back("");
        lines.push_back(std::string("move ") + szMove);
    }
    return lines;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<std::string> SHUTTLE_MOVES = Moves({"h1h2", "h2h1", "h1h2", "h2h1"});
const std::vector<std::string> BLACK_SHUTTLE_MOVES = Moves({"h8h7", "h7h8", "h8h7", "h7h8"});

const GameCase gameCases[] = {
    {"a mate is confirmed by one more iteration, then played: White", "", "st 1000\n", ROOK_MATES, {},
     {"", "move a1a8", "1-0 {Checkmate}", "perft 1 = 0 in time T"}, 6, ""},
    {"a mate is confirmed by one more iteration, then played: Black", "", "st 1000\n",
     "r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", {}, {"", "move a8a1", "0-1 {Checkmate}", "perft 1 = 0 in time T"}, 6, ""},
    {"a single legal move with easy: one iteration", "", "st 1000\n", KING_SHUTTLE, {},
     {"", "move h1h2", "perft 1 = 23 in time T"}, 1, ""},
    {"a single legal move with hard: depth 5, then pondering", "", "hard\nst 1000\n", KING_SHUTTLE, {},
     {"", "move h1h2", Refused("perft", "thinking")}, 5, ""},
    // The set-up position is in no history entry: the engine's fifth move
    // brings the first position to stand for the third time.
    {"repetition after the engine's move", "", "st 1000\n", KING_SHUTTLE, {"a8b8", "b8a8", "a8b8", "b8a8"},
     SHUTTLE_MOVES + Moves({"h1h2"}) + std::vector<std::string>{"1/2-1/2 {Draw by Repetition}", "perft 1 = 23 in time T"},
     1, ""},
    {"50-move rule after the engine's move", "", "st 1000\n", "k5r1/8/8/8/8/8/8/5b1K w - - 99 60", {},
     {"", "move h1h2", "1/2-1/2 {Draw by 50-move rule}", "perft 1 = 23 in time T"}, 1, ""},
    {"insufficient material after the engine's move", "", "st 1000\n", "k7/8/8/8/8/5n2/6p1/7K w - - 0 1", {},
     {"", "move h1g2", "1/2-1/2 {Draw by Insufficient Material}", "perft 1 = 11 in time T"}, 0, ""},
    // Once resigned the engine plays no side: the reply to its fourth move gets no answer.
    {"resign=500: resigns on the fourth lost move and plays on no more, as White", "resign=500\n", "st 1000\n",
     KING_SHUTTLE, {"g8g7", "g7g6", "g6g5", "g5g4"},
     SHUTTLE_MOVES + std::vector<std::string>{"0-1 {Vardeno resigns}", "perft 1 = 1 in time T"}, 1,
     "0-1 {Vardeno resigns}\n"},
    {"resign=500, as Black", "resign=500\n", "st 1000\n", "5B1k/8/8/8/8/8/8/K5R1 b - - 0 1",
     {"g1g2", "g2g3", "g3g4", "g4g5"},
     BLACK_SHUTTLE_MOVES + std::vector<std::string>{"1-0 {Vardeno resigns}", "perft 1 = 1 in time T"}, 1, ""},
    // The opponent's move completes a draw by rule: the engine claims it and
    // does not move, whether it waited or pondered.
    {"the opponent's move draws by the 50-move rule", "", "st 1000\n", "k5r1/8/8/8/8/8/8/5b1K w - - 98 60",
     {"a8b8"}, Moves({"h1h2"}) + std::vector<std::string>{"1/2-1/2 {Draw by 50-move rule}", "perft 1 = 1 in time T"},
     1, ""},
    {"the opponent's move draws while the engine ponders", "", "hard\nst 1000\n", "k5r1/8/8/8/8/8/8/5b1K w - - 98 60",
     {"a8b8"}, Moves({"h1h2"}) + std::vector<std::string>{"1/2-1/2 {Draw by 50-move rule}", "perft 1 = 1 in time T"},
     5, "Pondering on "},
    {"resign=400 never resigns", "resign=400\n", "st 1000\n", KING_SHUTTLE, {"g8g7", "g7g6", "g6g5", "g5g4"},
     SHUTTLE_MOVES + Moves({"h1h2"}) + std::vector<std::string>{"perft 1 = 24 in time T"}, 1, ""},
    {"mated: I lost, and the engine plays no side", "", "st 1000\n", "7k/8/8/8/8/8/5PPP/r5K1 w - - 0 1", {},
     {"I lost", "perft 1 = 0 in time T"}, 0, ""},
    {"stalemated", "", "st 1000\n", "7k/8/8/8/8/8/5q2/7K w - - 0 1", {},
     {"1/2-1/2 {Stalemate}", "perft 1 = 0 in time T"}, 0, ""},
    // The expected reply mates: it is taken back at once and the engine holds.
    {"hard, and the expected reply mates: no pondering; after it, I lost", "", "hard\nst 1000\n",
     "7r/8/8/8/8/8/2k5/K7 w - - 0 1", {"h8a8"}, {"", "move a1a2", "I lost", "perft 1 = 0 in time T"}, 5,
     "Pondering on h8a8\nEngine holding...\n"},
};

TEST(EngineLoop, GamesToTheirResults) {
    for (const GameCase& c : gameCases) {
        SCOPED_TRACE(c.szName);
        FrontEnd fe({.settings = c.szSettings});
        fe.Send(std::string(c.szCommands) + "setboard " + c.szFen + "\ngo\n");
        std::vector<std::string> shown;
        size_t nextReply = 0;
        std::string lastThought, finalThought;
        while (shown.size() + 1 < c.expected.size()) {
            std::string line;
            if (!fe.NextLine(line)) break;
            if (IsThinkingLine(line)) {
                lastThought = line;
                continue;
            }
            // A pondering search of a small tree may reach its last depth
            // before the reply comes, or not.
            if (line == MAX_DEPTH) continue;
            shown.push_back(line);
            if (line.rfind("move ", 0) != 0) continue;
            finalThought = lastThought;
            if (nextReply < c.replies.size()) fe.Send(c.replies[nextReply++] + "\n");
        }
        fe.Send("perft 1\n");
        shown.push_back(MaskTimes(fe.ReadThrough("perft").back()));
        ExpectLines(shown, c.expected);
        if (c.nFinalDepth) {
            EXPECT_EQ(Depth(finalThought), c.nFinalDepth) << finalThought;
        }
        if (*c.szLog) {
            EXPECT_NE(fe.Log().find(c.szLog), std::string::npos) << c.szLog;
        }
    }
}

// ---------------------------------------------------------------------------
// A whole game as xboard plays it.

// The front end's own board: every move checked against it, and the end of
// the game seen on it.
struct GameBoard {
    std::vector<Position> positions;  // from the start, one after each move

    GameBoard() {
        positions.resize(1);
        LoadTestPosition(START_FEN, positions[0]);
    }
    const Position& Now() const { return positions.back(); }
    bool Play(const std::string& text) {
        Move move;
        if (!FindMove(Now(), text.c_str(), move)) return false;
        Position next = Now();
        MakeMove(move, next);
        positions.push_back(next);
        return true;
    }
    std::vector<Move> LegalMoves() const {
        Move list[MAX_MOVES];
        uint16_t count = 0;
        GenerateMoves(Now(), list, count, 0);
        return std::vector<Move>(list, list + count);
    }
    int Repetitions() const {
        int count = 0;
        for (const Position& pos : positions) count += pos.sig == Now().sig;
        return count;
    }
    // Why the game is over on this board, or "".
    std::string End() const {
        if (LegalMoves().empty()) return Now().bInCheck ? "Checkmate" : "Stalemate";
        if (Now().nFifty >= 100) return "50-move rule";
        if (Repetitions() >= 3) return "Repetition";
        if (InsufficientMaterial(Now())) return "Insufficient Material";
        return "";
    }
};

// The user plays White with moves of a fixed sequence, the engine Black with
// pondering on. For each of the user's moves the front end sends time, otim
// and the move, as xboard does. Once, while the engine ponders, the user
// retracts the last move pair (remove) and plays another move instead. The
// game must go on to its end with every move the engine sends legal on the
// front end's board, every result it claims true there, and no move after one.
TEST(EngineLoop, GameWithAMovePairRetractedWhileItPonders) {
    FrontEnd fe;
    fe.Send("new\nrandom\nlevel 0 0:30 0\npost\nhard\n");
    GameBoard board;
    unsigned seed = 12345;
    auto UserMove = [&]() {
        std::vector<Move> moves = board.LegalMoves();
        std::sort(moves.begin(), moves.end(),
                  [](const Move& a, const Move& b) { return MoveText(a) < MoveText(b); });
        seed = seed * 1103515245u + 12345u;
        return MoveText(moves[(seed >> 16) % moves.size()]);
    };
    bool bRetracted = false;
    std::string ended;
    int engineMoves = 0;
    while (board.positions.size() < 600) {
        if (!(ended = board.End()).empty()) break;
        const std::string move = UserMove();
        ASSERT_TRUE(board.Play(move));
        fe.Send("time 300\notim 300\n" + move + "\n");
        if (!(ended = board.End()).empty()) break;

        // the engine's answer, or a result it announces instead
        std::string line, finalThought;
        ThinkingLine thought;
        for (;;) {
            ASSERT_TRUE(fe.NextLine(line)) << "no answer to " << move;
            ASSERT_EQ(line.find("Illegal move"), std::string::npos) << line;
            ASSERT_EQ(line.find("Error"), std::string::npos) << line;
            if (IsThinkingLine(line, &thought)) finalThought = line;
            if (line.rfind("move ", 0) == 0 || line.find(" {") != std::string::npos) break;
        }
        if (line.find(" {") != std::string::npos) {
            ended = line;
            break;
        }
        const std::string answer = line.substr(5);
        ASSERT_TRUE(board.Play(answer)) << answer << " is no legal move in the game";
        engineMoves++;

        // After the engine's fifth move, with a reply expected and no mate on the board:
        // the user retracts as soon as the pondering shows.
        ThinkingLine last;
        if (!bRetracted && engineMoves >= 5 && IsThinkingLine(finalThought, &last) && last.moves.size() >= 2 &&
            std::abs(last.nScore) < 16000 && board.End().empty()) {
            fe.ReadThrough([](const std::string& line) {
                ThinkingLine t;
                return IsThinkingLine(line, &t) && !t.ponder.empty();
            });
            fe.Send("remove\n");
            board.positions.resize(board.positions.size() - 2);
            bRetracted = true;
        }
    }
    EXPECT_TRUE(bRetracted);
    // remove came while the engine pondered, and was carried out.
    const std::string log = fe.Log();
    const size_t removed = log.find("> Received remove\n");
    ASSERT_NE(removed, std::string::npos);
    const size_t pondering = log.rfind("think start, setting to ENGINE_PONDERING\n", removed);
    ASSERT_NE(pondering, std::string::npos);
    EXPECT_EQ(log.find("Engine holding...\n", pondering), log.find("Engine holding...\n", removed));
    EXPECT_NE(log.find("< Finished remove\n", removed), std::string::npos);
    EXPECT_FALSE(ended.empty()) << "no end after " << board.positions.size() - 1 << " half-moves";
    // A result the engine announced holds on the board.
    if (ended.find(" {") != std::string::npos) {
        const std::string reason = board.End();
        EXPECT_FALSE(reason.empty()) << ended;
        EXPECT_NE(ended.find(reason), std::string::npos) << ended;
    }
    fe.Send("result 1/2-1/2 {Game over}\nforce\n");
    std::string rest;
    EXPECT_EQ(fe.Quit("quit", &rest), 0);
    EXPECT_EQ(rest.find("move "), std::string::npos) << rest;
}

// ---------------------------------------------------------------------------
// Analysis.

// Analysis switches the clock off; whatever clock was in force before, or was
// set during it, moves the engine afterwards.
TEST(EngineLoop, ClockAfterAnalysis) {
    const std::string offered = std::string("setboard ") + QUEEN_OFFERED + "\nd8d5\n";
    for (const std::string& commands : {
             "st 1\nanalyze\nexit\n" + offered + "go\n",
             "analyze\nst 1\nexit\n" + offered + "go\n",
             "level 40 5 0\ntime 500\nanalyze\nanalyze\nexit\n" + offered + "go\n",
             "analyze\nlevel 0 1 0\ntime 500\nexit\n" + offered + "go\n",
             "sd 2\nanalyze\nexit\n" + offered + "go\n",
         }) {
        SCOPED_TRACE(commands);
        FrontEnd fe;
        fe.Send(commands);
        EXPECT_EQ(fe.ReadThrough("move ").back(), "move e4d5");
    }
}

TEST(EngineLoop, AnalysisShowsWhitesView) {
    struct ViewCase {
        const char* szName;
        const char* szFen;
        const char* szCommands;
        int nSign;  // of every score shown
    };
    const ViewCase cases[] = {
        {"analysis, Black to move and a queen up", "4k3/8/3q4/8/8/8/8/4K3 b - - 0 1", "analyze\n", -1},
        {"analysis, White to move and a queen up", "4k3/8/8/8/8/3Q4/8/4K3 w - - 0 1", "analyze\n", 1},
        {"thinking, Black to move and a queen up: its own view", "4k3/8/3q4/8/8/8/8/4K3 b - - 0 1", "sd 4\ngo\n", 1},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.szName);
        FrontEnd fe;
        fe.Send(std::string("setboard ") + c.szFen + "\n" + c.szCommands);
        for (const std::string& line : fe.ReadThrough([](const std::string& line) { return Depth(line) >= 4; })) {
            ThinkingLine thought;
            if (IsThinkingLine(line, &thought)) {
                EXPECT_GT(thought.nScore * c.nSign, 0) << line;
            }
        }
    }
}

TEST(EngineLoop, AnalysisWithoutLegalMovesWaits) {
    for (const char* szFen : {"7k/8/8/8/8/8/5PPP/r5K1 w - - 0 1", "7k/8/8/8/8/8/5q2/7K w - - 0 1"}) {
        SCOPED_TRACE(szFen);
        FrontEnd fe;
        fe.Send(std::string("setboard ") + szFen + "\nanalyze\nperft 1\nexit\nperft 1\n");
        std::vector<std::string> lines = fe.ReadThrough("perft 1 =");
        ExpectLines(Shown(lines), {NO_MOVES, Refused("perft", "analyzing"), NO_MOVES, "perft 1 = 0 in time T"});
        EXPECT_EQ(fe.Quit("exit"), 0);
    }
}

// ---------------------------------------------------------------------------
// Book and history.

TEST(EngineLoop, BookMoveKibitzOnALineOfItsOwnAndNoPondering) {
    FrontEnd fe({.settings = "kibitz=1\n", .bBook = true});
    fe.Send("hard\nnew\ne2e4\n");
    std::vector<std::string> lines = fe.ReadThrough("move ");
    ASSERT_GE(lines.size(), 2u);
    const std::string move = lines.back();
    EXPECT_EQ(lines[lines.size() - 2], "");
    // Idle after a book move, even with hard: perft is not refused, and its
    // answer begins a line of its own.
    fe.Send("perft 1\n");
    lines = fe.ReadThrough([](const std::string& line) { return line.find("perft") != std::string::npos; });
    EXPECT_EQ(lines, (std::vector<std::string>{"tellics kibitz book move:" + move, lines.back()}));
    EXPECT_EQ(lines.back().rfind("perft 1 = ", 0), 0u) << lines.back();
    const std::string log = fe.Log();
    EXPECT_NE(log.find("< book " + move + "\n"), std::string::npos);
    EXPECT_EQ(log.find("Pondering on"), std::string::npos);
}

// The book knows positions, however the game was set up, in the first 60
// half-moves of the game: the move number of setboard's FEN counts.
TEST(EngineLoop, BookAfterSetboardInTheFirstSixtyHalfMoves) {
    struct SetboardCase {
        const char* szMoveNumber;
        bool bBook;
    };
    for (const SetboardCase& c : {SetboardCase{"1", true}, SetboardCase{"40", false}}) {
        SCOPED_TRACE(std::string("move ") + c.szMoveNumber);
        FrontEnd fe({.bBook = true});
        fe.Send("sd 2\nsetboard " + AFTER_E4 + " 0 " + c.szMoveNumber + "\ngo\n");
        const std::vector<std::string> lines = fe.ReadThrough("move ");
        EXPECT_EQ(std::none_of(lines.begin(), lines.end(), [](const std::string& line) { return IsThinkingLine(line); }),
                  c.bBook);
        EXPECT_EQ(IllegalMoveIn(AFTER_E4.c_str(), {lines.back().substr(5)}), "");
        fe.Send("perft 1\n");
        fe.ReadThrough("perft 1 =");
        EXPECT_EQ(fe.Log().find("< book ") != std::string::npos, c.bBook);
    }
}

// The history holds 1024 half-moves: the engine makes the last one without
// pondering after it, and then cannot move any more.
TEST(EngineLoop, FullHistoryStopsTheEngine) {
    const char* shuffle[] = {"g1f3\n", "g8f6\n", "f3g1\n", "f6g8\n"};
    std::string input = "hard\nsd 1\n";
    for (int i = 0; i < 1023; i++) input += shuffle[i % 4];
    FrontEnd fe;
    fe.Send(input + "go\n");
    fe.ReadThrough("move ");
    fe.Send("perft 1\n");
    EXPECT_EQ(MaskTimes(fe.ReadThrough("perft").back()), "perft 1 = 20 in time T");
    fe.Send("go\n");
    std::vector<std::string> lines = fe.ReadThrough("< Game history full");
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex("< Game history full, move not played:[a-h][1-8][a-h][1-8]")))
        << lines.back();
    fe.Send("perft 1\n");
    EXPECT_EQ(MaskTimes(fe.ReadThrough("perft").back()), "perft 1 = 20 in time T");
    EXPECT_EQ(fe.Log().find("Pondering on"), std::string::npos);
}

}  // namespace
