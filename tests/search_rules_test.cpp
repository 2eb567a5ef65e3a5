#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>


#include <gtest/gtest.h>

#include "board/movegen.h"
#include "egtb/egtb.h"
#include "core/platform.h"
#include "eval/eval.h"
#include "search/bench.h"
#include "search/hash.h"
#include "search/principal.h"
#include "search/root.h"
#include "search/search.h"
#include "tests/search_fixture.h"
#include "tests/test_positions.h"

namespace {

using SearchRulesTest = QuietSearchTest;

// "" when every move of the line is legal where it stands, else the first
// move that is not, with its index.
std::string IllegalMoveIn(Position pos, const PvLine& line) {
    for (int i = 0; i < line.nCount; i++) {
        Move move;
        const Move& listed = line.moves[i];
        if (!FindMove(pos, MoveText(listed).c_str(), move) || move.nFlags != listed.nFlags)
            return std::to_string(i) + ": " + MoveText(listed);
        MakeMove(move, pos);
    }
    return "";
}

// ---------------------------------------------------------------------------
// The aspiration window, read from the root reports: a root move that fails
// high reports the window's upper end as a lower bound ("!" in a thinking
// line), the first root move failing low its lower end as an upper bound ("?").

struct RootReport {
    int nDepth;
    int nScore;
    std::string move;  // the first move, without its mark
    char mark;         // '!', '?' or 0
};

// The root reports of the main thread, as the search hands them to the front end.
std::vector<RootReport> rootReports;

void CollectRootReport(const SearchReport& report) {
    RootReport r{report.nDepth, report.nScore, "", 0};
    if (report.line->nCount > 0) r.move = MoveText(report.line->moves[0]);
    if (report.nBound == BOUND_LOWER) r.mark = '!';
    if (report.nBound == BOUND_UPPER) r.mark = '?';
    rootReports.push_back(r);
}

// Splits the reports of one iteration into its attempts. A "?" only ever
// marks an attempt's first move, a "!" its last; after a fail low the next
// attempt begins at a score no better than the failed bound.
std::vector<std::vector<RootReport>> SplitAttempts(const std::vector<RootReport>& reports) {
    std::vector<std::vector<RootReport>> attempts;
    for (const RootReport& r : reports) {
        bool begins = attempts.empty() || r.mark == '?' || attempts.back().back().mark == '!';
        if (!begins && attempts.back().size() == 1 && attempts.back()[0].mark == '?')
            begins = r.nScore <= attempts.back()[0].nScore;
        if (begins) attempts.emplace_back();
        attempts.back().push_back(r);
    }
    return attempts;
}

struct Window {
    int lo, hi;
};

const Window FULL_WINDOW = {-INFINITE_SCORE, INFINITE_SCORE};

struct AspirationCase {
    const char* szName;
    const char* szFen;
    int nDepth;
    int nPrevious;                // the score of the iteration before, as the search believes it
    std::vector<Window> windows;  // the attempts, in order
};

const char* const WINS_QUEEN = "6k1/5ppp/8/3q4/8/8/5PPP/3R2K1 w - - 0 1";
const char* const QUEEN_DOWN = "q5k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1";

const AspirationCase aspirationCases[] = {
    {"120 then a jump: 80 to 160, 80 to 270, then everything", WINS_QUEEN, 8, 120,
     {{80, 160}, {80, 270}, FULL_WINDOW}},
    {"120 then a fall: 80 to 160, -30 to 160, then everything", QUEEN_DOWN, 8, 120,
     {{80, 160}, {-30, 160}, FULL_WINDOW}},
    {"one fail low, then inside the widened window", START_FEN, 6, 120, {{80, 160}, {-30, 160}}},
    {"one fail high, then inside the widened window", START_FEN, 6, -80, {{-120, -40}, {-120, 70}}},
    {"the lower end stops at -32768", START_FEN, 5, -32750,
     {{-INFINITE_SCORE, -32710}, {-INFINITE_SCORE, -32600}, FULL_WINDOW}},
    {"the upper end stops at 32768", START_FEN, 5, 32750,
     {{32710, INFINITE_SCORE}, {32600, INFINITE_SCORE}, FULL_WINDOW}},
    {"depth 1 has the full window", WINS_QUEEN, 1, 120, {FULL_WINDOW}},
};

TEST_F(SearchRulesTest, AspirationWindowsWidenThenOpen) {
    for (const AspirationCase& c : aspirationCases) {
        SCOPED_TRACE(c.szName);
        StartGame(c.szFen);
        Iterate(c.nDepth - 1);
        mainThread.nIterationDepth = c.nDepth;
        mainThread.nLastIterationScore = c.nPrevious;
        rootReports.clear();
        reportHook = CollectRootReport;
        const int score = SearchRoot(mainThread, c.nDepth);
        reportHook = nullptr;

        std::vector<std::vector<RootReport>> attempts = SplitAttempts(rootReports);
        ASSERT_EQ(attempts.size(), c.windows.size());
        for (size_t k = 0; k < attempts.size(); k++) {
            SCOPED_TRACE(testing::Message() << "attempt " << k + 1);
            const Window w = c.windows[k];
            for (const RootReport& r : attempts[k]) {
                EXPECT_EQ(r.nDepth, c.nDepth);
                if (r.mark == '?')
                    EXPECT_EQ(r.nScore, w.lo);
                else if (r.mark == '!')
                    EXPECT_EQ(r.nScore, w.hi);
                else {
                    EXPECT_GT(r.nScore, w.lo);
                    EXPECT_LT(r.nScore, w.hi);
                }
            }
            const bool failedLow = attempts[k].size() == 1 && attempts[k][0].mark == '?';
            const bool failedHigh = attempts[k].back().mark == '!';
            EXPECT_EQ(failedLow || failedHigh, k + 1 < attempts.size());
        }
        // The last attempt's best is the iteration's result.
        const RootReport& last = attempts.back().back();
        EXPECT_EQ(score, last.nScore);
        EXPECT_EQ(mainThread.nLastIterationScore, last.nScore);
        EXPECT_EQ(MoveText(mainThread.savedLine.moves[0]), last.move);
        EXPECT_EQ(MoveText(mainThread.rootLine.moves[0]), last.move);
    }
}

// ---------------------------------------------------------------------------
// Repetition: a draw from the first ply on, never at the root itself.

// White has a queen for a knight; the knight and the queen shuffle.
const char* const SHUFFLE_FEN = "5nk1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1";

struct RepetitionCase {
    const char* szName;
    const char* szMoves;  // played from SHUFFLE_FEN
    int bForgetSetboard;  // the first position is no longer the last setboard's
    const char* szDraw;   // the root move that repeats and saves the game, or null: the root is searched as usual
};

const RepetitionCase repetitionCases[] = {
    {"the losing side repeats the setboard position at ply 1", "d1d2 f8e6 d2d1", 0, "e6f8"},
    {"the losing side repeats a position of the game at ply 1", "d1d2 f8e6 d2d1 e6f8 d1d2 f8e6 d2d1", 1, "e6f8"},
    {"a root that stood before is searched: the setboard position", "d1d2 f8e6 d2d1 e6f8", 0, nullptr},
    {"a root that stood before is searched: a position of the game", "d1d2 f8e6 d2d1 e6f8 d1d2 f8e6", 1, nullptr},
};

TEST_F(SearchRulesTest, RepetitionIsADrawFromTheFirstPly) {
    for (const RepetitionCase& c : repetitionCases) {
        SCOPED_TRACE(c.szName);
        StartGame(SHUFFLE_FEN, c.szMoves);
        if (c.bForgetSetboard) game.startSig = 0;
        const int score = Iterate(5);
        ASSERT_GT(mainThread.rootLine.nCount, 0);
        EXPECT_EQ(IllegalMoveIn(game.position, mainThread.rootLine), "");
        if (c.szDraw) {
            EXPECT_EQ(score, 0);
            EXPECT_EQ(MoveText(searchAnswer.move), c.szDraw);
        } else {
            EXPECT_GT(score, 500);  // the queen, not a draw
        }
    }
}

// ---------------------------------------------------------------------------
// The null move, seen in the transposition table: only its cut stores a lower
// bound without a move.

struct NullMoveCase {
    const char* szName;
    const char* szFen;
    int nPly;
    int nDepth;
    int bPv;       // a wide window instead of a null window
    int bAfterNull;
    int bNullCut;  // expected: the null move is tried and cuts
};

const char* const QUIET_ENDING = "6k1/pp3ppp/2n5/8/8/2N5/PP3PPP/6K1 w - - 0 1";
const char* const PAWNS_ONLY = "6k1/p4ppp/8/8/8/8/PP3PPP/6K1 w - - 0 1";
const char* const PAWNS_AND_A_KNIGHT = "6k1/p4ppp/8/8/8/8/PP3PPP/4N1K1 w - - 0 1";
const char* const IN_CHECK = "6k1/5ppp/8/8/8/8/5PPP/QR2r1K1 w - - 0 1";
const char* const NOT_IN_CHECK = "6k1/5ppp/8/8/4r3/8/5PPP/QR4K1 w - - 0 1";

const NullMoveCase nullMoveCases[] = {
    {"quiet ending, depth 4", QUIET_ENDING, 2, 4, 0, 0, 1},
    {"depth 2 is the least", QUIET_ENDING, 2, 2, 0, 0, 1},
    {"ply 1", QUIET_ENDING, 1, 4, 0, 0, 1},
    {"never at the root", QUIET_ENDING, 0, 4, 0, 0, 0},
    {"never at depth 1", QUIET_ENDING, 2, 1, 0, 0, 0},
    {"never in a PV node", QUIET_ENDING, 2, 4, 1, 0, 0},
    {"never right after a null move", QUIET_ENDING, 2, 4, 0, 1, 0},
    {"never with king and pawns only", PAWNS_ONLY, 2, 4, 0, 0, 0},
    {"a knight is enough", PAWNS_AND_A_KNIGHT, 2, 4, 0, 0, 1},
    {"never in check", IN_CHECK, 2, 4, 0, 0, 0},
    {"the same material out of check", NOT_IN_CHECK, 2, 4, 0, 0, 1},
};

TEST_F(SearchRulesTest, NullMoveOnlyWhereAllowed) {
    for (const NullMoveCase& c : nullMoveCases) {
        SCOPED_TRACE(c.szName);
        ClearHashTables(0);
        PrepareNode(c.szFen, c.nPly);
        // Beta a little below the evaluation: the null move cuts wherever it
        // is tried, and static futility (75 at depth 1) does not end the node first.
        const int beta = Evaluate(mainThread.searchPosition, -INFINITE_SCORE, INFINITE_SCORE) - 50;
        const int alpha = c.bPv ? beta - 200 : beta - 1;
        PvLine line{};
        const int score = Search(mainThread, c.nDepth, alpha, beta, line, c.bAfterNull);
        EXPECT_EQ(score, beta);

        // The node itself stored last: with a move when it searched its moves.
        HashEntry entry{};
        int stored = 0;
        ASSERT_EQ(ProbeHash(mainThread.searchPosition.sig, 0, 0, -INFINITE_SCORE, INFINITE_SCORE, stored, entry, mainThread.counters), PROBE_FOUND);
        const bool nullCut = (entry.bound & HASH_LOWER) && entry.from == 255;
        EXPECT_EQ(nullCut, (bool)c.bNullCut) << "bound " << int(entry.bound) << " from " << int(entry.from);
        if (c.bNullCut) {
            EXPECT_EQ(entry.depth, c.nDepth);
            EXPECT_EQ(entry.score, beta);
        }
    }
}

// ---------------------------------------------------------------------------
// Killers and history, at a node whose moves are known.

// White's only move is a2a3 (its king is boxed in, the h-pawn blocked).
const char* const ONLY_A3 = "2k3r1/8/8/8/p7/7p/P6P/7K w - - 0 1";
// White's only move is a2xb3.
const char* const ONLY_AXB3 = "2k3r1/8/8/8/8/pn5p/P6P/7K w - - 0 1";
// White's only moves are the four promotions on a8.
const char* const ONLY_PROMOTIONS = "6r1/P1k5/8/8/8/7p/7P/7K w - - 0 1";

struct Killer {
    const char* szMove;  // "" for an empty slot
    int nScore;
};

const Killer NO_KILLER = {"", -INFINITE_SCORE};

struct KillerCase {
    const char* szName;
    const char* szFen;
    Killer before[2];
    int nBeta;  // the cut's score
    Killer after[2];
};

// b1b2 and c1c2 are no moves in these positions: the slots hold them without
// changing which move the node searches.
const KillerCase killerCases[] = {
    {"above slot 0: it goes first and slot 0 moves down", ONLY_A3, {{"b1b2", -2000}, {"c1c2", -3000}}, -1500,
     {{"a2a3", -1500}, {"b1b2", -2000}}},
    {"between the slots: it replaces slot 1", ONLY_A3, {{"b1b2", -2000}, {"c1c2", -3000}}, -2500,
     {{"b1b2", -2000}, {"a2a3", -2500}}},
    {"equal to slot 0: slot 1", ONLY_A3, {{"b1b2", -2000}, {"c1c2", -3000}}, -2000,
     {{"b1b2", -2000}, {"a2a3", -2000}}},
    {"equal to slot 1: nothing", ONLY_A3, {{"b1b2", -2000}, {"c1c2", -3000}}, -3000,
     {{"b1b2", -2000}, {"c1c2", -3000}}},
    {"below both: nothing", ONLY_A3, {{"b1b2", -2000}, {"c1c2", -3000}}, -3500,
     {{"b1b2", -2000}, {"c1c2", -3000}}},
    {"empty slots", ONLY_A3, {NO_KILLER, NO_KILLER}, -3500, {{"a2a3", -3500}, NO_KILLER}},
    {"already in slot 0: nothing", ONLY_A3, {{"a2a3", -3000}, {"b1b2", -3500}}, -1500,
     {{"a2a3", -3000}, {"b1b2", -3500}}},
    {"already in slot 1: nothing, not even a rise", ONLY_A3, {{"b1b2", -2000}, {"a2a3", -3000}}, -1500,
     {{"b1b2", -2000}, {"a2a3", -3000}}},
    {"a capture: nothing", ONLY_AXB3, {{"b1b2", -2000}, {"c1c2", -3000}}, -1500,
     {{"b1b2", -2000}, {"c1c2", -3000}}},
    {"a promotion: nothing", ONLY_PROMOTIONS, {{"b1b2", -2000}, {"c1c2", -3000}}, -1500,
     {{"b1b2", -2000}, {"c1c2", -3000}}},
};

KillerSlot MakeKiller(const Killer& k) {
    KillerSlot slot{Move{}, k.nScore};
    if (*k.szMove) {
        slot.move.from = (uint8_t)SquareOf(k.szMove);
        slot.move.to = (uint8_t)SquareOf(k.szMove + 2);
    }
    return slot;
}

std::string KillerText(const KillerSlot& slot) {
    if (slot.move.from == 0 && slot.move.to == 0) return "-- " + std::to_string(slot.nScore);
    return MoveText(slot.move).substr(0, 4) + " " + std::to_string(slot.nScore);
}

TEST_F(SearchRulesTest, KillersEnterOnlyAboveASlot) {
    const int ply = 2;
    for (const KillerCase& c : killerCases) {
        SCOPED_TRACE(c.szName);
        ClearHashTables(0);
        PrepareNode(c.szFen, ply);
        for (int k = 0; k < 2; k++) mainThread.killerMoves[ply][k] = MakeKiller(c.before[k]);
        PvLine line{};
        // a PV window, so that nothing returns before the move loop
        ASSERT_EQ(Search(mainThread, 1, c.nBeta - 2, c.nBeta, line, 0), c.nBeta);
        for (int k = 0; k < 2; k++) EXPECT_EQ(KillerText(mainThread.killerMoves[ply][k]), KillerText(MakeKiller(c.after[k])));
    }
}

TEST_F(SearchRulesTest, SameCutTwiceChangesNothing) {
    const int ply = 2;
    PrepareNode(ONLY_A3, ply);
    PvLine line{};
    ASSERT_EQ(Search(mainThread, 1, -3002, -3000, line, 0), -3000);
    EXPECT_EQ(KillerText(mainThread.killerMoves[ply][0]), "a2a3 -3000");
    EXPECT_EQ(KillerText(mainThread.killerMoves[ply][1]), KillerText(MakeKiller(NO_KILLER)));
    ClearHashTables(0);
    PrepareNode(ONLY_A3, ply);
    ASSERT_EQ(Search(mainThread, 1, -1502, -1500, line, 0), -1500);
    EXPECT_EQ(KillerText(mainThread.killerMoves[ply][0]), "a2a3 -3000");
    EXPECT_EQ(KillerText(mainThread.killerMoves[ply][1]), KillerText(MakeKiller(NO_KILLER)));
}

struct HistoryCase {
    const char* szName;
    const char* szFen;
    const char* szMove;  // the node's only move (or its first)
    int nDepth;
    int nBefore;         // the move's history before
    int nAfter;
    int nOtherAfter;     // an entry no move touches, 1001 before
};

const HistoryCase historyCases[] = {
    // depth 2 adds 4
    {"reaching 1,048,576 halves the whole table", ONLY_A3, "a2a3", 2, 1048572, 524288, 500},
    {"1,048,575 is kept", ONLY_A3, "a2a3", 2, 1048571, 1048575, 1001},
    {"depth 3 adds 9", ONLY_A3, "a2a3", 3, 1048567, 524288, 500},
    {"depth 1 adds nothing", ONLY_A3, "a2a3", 1, 1048575, 1048575, 1001},
    {"a capture adds nothing", ONLY_AXB3, "a2b3", 2, 1048575, 1048575, 1001},
};

TEST_F(SearchRulesTest, HistoryHalvesPastItsLimit) {
    const int ply = 2;
    for (const HistoryCase& c : historyCases) {
        SCOPED_TRACE(c.szName);
        ClearHashTables(0);
        PrepareNode(c.szFen, ply);
        ClearSearchTables();
        int& entry = mainThread.historyTable[SquareOf(c.szMove)][SquareOf(c.szMove + 2)];
        int& other = mainThread.historyTable[0][0];  // from a8 to a8
        entry = c.nBefore;
        other = 1001;
        PvLine line{};
        Search(mainThread, c.nDepth, -INFINITE_SCORE, INFINITE_SCORE, line, 0);
        ASSERT_GT(line.nCount, 0);
        EXPECT_EQ(MoveText(line.moves[0]).substr(0, 4), c.szMove);
        EXPECT_EQ(entry, c.nAfter);
        EXPECT_EQ(other, c.nOtherAfter);
    }
    ClearSearchTables();
}

// ---------------------------------------------------------------------------
// Invariants over many positions, depths and windows.

// Every distinct position of the perft table and a few more.
std::vector<const char*> InvariantPositions() {
    std::vector<const char*> fens;
    std::set<std::string> seen;
    for (const PerftCase& c : perftCases)
        if (seen.insert(c.szFen).second) fens.push_back(c.szFen);
    for (const char* szFen : {WINS_QUEEN, QUEEN_DOWN, SHUFFLE_FEN, QUIET_ENDING, PAWNS_ONLY, IN_CHECK, ONLY_A3,
                              "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
                              "6k1/8/8/8/8/8/8/3QK3 w - - 99 80"})
        fens.push_back(szFen);
    return fens;
}

// What a search must leave as it found it.
struct SearchState {
    Position position;
    Counters counters;
    int nPly, nPathLength, nExtensions, nQPly;
    std::vector<uint64_t> path;  // sigAfter of the entries up to mainThread.nPathLength
};

SearchState ReadSearchState() {
    SearchState s{mainThread.searchPosition, ReadCounters(mainThread.searchPosition), mainThread.nPly, mainThread.nPathLength, mainThread.nExtensions, mainThread.nQPly, {}};
    for (int i = 0; i < mainThread.nPathLength; i++) s.path.push_back(mainThread.searchPath[i].sigAfter);
    return s;
}

void ExpectStateRestored(const SearchState& before) {
    const SearchState after = ReadSearchState();
    EXPECT_EQ(PositionDifference(before.position, after.position), "");
    EXPECT_TRUE(before.counters == after.counters);
    EXPECT_EQ(after.nPly, before.nPly);
    EXPECT_EQ(after.nPathLength, before.nPathLength);
    EXPECT_EQ(after.nExtensions, before.nExtensions);
    EXPECT_EQ(after.nQPly, before.nQPly);
    EXPECT_EQ(after.path, before.path);
}

const Window invariantWindows[] = {FULL_WINDOW, {-50, 50}, {0, 1}, {200, 201}, {-400, -399}, {-30000, -20000}};

TEST_F(SearchRulesTest, SearchKeepsItsInvariants) {
    for (const char* szFen : InvariantPositions()) {
        for (int ply : {0, 3}) {
            for (int depth : {0, 1, 2, 3, 5}) {
                for (const Window& w : invariantWindows) {
                    SCOPED_TRACE(testing::Message() << szFen << " ply " << ply << " depth " << depth << " window "
                                                    << w.lo << " " << w.hi);
                    PrepareNode(szFen, ply);
                    const SearchState before = ReadSearchState();
                    PvLine line{};
                    const int score = Search(mainThread, depth, w.lo, w.hi, line, 0);
                    EXPECT_GE(score, w.lo);
                    EXPECT_LE(score, w.hi);
                    ExpectStateRestored(before);
                    EXPECT_EQ(IllegalMoveIn(before.position, line), "");
                    // the root always takes its first move, even failing low
                    Move list[MAX_MOVES];
                    uint16_t count;
                    GenerateMoves(before.position, list, count, 0);
                    if (ply == 0 && depth > 0 && w.hi - w.lo > 1 && count > 0) {
                        EXPECT_GT(line.nCount, 0);
                    }
                }
            }
        }
    }
}

// A search starts that the clock stops at its first poll, after nodes + 1 nodes.
void StopAtFirstPoll(int nodes) {
    limits.bFixedDepth = 0;
    limits.bFixedTime = 1;
    limits.nFixedTime = 0;
    limits.nPollMask = nodes;
    ResetSearch();
    nEngineCommand = COMMAND_NONE;
}

TEST_F(SearchRulesTest, StoppedSearchKeepsItsInvariants) {
    for (const char* szFen : InvariantPositions()) {
        for (int nodes : {63, 4095}) {
            SCOPED_TRACE(testing::Message() << szFen << " stopped after " << nodes + 1 << " nodes");
            // inside the tree
            PrepareNode(szFen, 3);
            const SearchState before = ReadSearchState();
            StopAtFirstPoll(nodes);
            PvLine line{};
            Search(mainThread, 7, -INFINITE_SCORE, INFINITE_SCORE, line, 0);
            ExpectStateRestored(before);
            EXPECT_EQ(IllegalMoveIn(before.position, line), "");

            // at the root, iterating until the stop: the last good result stands
            StartGame(szFen);
            StopAtFirstPoll(nodes);
            int score = 0, last = NO_SCORE;
            for (mainThread.nIterationDepth = 1; mainThread.nIterationDepth <= 12 && nEngineCommand == COMMAND_NONE; mainThread.nIterationDepth++) {
                last = mainThread.nLastIterationScore;
                score = SearchRoot(mainThread, mainThread.nIterationDepth);
                if (mainThread.rootLine.nCount == 0 && mainThread.savedLine.nCount == 0) break;  // no legal move
            }
            EXPECT_EQ(PositionDifference(game.position, mainThread.searchPosition), "");
            EXPECT_EQ(mainThread.nPly, 0);
            EXPECT_EQ(mainThread.nPathLength, (int)game.nGameMove);
            EXPECT_EQ(mainThread.nExtensions, 0);
            EXPECT_EQ(IllegalMoveIn(game.position, mainThread.rootLine), "");
            // what the search hands up from there
            const int count = CountMoves(game.position);
            const SearchAnswer& answer = MakeAnswer({score, count, END_COMMAND});
            if (mainThread.rootLine.nCount > 0) {
                EXPECT_TRUE(answer.bMove);
                EXPECT_EQ(MoveText(answer.move), MoveText(mainThread.rootLine.moves[0]));
                EXPECT_EQ(score, mainThread.nLastIterationScore);
            } else if (nEngineCommand == COMMAND_STOP) {
                // stopped before any root move of any iteration: no line,
                // and a legal move at once
                EXPECT_EQ(last, NO_SCORE);
                EXPECT_EQ(answer.line.nCount, 0);
                EXPECT_EQ(answer.bMove, count > 0);
                if (count > 0) {
                    PvLine played{};
                    played.nCount = 1;
                    played.moves[0] = answer.move;
                    EXPECT_EQ(IllegalMoveIn(game.position, played), "");
                }
            }
            nEngineCommand = COMMAND_NONE;
        }
    }
}

}  // namespace
