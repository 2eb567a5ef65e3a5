// The transposition table's rule for mate scores: every entry, exact or a
// bound, holds a mate counted from its node, so that a probe at another
// distance from the root compares and returns the mate at that distance.

#include <gtest/gtest.h>

#include "core/scores.h"
#include "search/hash.h"
#include "tests/search_fixture.h"

namespace {

using HashMatesTest = QuietSearchTest;

const uint64_t KEY = 0x0123456789abcdefULL;
const int DEPTH = 6;

void Store(int ply, int score, int bound) { StoreHash(KEY, DEPTH, ply, score, bound, nullptr, mainThread.counters); }

// The probe's result at ply with the window; score gets the cut's score.
int Probe(int ply, int alpha, int beta, int& score) {
    HashEntry entry{};
    score = NO_SCORE;
    return ProbeHash(KEY, DEPTH, ply, alpha, beta, score, entry, mainThread.counters);
}

int StoredScore() {
    HashEntry entry{};
    int score;
    EXPECT_NE(ProbeHash(KEY, DEPTH, 0, -INFINITE_SCORE, INFINITE_SCORE, score, entry, mainThread.counters),
              PROBE_NONE);
    return entry.score;
}

TEST(TableScores, MatesCountFromTheNodeAndBack) {
    EXPECT_EQ(ScoreToTable(32760, 3), 32763);
    EXPECT_EQ(ScoreFromTable(32763, 5), 32758);
    EXPECT_EQ(ScoreToTable(-32760, 3), -32763);
    EXPECT_EQ(ScoreFromTable(-32763, 5), -32758);
    // Every score of a mate's size, as the table has always taken them.
    EXPECT_EQ(ScoreToTable(MATE_BOUND, 4), MATE_BOUND + 4);
    EXPECT_EQ(ScoreToTable(-MATE_BOUND, 4), -MATE_BOUND - 4);
    EXPECT_EQ(ScoreFromTable(-MATE_BOUND, 4), -MATE_BOUND + 4);
    // Other scores, a tablebase win among them, stay as they are.
    for (int score : {0, 150, -150, TB_WIN_SCORE - MAX_PLY, MAX_PLY - TB_WIN_SCORE, MATE_BOUND - 1, 1 - MATE_BOUND}) {
        EXPECT_EQ(ScoreToTable(score, 7), score);
        EXPECT_EQ(ScoreFromTable(score, 7), score);
    }
    // A window's edge beyond the fastest mate there is stays within 16 bits.
    EXPECT_EQ(ScoreToTable(32766, 2), MATE_SCORE);
    EXPECT_EQ(ScoreToTable(-32766, 2), -MATE_SCORE);
}

TEST_F(HashMatesTest, ExactMateComesBackAtTheProbesDistance) {
    Store(3, 32760, HASH_EXACT);
    EXPECT_EQ(StoredScore(), 32763);
    int score;
    EXPECT_EQ(Probe(5, -INFINITE_SCORE, INFINITE_SCORE, score), PROBE_CUT);
    EXPECT_EQ(score, 32758);
    Store(3, -32760, HASH_EXACT);
    EXPECT_EQ(Probe(5, -INFINITE_SCORE, INFINITE_SCORE, score), PROBE_CUT);
    EXPECT_EQ(score, -32758);
}

// A node that mates in 4 plies, stored as a lower bound at ply 3 (32760 from
// the root): met at ply 5 it mates at ply 9 at the soonest, 32758, and no
// sooner. The bound compared as stored would cut for a mate at ply 8.
TEST_F(HashMatesTest, LowerBoundOfAMateCutsOnlyWhereItHolds) {
    Store(3, 32760, HASH_LOWER);
    EXPECT_EQ(StoredScore(), 32763);
    int score;
    EXPECT_EQ(Probe(5, 32758, 32759, score), PROBE_FOUND);
    EXPECT_EQ(Probe(5, 32757, 32758, score), PROBE_CUT);
    EXPECT_EQ(score, 32758);
    // Met nearer the root, the same node mates sooner from the root.
    EXPECT_EQ(Probe(2, 32760, 32761, score), PROBE_CUT);
    EXPECT_EQ(score, 32761);
}

// The side to move mated within 4 plies, stored as an upper bound at ply 3
// (-32760): at ply 5 it is mated by ply 9, -32758, and no sooner.
TEST_F(HashMatesTest, UpperBoundOfBeingMatedCutsOnlyWhereItHolds) {
    Store(3, -32760, HASH_UPPER);
    EXPECT_EQ(StoredScore(), -32763);
    int score;
    EXPECT_EQ(Probe(5, -32759, -32758, score), PROBE_FOUND);
    EXPECT_EQ(Probe(5, -32758, -32757, score), PROBE_CUT);
    EXPECT_EQ(score, -32758);
    EXPECT_EQ(Probe(2, -32762, -32761, score), PROBE_FOUND);
    EXPECT_EQ(Probe(2, -32761, -32760, score), PROBE_CUT);
    EXPECT_EQ(score, -32761);
}

// The other two bounds of a mate's size move with the ply too: no mate
// sooner than (an upper bound of a mate), not mated sooner than (a lower
// bound of being mated).
TEST_F(HashMatesTest, BoundsAgainstAMateMoveWithThePly) {
    int score;
    Store(3, 32760, HASH_UPPER);
    EXPECT_EQ(Probe(5, 32758, 32759, score), PROBE_CUT);
    EXPECT_EQ(score, 32758);
    EXPECT_EQ(Probe(5, 32757, 32758, score), PROBE_FOUND);
    Store(3, -32760, HASH_LOWER);
    EXPECT_EQ(Probe(5, -32759, -32758, score), PROBE_CUT);
    EXPECT_EQ(score, -32758);
    EXPECT_EQ(Probe(5, -32758, -32757, score), PROBE_FOUND);
}

// A fail low under a mate in one found at the root: the window's edge at ply
// 2 is 32766, no score of the node reaches it. Stored from the node it is
// kept as the fastest mate, not wrapped round to a mated score that would cut
// any window.
TEST_F(HashMatesTest, EdgeBeyondTheFastestMateStaysAnUpperBound) {
    Store(2, 32766, HASH_UPPER);
    EXPECT_EQ(StoredScore(), MATE_SCORE);
    int score;
    EXPECT_EQ(Probe(2, 0, 1, score), PROBE_FOUND);
    EXPECT_EQ(Probe(4, -INFINITE_SCORE, INFINITE_SCORE, score), PROBE_FOUND);
    EXPECT_EQ(Probe(2, 32765, 32766, score), PROBE_CUT);
    Store(2, -32766, HASH_LOWER);
    EXPECT_EQ(StoredScore(), -MATE_SCORE);
    EXPECT_EQ(Probe(2, -1, 0, score), PROBE_FOUND);
}

// The Syzygy store's bounds lie below every mate: stored and compared as they are.
TEST_F(HashMatesTest, TablebaseBoundsStayAsTheyAre) {
    Store(4, TB_WIN_SCORE - MAX_PLY, HASH_LOWER);
    EXPECT_EQ(StoredScore(), TB_WIN_SCORE - MAX_PLY);
    int score;
    EXPECT_EQ(Probe(9, TB_WIN_SCORE - MAX_PLY - 1, TB_WIN_SCORE - MAX_PLY, score), PROBE_CUT);
    EXPECT_EQ(Probe(9, TB_WIN_SCORE - MAX_PLY, TB_WIN_SCORE - MAX_PLY + 1, score), PROBE_FOUND);
    Store(4, MAX_PLY - TB_WIN_SCORE, HASH_UPPER);
    EXPECT_EQ(StoredScore(), MAX_PLY - TB_WIN_SCORE);
    EXPECT_EQ(Probe(9, MAX_PLY - TB_WIN_SCORE, MAX_PLY - TB_WIN_SCORE + 1, score), PROBE_CUT);
}

}  // namespace
