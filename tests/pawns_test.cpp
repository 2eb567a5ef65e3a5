#include <gtest/gtest.h>

#include "board/keys.h"
#include "eval/pawns.h"
#include "tests/eval_fixture.h"

namespace {

class Pawns : public EvalTablesTest {};

struct PawnCase {
    const char* szFen;
    int nScore;  // White's view
};

// Each row shows one term; the comment adds up every term the position has.
// Where a row needs the passer terms without the runaway term, a minor piece
// stands somewhere harmless: the runaway term wants nothing but kings and pawns.
const PawnCase pawnCases[] = {
    // no pawns
    {"4k3/8/8/8/8/8/8/4K3 w - -", 0},
    // doubled e-pawns -20, isolated 2 x -5; Black d4 isolated +5; nothing is passed
    {"4k3/8/8/8/3p4/4P3/4P3/4K3 w - -", -25},
    // doubled -20, e5 in front of the front pawn -20, isolated -10; Black e5 isolated +5
    {"4k3/8/8/4p3/4P3/4P3/8/4K3 w - -", -45},
    // tripled -20 -50, opposed -20, isolated 3 x -5; Black e5 isolated +5
    {"4k3/8/8/4p3/4P3/4P3/4P3/4K3 w - -", -100},
    // an enemy pawn behind the doubled pair does not oppose it: doubled -20, isolated -10,
    // e5 passer 25 (kings 4 and 3 steps away earn 0); Black e3 is a passer too: -45,
    // kings 5 and 2 steps away +7, isolated +5
    {"4k3/8/8/4P3/4P3/4p3/8/4K3 w - -", -38},
    // b4 and d4 isolated 2 x -5; Black b5 and c5 stand together; all are blocked
    {"4k3/8/8/1pp5/1P1P4/8/8/4K3 w - -", -10},

    // passers by rank: e-pawn with the kings equally far (3 and 3), isolated -5
    {"n7/1K2P2k/8/8/8/8/8/8 w - -", 75},  // 80 - 5
    {"n7/8/1K2P2k/8/8/8/8/8 w - -", 40},  // 45 - 5
    {"n7/8/8/1K2P2k/8/8/8/8 w - -", 20},  // 25 - 5
    {"n7/8/8/8/1K2P2k/8/8/8 w - -", 10},  // 15 - 5
    {"n7/8/8/8/8/1K2P2k/8/8 w - -", 0},   // 5 - 5
    {"n7/8/8/8/8/8/1K2P2k/8 w - -", -2},  // 3 - 5
    // Black d2: -80, isolated +5
    {"8/8/8/8/8/8/K2p2k1/7N w - -", -75},
    // two passers on one file: only e5 scores 25; doubled -20, isolated -10
    {"n7/8/8/1K2P2k/4P3/8/8/8 w - -", -5},

    // e5 25 protected by d4 +15, d4 15; kings 7 and 7 steps from each; no isolation
    {"k7/8/8/4P3/3P4/8/8/6nK w - -", 55},
    // d5 and e5 25 + 50 each; king leads of one step earn 0
    {"n7/8/8/3PP3/8/8/8/K6k w - -", 150},
    // c7 stops d5, so e5 has no passed neighbour: 25 alone; c7 isolated +5
    {"n7/2p5/8/3PP3/8/8/8/K6k w - -", 30},
    // rook behind e5 +20: 25 + 20 - 5
    {"8/8/8/1K2P2k/8/8/8/4R3 w - -", 40},
    // a rook in front earns nothing: 25 - 5
    {"4R3/8/8/1K2P2k/8/8/8/8 w - -", 20},
    // the heavy piece nearest rank 1 decides: the queen behind, 25 + 20 - 5
    {"4R3/8/8/1K2P2k/8/8/8/4Q3 w - -", 40},

    // king race: e4 15, isolated -5, White king 1 step away, Black 5: lead 4 earns 13
    {"3k4/8/8/8/4P3/4K3/8/7n w - -", 23},
    // b7 80, isolated -5, king b6 1 step away and h1 12: a lead of 11 earns the last entry, 31
    {"8/1P6/1K6/8/8/8/8/n6k w - -", 106},
    // e4 15, isolated -5, the Black king 1 step away and White's 7: -31
    {"8/8/8/4k3/4P3/8/8/K6n w - -", -21},

    // runaway: e5 25, isolated -5, kings 7 and 7 steps; the Black king is 4 steps
    // from e8 and the pawn needs 3: +400 with White to move, nothing with Black
    {"k7/8/8/4P3/8/8/8/7K w - -", 420},
    {"k7/8/8/4P3/8/8/8/7K b - -", 20},
    // a knight on the board: no runaway term
    {"k7/8/8/4P3/8/8/8/6NK w - -", 20},
    // Black d4 -25, isolated +5; the White king is 4 steps from d1, the pawn needs 3
    {"k7/8/8/8/3p4/8/8/7K b - -", -420},
    {"k7/8/8/8/3p4/8/8/7K w - -", -20},
    // a pawn on its starting rank earns only its 3: no race, no runaway
    {"k7/8/8/8/8/8/4P3/7K w - -", -2},

    // pawns on the first or last rank, which setboard accepts: bonus 0, no
    // protection from off the board; kings 4 and 11 steps away: 31; isolated
    {"4k3/8/8/8/8/8/8/P3K3 w - -", 26},
    {"4k2p/8/8/8/8/8/8/4K3 w - -", -26},
};

TEST_F(Pawns, ScoresByHand) {
    for (const PawnCase& c : pawnCases) {
        SCOPED_TRACE(c.szFen);
        Position pos, mirror;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        ASSERT_EQ(LoadTestPosition(MirrorFen(c.szFen).c_str(), mirror), 0);
        ClearHashTables(1);
        EXPECT_EQ(EvaluatePawns(pos, ComputePawnSig(pos)), c.nScore);
        // the colour-flipped twin scores the same for Black
        EXPECT_EQ(EvaluatePawns(mirror, ComputePawnSig(mirror)), -c.nScore);
    }
}

// With logging on, a miss counts a probe and a save, a hit a probe and a hit;
// the hit returns before the store, so no bail is ever counted. With logging
// off the table works the same and no counter moves.
TEST_F(Pawns, TableCountsWhileLogging) {
    struct Counts {
        int nProbes, nHits, nSaves, nBails;
        bool operator==(const Counts&) const = default;
    };
    auto read = [] { return Counts{idleEvalCounters.nPawnProbes, idleEvalCounters.nPawnHits, idleEvalCounters.nPawnSaves, idleEvalCounters.nPawnBails}; };

    for (const char* szFen : {"4k3/8/8/4p3/4P3/4P3/8/4K3 w - -", "4k3/8/8/8/8/8/8/4K3 w - -"}) {
        SCOPED_TRACE(szFen);
        Position pos;
        ASSERT_EQ(LoadTestPosition(szFen, pos), 0);
        const uint64_t key = ComputePawnSig(pos);
        ClearHashTables(1);

        bLog = 1;
        const Counts start = read();
        const int score = EvaluatePawns(pos, key);
        EXPECT_EQ(read(), (Counts{start.nProbes + 1, start.nHits, start.nSaves + 1, start.nBails}));
        EXPECT_EQ(PawnSlot(key).key, key);
        EXPECT_EQ(PawnSlot(key).score, score);
        EXPECT_EQ(EvaluatePawns(pos, key), score);
        EXPECT_EQ(read(), (Counts{start.nProbes + 2, start.nHits + 1, start.nSaves + 1, start.nBails}));

        bLog = 0;
        ClearHashTables(1);
        EXPECT_EQ(EvaluatePawns(pos, key), score);
        EXPECT_EQ(PawnSlot(key).key, key);
        EXPECT_EQ(EvaluatePawns(pos, key), score);
        EXPECT_EQ(read(), (Counts{start.nProbes + 2, start.nHits + 1, start.nSaves + 1, start.nBails}));
    }
}

TEST_F(Pawns, HitReturnsTheStoredScore) {
    Position pos;
    ASSERT_EQ(LoadTestPosition("n7/8/8/3PP3/8/8/8/K6k w - -", pos), 0);
    const uint64_t key = ComputePawnSig(pos);
    ASSERT_EQ(EvaluatePawns(pos, key), 150);
    WriteScoreSlot(PawnTableSlot(key), key, 77);  // nothing recomputes the structure on a hit
    EXPECT_EQ(EvaluatePawns(pos, key), 77);
}

// The pawn key leaves out the side to move and the minor pieces, on which the
// runaway term depends: a position that shares its key with one evaluated
// before gets that one's whole score from the table, runaway term or not.
TEST_F(Pawns, PositionsOfOneKeyShareTheScoreStoredFirst) {
    struct SharingCase {
        const char* szFirst;
        const char* szSecond;
        int nFirst;   // both positions get it, in this order
        int nSecond;  // the second position with the table cleared
    };
    const SharingCase cases[] = {
        {"k7/8/8/4P3/8/8/8/7K w - -", "k7/8/8/4P3/8/8/8/7K b - -", 420, 20},  // Black gains the step
        {"k7/8/8/4P3/8/8/8/7K b - -", "k7/8/8/4P3/8/8/8/7K w - -", 20, 420},
        {"k7/8/8/4P3/8/8/8/7K w - -", "k7/8/8/4P3/8/8/8/6NK w - -", 420, 20},  // a knight on the board
        {"k7/8/8/4P3/8/8/8/6NK w - -", "k7/8/8/4P3/8/8/8/7K w - -", 20, 420},
        {"7k/8/8/8/4p3/8/8/K7 w - -", "7k/8/8/8/4p3/8/8/K7 b - -", -20, -420},  // White to move stops Black's
    };
    for (const SharingCase& c : cases) {
        SCOPED_TRACE(std::string(c.szFirst) + ", then " + c.szSecond);
        Position first, second;
        ASSERT_EQ(LoadTestPosition(c.szFirst, first), 0);
        ASSERT_EQ(LoadTestPosition(c.szSecond, second), 0);
        const uint64_t key = ComputePawnSig(first);
        ASSERT_EQ(ComputePawnSig(second), key);
        ClearHashTables(1);
        EXPECT_EQ(EvaluatePawns(first, key), c.nFirst);
        EXPECT_EQ(EvaluatePawns(second, key), c.nFirst);
        ClearHashTables(1);
        EXPECT_EQ(EvaluatePawns(second, key), c.nSecond);
    }
}

}  // namespace
