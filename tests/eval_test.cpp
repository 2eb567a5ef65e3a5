#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/fen.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "tests/eval_fixture.h"

namespace {

class Eval : public EvalTablesTest {};

const char* const TRACE_STAGES[5] = {"after total wood", "after piece counting", "after pawn eval", "before King Safety",
                                     "after king safety"};

struct EvalCase {
    const char* szFen;
    int bEgtb;               // bEgtbFound during the call
    std::vector<int> trace;  // the traced running score, White's view, stage by stage
    int nScore;              // side to move's view
};

std::string TraceText(const std::vector<int>& values, int sign) {
    std::string text;
    for (size_t i = 0; i < values.size(); i++)
        text += "Eval = " + std::to_string(sign * values[i]) + " " + TRACE_STAGES[i] + "\n";
    return text;
}

// Evaluates a row and its colour-flipped twin on cleared tables, trace on.
// The twin must trace the same running scores negated and return the same score.
void CheckRows(const EvalCase* cases, size_t count) {
    for (size_t i = 0; i < count; i++) {
        const EvalCase& c = cases[i];
        for (int flipped = 0; flipped < 2; flipped++) {
            const std::string fen = flipped ? MirrorFen(c.szFen) : c.szFen;
            SCOPED_TRACE(fen);
            Position pos;
            ASSERT_EQ(LoadTestPosition(fen.c_str(), pos), 0);
            ClearHashTables(1);
            bEgtbFound = c.bEgtb;
            bEvalTrace = 1;
            tracedText.clear();
            const int score = Evaluate(pos, -32768, 32768);
            const std::string printed = tracedText;
            bEvalTrace = 0;
            bEgtbFound = 0;
            EXPECT_EQ(score, c.nScore);
            EXPECT_EQ(printed, TraceText(c.trace, flipped ? -1 : 1));
        }
    }
}

// The kings stand on e1 and e8 unless a row says otherwise; there they score 0
// in the end-game table. "Skeleton" is a2 against h7: each is a passer on its
// starting rank (3 - 5 isolated, for either side) on a square worth 5, so the
// pair adds nothing at any stage.
const EvalCase termCases[] = {
    // the start position: everything is symmetric
    {START_FEN, 0, {0, 0, 0, 0, 0}, 0},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", 0, {0, 0, 0, 0, 0}, 0},

    // rook files on the skeleton.
    // d1: no pawn on the file: pst 5 + 2 x (d2-d8 7, c1-a1 3) + 30 = 55
    {"4k3/7p/8/8/8/8/P7/3RK3 w - -", 0, {500, 555, 555, 555, 555}, 555},
    // a1: only its own pawn on the file: pst 0 + 2 x (b1-d1 3) + 10 = 16
    {"4k3/7p/8/8/8/8/P7/R3K3 w - -", 0, {500, 516, 516, 516, 516}, 516},
    // h3: an enemy pawn on the file: pst -5 + 2 x (h4-h7 4, h2-h1 2, g3-a3 7) + 0 = 21
    {"4k3/7p/8/8/8/7R/P7/4K3 w - -", 0, {500, 521, 521, 521, 521}, 521},

    // mobility on the skeleton.
    // bishop d3: pst 8 + 4 x (e4-h7 4, c4-a6 3, e2-f1 2, c2-b1 2) = 52
    {"4k3/7p/8/8/8/3B4/P7/4K3 w - -", 0, {320, 372, 372, 372, 372}, 372},
    // knight f3: pst 10 + 3 x 7 (e1 holds its own king) = 31
    {"4k3/7p/8/8/8/5N2/P7/4K3 w - -", 0, {320, 351, 351, 351, 351}, 351},
    // queen d1: pst -5 + 2 x 10 along the rook lines + 4 x 7 along the diagonals = 43
    {"4k3/7p/8/8/8/8/P7/3QK3 w - -", 0, {950, 993, 993, 993, 993}, 993},

    // outposts, Black h7 (-5 on the square, passer 3 and isolated 5: +2 in the pawn eval).
    // knight e5 pst 20 + 3 x 8 + outpost 12, guarded by d4 (pst 20); d4 passer 15,
    // isolated -5, kings 4 and 5 steps away earn 0
    {"4k3/7p/8/4N3/3P4/8/8/4K3 w - -", 0, {320, 391, 403, 403, 403}, 403},
    // f7 instead of h7 could drive the knight away: no outpost; f7 is -10 on its square
    {"4k3/5p2/8/4N3/3P4/8/8/4K3 w - -", 0, {320, 374, 386, 386, 386}, 386},
    // a knight on rank 4 is no outpost: e4 pst 20 + 3 x 8; d3 pst 0; h7 -5;
    // pawn eval: d3 passer 5, isolated -5, kings 3 and 6 steps away +7; h7 +2
    {"4k3/7p/8/8/4N3/3P4/8/4K3 w - -", 0, {320, 359, 368, 368, 368}, 368},

    // bishop pair on the skeleton: c1 and f1 each pst -15 + 4 x 7, pair +30
    {"4k3/7p/8/8/8/8/P7/2B1KB2 w - -", 0, {640, 666, 666, 696, 696}, 696},
    // three bishops earn no pair: g1 pst -20 + 4 x 7
    {"4k3/7p/8/8/8/8/P7/2B1KBB1 w - -", 0, {960, 994, 994, 994, 994}, 994},
    // White without pawns: rook d1 55, h7 -5, pawn eval +2, no pawns -40
    {"4k3/7p/8/8/8/8/8/3RK3 w - -", 0, {400, 450, 452, 412, 412}, 412},
    // bishop and knight are not two knights: d1 knight pst -30 + 3 x 4, f1 bishop 13,
    // a7 -5; pawn eval +2; no White pawn -40
    {"4k3/p7/8/8/8/8/8/3NKB2 w - -", 0, {540, 530, 532, 492, 492}, 492},
};

TEST_F(Eval, TermsByHand) { CheckRows(termCases, std::size(termCases)); }

// Black's queen d8 and rook a8 (1450 of wood) keep White's king in the middle
// game; they score 41 (pst -5 + 2 x 9 + 4 x 7) and 48 (2 x 9 + open file 30)
// with the d-file and a-file empty. The king-safety terms are the difference
// between the last two stages.
const EvalCase kingSafetyCases[] = {
    // g1 behind f2 g2 h2: no term. Pawns 10 + 10 + 5, passers on rank 2 3 x 3,
    // king g1 +25, Black has no pawns +40
    {"r2qk3/8/8/8/8/8/5PPP/6K1 w - -", 0, {-1150, -1214, -1205, -1140, -1140}, -1140},
    // f3 instead of f2: -10. f3 pst -10; pawn eval: f3 passer 5, guarded by g2 +15,
    // kings 3 and 6 steps away +7; g2 h2 3 + 3
    {"r2qk3/8/8/8/8/5P2/6PP/6K1 w - -", 0, {-1150, -1234, -1201, -1136, -1146}, -1146},
    // only h2: no f-pawn -40, no g-pawn -40. h2 pst 5; pawn eval 3 - 5 isolated
    {"r2qk3/8/8/8/8/8/7P/6K1 w - -", 0, {-1350, -1434, -1436, -1371, -1451}, -1451},
    // king b1 behind a2 b2: no c-pawn -40; the rook's a-file crosses a1 and a2: 2 x -2.
    // The rook sees a7-a2 and b8-c8 with an enemy pawn on its file: 16
    {"r2qk3/8/8/8/8/8/PP6/1K6 w - -", 0, {-1250, -1292, -1286, -1221, -1265}, -1265},
    // king e2, no castling right: -40; one rank up -10; no shield on the e-file;
    // the queen's d-file crosses d1 d2 d3: 3 x -2. King e2 0 in the table, both
    // sides without pawns
    {"r2qk3/8/8/8/8/8/4K3/8 w - -", 0, {-1450, -1539, -1539, -1539, -1595}, -1595},
    // king e1 with a castling right: the queen's d-file crosses d1 d2: 2 x -2.
    // Rook h1: 2 x 9 + 30
    {"r2qk3/8/8/8/8/8/8/4K2R w K -", 0, {-950, -991, -991, -991, -995}, -995},
    // the same without the right: -40 more
    {"r2qk3/8/8/8/8/8/8/4K2R w - -", 0, {-950, -991, -991, -991, -1035}, -1035},
    // a bishop b7 on the long diagonal crosses g2 and h1: 2 x -2. It scores pst 7
    // + 4 x 7 (c8, a6, c6-g2)
    {"r2qk3/1b6/8/8/8/8/5PPP/6K1 w - -", 0, {-1470, -1569, -1560, -1495, -1499}, -1499},
    // 1320 of enemy wood is still the end game: king g1 0, no king safety.
    // Rooks a8 48 and h8 16 (h2 on its file), bishop d8 -10 + 4 x 7
    {"r2bk2r/8/8/8/8/8/5PPP/6K1 w - -", 0, {-1020, -1077, -1068, -1028, -1028}, -1028},
    // Black's king g8 in the middle game against queen a2, rook f1 and knight e5:
    // f6 instead of f7 +10; the squares around it are crossed by the queen (f7),
    // the rook (f7, f8) and the knight (f7): 4 x +2.
    // Pieces: queen -10 + 2 x 14 + 4 x 7, rook 2 x 7, knight 20 + 3 x 8; pawns f6 +10,
    // g7 -10, h7 -5. Pawn eval: f6 passer -5, guarded by g7 -15, kings 3 and 6 steps
    // away -7; g7 h7 -3 -3. King g8 -25 in the middle-game table; White without pawns -40
    {"6k1/6pp/5p2/4N3/8/8/Q7/4KR2 w - -", 0, {1470, 1569, 1536, 1471, 1489}, 1489},
    {"6k1/6pp/5p2/4N3/8/8/Q7/4KR2 b - -", 0, {1470, 1569, 1536, 1471, 1489}, -1489},
};

TEST_F(Eval, KingSafetyByHand) { CheckRows(kingSafetyCases, std::size(kingSafetyCases)); }

// Endings that cannot be won score 0 and stop the trace after the pawn eval;
// with tablebases the rules are off and only the draw scaling can give 0.
const EvalCase drawCases[] = {
    {"8/8/8/8/3k4/8/8/K7 w - -", 0, {0, 0, 0}, 0},
    // bare kings: Black's d4 is worth 15 in the end-game table
    {"8/8/8/8/3k4/8/8/K7 w - -", 1, {0, 0, 0, -15, -15}, -15},
    // knight against the bare king; with tablebases the lone knight is scaled down:
    // f1 pst -30 + 3 x 4
    {"4k3/8/8/8/8/8/8/4KN2 w - -", 0, {320, 302, 302}, 0},
    {"4k3/8/8/8/8/8/8/4KN2 w - -", 1, {320, 302, 302, 302, 302}, 0},
    // bishop against the bare king
    {"4k3/8/8/8/8/8/8/4KB2 w - -", 0, {320, 333, 333}, 0},
    // two knights: d1 and f1, each -30 + 3 x 4
    {"4k3/8/8/8/8/8/8/3NKN2 w - -", 0, {640, 604, 604}, 0},
    {"4k3/8/8/8/8/8/8/3NKN2 w - -", 1, {640, 604, 604, 604, 604}, 0},
    // minor against minor: knight f1 -18, bishop a2 (a7 for Black) -15 + 4 x 7
    {"4k3/8/8/8/8/8/b7/4KN2 w - -", 0, {0, -31, -31}, 0},
    {"4k3/8/8/8/8/8/b7/4KN2 w - -", 1, {0, -31, -31, -31, -31}, 0},
    // rook against minor. With tablebases: rook h1 2 x 9 + 30, knight a2 (a7 for
    // Black) -40 + 3 x 3, both sides without pawns
    {"4k3/8/8/8/8/8/n7/4K2R w - -", 0, {180, 259, 259}, 0},
    {"4k3/8/8/8/8/8/n7/4K2R w - -", 1, {180, 259, 259, 259, 259}, 259},
    // minor against rook: knight f1 -18, rook a8 2 x 10 + 30
    {"r3k3/8/8/8/8/8/8/4KN2 w - -", 0, {-180, -248, -248}, 0},
    // rook and minor against rook. With tablebases: rook h1 2 x 8 + 30, bishop f1
    // -15 + 4 x 7, rook a8 2 x 10 + 30
    {"r3k3/8/8/8/8/8/8/4KB1R w - -", 0, {320, 329, 329}, 0},
    {"r3k3/8/8/8/8/8/8/4KB1R w - -", 1, {320, 329, 329, 329, 329}, 329},

    // draw scaling: a bishop ahead of two pawns. Bishop f1 13, a7 b7 -5 -10, pawn eval
    // -3 -3, no White pawn -40
    {"4k3/pp6/8/8/8/8/8/4KB2 w - -", 0, {120, 118, 112, 72, 72}, 0},
    // two knights ahead of a pawn: knights -18 -18, a7 -5, pawn eval +2, no White pawn -40
    {"4k3/p7/8/8/8/8/8/3NKN2 w - -", 0, {540, 499, 501, 461, 461}, 0},
};

TEST_F(Eval, DrawRulesByHand) { CheckRows(drawCases, std::size(drawCases)); }

// King and rook, queen or pawn against the bare king: the winning side gains 10
// per step the kings come closer (20 - 10 x distance) and the mop-up table of
// the bare king's square; the score is returned for the side to move.
const EvalCase bareKingCases[] = {
    // rook h1 2 x 14 + 30; king b6 +4; kings 3 steps apart -10; Black king a8 +80
    {"k7/8/1K6/8/8/8/8/7R w - -", 0, {500, 558, 558}, 632},
    {"k7/8/1K6/8/8/8/8/7R b - -", 0, {500, 558, 558}, -632},
    // the bare king in the centre: rook 2 x 13 + 30; Black king d5 -12; 7 steps -50; d5 -30
    {"8/8/8/3k4/8/8/8/K6R w - -", 0, {500, 556, 556}, 464},
    // Black wins: rook h8 2 x 14 + 30; Black king b3 -4; 3 steps +10; White king a1 -80
    {"7r/8/8/8/8/1k6/8/K7 w - -", 0, {-500, -558, -558}, -632},
    // queen h2 -10 + 2 x 14 + 4 x 7; king b6 +4; 3 steps -10; a8 +80; Black to move
    {"k7/8/1K6/8/8/8/7Q/8 b - -", 0, {950, 996, 996}, -1070},
    // the pawn ending keeps its score: e5 pst 25, pawn eval 420 or 20 with Black to move
    {"k7/8/8/4P3/8/8/8/7K w - -", 0, {100, 125, 545}, 545},
    {"k7/8/8/4P3/8/8/8/7K b - -", 0, {100, 125, 145}, -145},
    // with tablebases no mop-up: king b6 +4, no pawns -40 + 40
    {"k7/8/1K6/8/8/8/8/7R w - -", 1, {500, 558, 558, 562, 562}, 562},
};

TEST_F(Eval, BareKingByHand) { CheckRows(bareKingCases, std::size(bareKingCases)); }

// ---------------------------------------------------------------------------
// the evaluation table

struct EvalCounts {
    int nProbes, nHits, nSaves, nBails;
    bool operator==(const EvalCounts&) const = default;
};

EvalCounts ReadEvalCounts() { return {idleEvalCounters.nEvalProbes, idleEvalCounters.nEvalHits, idleEvalCounters.nEvalSaves, idleEvalCounters.nEvalBails}; }

TEST_F(Eval, SecondCallReturnsTheStoredScoreClamped) {
    Position pos;
    ASSERT_EQ(LoadTestPosition("r2qk3/8/8/8/8/5P2/6PP/6K1 b - -", pos), 0);
    const EvalCounts start = ReadEvalCounts();

    // a miss clamps what it returns but stores the score itself
    EXPECT_EQ(Evaluate(pos, -100, 100), 100);
    EXPECT_EQ(ReadEvalCounts(), (EvalCounts{start.nProbes + 1, start.nHits, start.nSaves + 1, start.nBails}));
    EXPECT_EQ(EvalSlot(pos.sig).key, pos.sig);
    EXPECT_EQ(EvalSlot(pos.sig).score, 1146);

    EXPECT_EQ(Evaluate(pos, -32768, 32768), 1146);
    EXPECT_EQ(ReadEvalCounts(), (EvalCounts{start.nProbes + 2, start.nHits + 1, start.nSaves + 1, start.nBails}));

    // nothing is recomputed on a hit, and it traces nothing
    WriteScoreSlot(EvalTableSlot(pos.sig), pos.sig, 1234);
    bEvalTrace = 1;
    tracedText.clear();
    EXPECT_EQ(Evaluate(pos, -32768, 32768), 1234);
    EXPECT_EQ(tracedText, "");
    bEvalTrace = 0;
    EXPECT_EQ(Evaluate(pos, 1300, 1400), 1300);
    EXPECT_EQ(Evaluate(pos, 1000, 1200), 1200);
    EXPECT_EQ(ReadEvalCounts(), (EvalCounts{start.nProbes + 5, start.nHits + 4, start.nSaves + 1, start.nBails}));
}

// The bare-king endings go back without a store; the draw rules store their 0;
// with tablebases the bare-king position is an ordinary one.
TEST_F(Eval, WhatTheTableKeeps) {
    struct Case {
        const char* szFen;
        int bEgtb;
        bool bStored;
        int nScore;
    };
    const Case cases[] = {
        {"k7/8/1K6/8/8/8/8/7R w - -", 0, false, 632},
        {"k7/8/8/4P3/8/8/8/7K b - -", 0, false, -145},
        {"k7/8/1K6/8/8/8/8/7R w - -", 1, true, 562},
        {"8/8/8/8/3k4/8/8/K7 w - -", 0, true, 0},
        {"4k3/8/8/8/8/8/n7/4K2R w - -", 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szFen);
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        ClearHashTables(1);
        bEgtbFound = c.bEgtb;
        const EvalCounts start = ReadEvalCounts();
        EXPECT_EQ(Evaluate(pos, -32768, 32768), c.nScore);
        EXPECT_EQ(Evaluate(pos, -32768, 32768), c.nScore);
        const int stores = c.bStored ? 1 : 0;
        EXPECT_EQ(ReadEvalCounts(), (EvalCounts{start.nProbes + 2, start.nHits + stores, start.nSaves + stores,
                                                start.nBails}));
        EXPECT_EQ(EvalSlot(pos.sig).key == pos.sig, c.bStored);
        bEgtbFound = 0;
    }
}

// A position already in the pawn table costs a pawn-table hit; a new structure
// a probe and a save, counted only while logging.
TEST_F(Eval, PawnTableCountsThroughTheEvaluation) {
    Position white, black;
    ASSERT_EQ(LoadTestPosition("r2qk3/8/8/8/8/5P2/6PP/6K1 w - -", white), 0);
    ASSERT_EQ(LoadTestPosition("r2qk3/8/8/8/8/5P2/6PP/6K1 b - -", black), 0);
    bLog = 1;
    const int probes = idleEvalCounters.nPawnProbes, hits = idleEvalCounters.nPawnHits, saves = idleEvalCounters.nPawnSaves, bails = idleEvalCounters.nPawnBails;
    EXPECT_EQ(Evaluate(white, -32768, 32768), -1146);
    EXPECT_EQ(Evaluate(black, -32768, 32768), 1146);  // another sig, the same pawn key
    EXPECT_EQ(Evaluate(black, -32768, 32768), 1146);  // the evaluation table answers
    EXPECT_EQ(idleEvalCounters.nPawnProbes, probes + 2);
    EXPECT_EQ(idleEvalCounters.nPawnHits, hits + 1);
    EXPECT_EQ(idleEvalCounters.nPawnSaves, saves + 1);
    EXPECT_EQ(idleEvalCounters.nPawnBails, bails);
    bLog = 0;
    ClearHashTables(1);
    EXPECT_EQ(Evaluate(white, -32768, 32768), -1146);
    EXPECT_EQ(idleEvalCounters.nPawnProbes, probes + 2);
    EXPECT_EQ(idleEvalCounters.nPawnSaves, saves + 1);
}

// ---------------------------------------------------------------------------
// colour symmetry over positions of random games

TEST(MirrorFen, TurnsTheBoardAndSwapsTheSides) {
    EXPECT_EQ(MirrorFen("r3k2r/8/8/8/4P3/8/8/4K2R b Kq e3 0 5"), "4k2r/8/8/4p3/8/8/8/R3K2R w kQ e6 0 5");
    EXPECT_EQ(MirrorFen("8/8/8/8/8/8/8/K6k w - -"), "k6K/8/8/8/8/8/8/8 b - -");
}

// Start positions that lead the random games through every stage: openings,
// middle games with castling rights, endings with few men for the draw rules,
// the bare king and the runaway passers.
const char* const gameStarts[] = {
    START_FEN,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbqkbnr/pp3ppp/4p3/2ppP3/3P4/2P5/PP3PPP/RNBQKBNR b KQkq - 0 4",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1",
    "8/3k4/2p5/1pP5/1P2K3/8/8/8 w - - 0 1",
    "r3k3/8/8/8/8/8/8/4KB1R w - - 0 1",
    "4k3/8/2n5/8/8/5B2/8/3NK3 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1",
    "4k3/3nn3/8/8/8/8/3R4/4K3 b - - 0 1",
    "1k6/8/8/8/8/8/3Q4/4K3 w - - 0 1",
};

// Positions along games of random legal moves, fixed seed; collected as FEN
// texts first because each load sets the material counters anew.
std::vector<std::string> RandomGamePositions() {
    const int GAMES_PER_START = 12;
    const int MAX_PLIES = 120;
    uint64_t state = 0x5EED5EED12345678ULL;
    auto next = [&state]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (uint32_t)(state >> 33);
    };

    std::vector<std::string> fens;
    for (const char* szStart : gameStarts) {
        for (int game = 0; game < GAMES_PER_START; game++) {
            Position pos;
            if (LoadTestPosition(szStart, pos) != 0) return {};
            for (int ply = 0; ply < MAX_PLIES; ply++) {
                char szFen[96];
                fens.push_back(WriteFen(pos, szFen));
                Move list[MAX_MOVES];
                uint16_t count = 0;
                GenerateMoves(pos, list, count, 0);
                if (count == 0) break;
                MakeMove(list[next() % count], pos);
            }
        }
    }
    return fens;
}

// A position and its colour-flipped twin score alike for the side to move,
// with the tables and without, and the pawn entry is filed under the
// position's pawnSig. Positions of one pawn key share the pawn score stored
// first (the pawn tests show that), so each position here finds its pawn slot
// empty: the tables then never change a score.
TEST_F(Eval, ColourSymmetryOverRandomGames) {
    const std::vector<std::string> fens = RandomGamePositions();
    ASSERT_GT(fens.size(), 5000u);

    int bareKingEndings = 0, fewMen = 0;
    for (int egtb = 0; egtb < 2; egtb++) {
        ClearHashTables(1);
        bEgtbFound = egtb;
        int differences = 0;
        for (const std::string& fen : fens) {
            const std::string mirrorFen = MirrorFen(fen);
            Position pos, mirror;
            ASSERT_EQ(LoadTestPosition(mirrorFen.c_str(), mirror), 0) << mirrorFen;
            const int mirrorScore = EvaluateUncached(mirror);
            ASSERT_EQ(LoadTestPosition(fen.c_str(), pos), 0) << fen;
            const int score = EvaluateUncached(pos);
            if (score != mirrorScore && ++differences <= 10)
                ADD_FAILURE() << fen << " scores " << score << ", its twin " << mirrorFen << " " << mirrorScore;

            const int hits = idleEvalCounters.nEvalHits;
            PawnTableSlot(ComputePawnSig(pos)) = TableSlot{};
            EXPECT_EQ(Evaluate(pos, -32768, 32768), score) << fen << " through the tables";
            if (idleEvalCounters.nEvalHits == hits) {
                const uint64_t pawnKey = ComputePawnSig(pos);
                EXPECT_EQ(PawnSlot(pawnKey).key, pawnKey) << fen;
            }
            if (egtb == 0 && pos.pieces == 3) bareKingEndings++;
            if (egtb == 0 && pos.pieces <= 5) fewMen++;
        }
        EXPECT_EQ(differences, 0);
    }
    bEgtbFound = 0;
    // the games reach the endings the special rules are for
    EXPECT_GT(bareKingEndings, 50);
    EXPECT_GT(fewMen, 500);
}

}  // namespace
