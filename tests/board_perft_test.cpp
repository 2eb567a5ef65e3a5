/*
 * Counts move trees and compares them with known totals, which tests generation, MakeMove and
 * UnmakeMove together. Since a wrong total does not say where the fault is, TreeWalk repeats
 * shallow trees and checks keys, counters, check flags and restoration at each move, naming the
 * line that led to the first fault. CountLeaves splits the last ply by kind of move, so errors
 * that cancel out in a total still show. The divide tests share one file-level vector, which each
 * of them clears before calling Perft.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/board.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/perft.h"
#include "tests/test_positions.h"

namespace {

TEST(Perft, KnownCounts) {
    for (const PerftCase& c : perftCases) {
        SCOPED_TRACE(testing::Message() << c.szFen << " depth " << c.nDepth);
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        // The third argument is the divide callback; 0 means that nothing is reported for the root
        // moves.
        EXPECT_EQ(Perft(c.nDepth, pos, 0), c.nLeaves);
    }
}

// Deep rows: labelled slow, left out of the everyday run.
const PerftCase slowPerftCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 6, 11030083},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5, 15833292},
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 5, 15833292},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5, 89941194},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 5, 164075551},
};

// The fourth and fifth rows are the same position with the colours swapped, so their equal count,
// 15833292, also sets White's move code against Black's.
TEST(Perft, SlowDeepCounts) {
    for (const PerftCase& c : slowPerftCases) {
        SCOPED_TRACE(testing::Message() << c.szFen << " depth " << c.nDepth);
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        EXPECT_EQ(Perft(c.nDepth, pos, 0), c.nLeaves);
    }
}

// The counters are read apart from the position and compared on their own, so a drift in them is
// caught even when PositionDifference returns an empty text.
TEST(Perft, LeavesThePositionAndCountersAsTheyWere) {
    Position pos;
    ASSERT_EQ(LoadTestPosition("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", pos), 0);
    const Position before = pos;
    const Counters counters = ReadCounters(pos);
    Perft(3, pos, 0);
    EXPECT_EQ(PositionDifference(before, pos), "");
    EXPECT_TRUE(ReadCounters(pos) == counters);
}

// At depth 0 the position itself is the one leaf; a result of 0 would make every sum built on it
// vanish.
TEST(Perft, DepthZeroIsOneLeaf) {
    Position pos;
    ASSERT_EQ(LoadTestPosition(START_FEN, pos), 0);
    EXPECT_EQ(Perft(0, pos, 0), 1u);
}

// What divide hands on: each root move with the leaves below it.
std::vector<std::string> divided;

// Perft takes a plain function here, which can carry no state of its own, so the results go into
// the file-level vector. The text must match the "e2e4 20" form that the test builds.
void CollectDivide(const Move& move, uint64_t leaves) {
    char szMove[16];
    divided.push_back(std::string(MoveToText(szMove, move, 0)) + " " + std::to_string(leaves));
}

TEST(Perft, DivideFollowsGenerationOrder) {
    Position pos;
    ASSERT_EQ(LoadTestPosition(START_FEN, pos), 0);
    std::vector<std::string> expected;
    // Each of White's 20 first moves leaves Black 20 replies, which gives the total of 400 as
    // well.
    for (const char* szMove : startPositionMoves) expected.push_back(std::string(szMove) + " 20");
    divided.clear();
    EXPECT_EQ(Perft(2, pos, CollectDivide), 400u);
    EXPECT_EQ(divided, expected);
}

TEST(Perft, DivideAtDepthOneReportsNothing) {
    Position pos;
    ASSERT_EQ(LoadTestPosition(START_FEN, pos), 0);
    divided.clear();
    // At depth 1 the result is only the number of root moves, and the callback must not be called
    // at all.
    EXPECT_EQ(Perft(1, pos, CollectDivide), 20u);
    EXPECT_TRUE(divided.empty());
}

// Walks the tree, checking each move where it is made, so that a fault is
// reported at the move that causes it rather than as a wrong total.
class TreeWalk {
  public:
    // Keeps the pointer without copying the text, so the FEN must outlive the walk; the table rows
    // do.
    explicit TreeWalk(const char* szFen) : szFen(szFen) {}

    // Returns false at the first fault and passes that straight up. In that case moves are not
    // unmade and path is not shortened, so pos must not be used afterwards.
    bool Walk(Position& pos, int depth) {
        Move list[MAX_MOVES];
        uint16_t count = 0;
        const Position before = pos;
        const Counters counters = ReadCounters(pos);
        GenerateMoves(pos, list, count, 0);
        if (!PositionDifference(before, pos).empty()) return Fault("the generator changed " + PositionDifference(before, pos));
        // perft counts its last ply without the list
        if (CountMoves(pos) != count) return Fault("CountMoves differs from the generated list's length");

        for (int i = 0; i < count; i++) {
            Move move = list[i];
            // Pushed before the checks, so that a fault report ends with the move that caused it.
            path.push_back(MoveText(move));
            if (move.nFlags & (MF_ILLEGAL | MF_NULL)) return Fault("a generated move carries MF_ILLEGAL or MF_NULL");
            if (pos.board[move.to] != 0 && TypeOf(pos.board[move.to]) == KING) return Fault("a move captures a king");

            // the search fetches a move's table slots by this key before making it
            const uint64_t sigAfter = SigAfter(pos, move);
            // The key from SigAfter had to be taken before this line, as it predicts the key from
            // the position before the move.
            MakeMove(move, pos);
            if (!PositionIsConsistent(pos)) return Fault("inconsistent position after MakeMove");
            if (pos.sig != ComputeSig(pos)) return Fault("sig differs from ComputeSig after MakeMove");
            if (pos.pawnSig != ComputePawnSig(pos)) return Fault("pawnSig differs from ComputePawnSig after MakeMove");
            if (pos.sig != sigAfter) return Fault("SigAfter differs from the key MakeMove gives");
            // MakeMove has passed the turn, so 1 - nSideToMove is the side that just moved, and
            // nSideToMove below is the side that may be in check.
            if (InCheck(pos, 1 - pos.nSideToMove)) return Fault("the move leaves its own king attacked");
            if (InCheck(pos, pos.nSideToMove) != ((move.nFlags & MF_CHECK) != 0))
                return Fault("MF_CHECK disagrees with InCheck after the move");
            if (depth > 1 && !Walk(pos, depth - 1)) return false;

            UnmakeMove(move, pos);
            // Compared with the copy taken at this node, after the whole subtree has been played
            // and undone, so damage done deeper down also shows here.
            std::string difference = PositionDifference(before, pos);
            if (!difference.empty()) return Fault("UnmakeMove did not restore " + difference);
            if (!(ReadCounters(pos) == counters)) return Fault("UnmakeMove did not restore pieces, twWhite or twBlack");
            path.pop_back();
        }
        return true;
    }

  private:
    // Returning false lets each check report and leave in one statement. The message lists the
    // moves from the root, so the position can be set up again.
    bool Fault(const std::string& what) {
        std::string moves;
        for (const std::string& move : path) moves += " " + move;
        ADD_FAILURE() << szFen << ", moves" << moves << ": " << what;
        return false;
    }

    const char* szFen;
    std::vector<std::string> path;
};

TEST(Perft, MakeAndUnmakeKeepEveryInvariantAlongTheTree) {
    const char* szLast = "";
    for (const PerftCase& c : perftCases) {
        if (std::string(c.szFen) == szLast) continue;
        szLast = c.szFen;
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0) << c.szFen;
        ASSERT_TRUE(PositionIsConsistent(pos)) << c.szFen;
        TreeWalk walk(c.szFen);
        // The depth is capped at 3, because copying and comparing positions at each move costs far
        // more than counting.
        walk.Walk(pos, c.nDepth < 3 ? c.nDepth : 3);
    }
}

// What the leaves of a tree are made of: the kinds of the last move and the
// checks and mates it gives.
struct LeafCase {
    const char* szFen;
    int nDepth;
    uint64_t nNodes, nCaptures, nEnPassant, nCastles, nPromotions, nChecks, nMates;
};

// Reference counts; en passant is counted among the captures.
const LeafCase leafCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281, 1576, 0, 0, 0, 469, 8},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862, 17102, 45, 3162, 0, 993, 1},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238, 3348, 123, 0, 0, 1680, 17},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467, 1021, 4, 0, 120, 38, 22},
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 3, 9467, 1021, 4, 0, 120, 38, 22},
};

// Only moves of the last ply are counted, from their flags and mostly without being played. One
// move can raise several counts: a capturing promotion that gives check adds to nCaptures,
// nPromotions and nChecks.
void CountLeaves(Position& pos, int depth, LeafCase& counts) {
    Move list[MAX_MOVES];
    uint16_t count = 0;
    GenerateMoves(pos, list, count, 0);
    for (int i = 0; i < count; i++) {
        Move& move = list[i];
        if (depth > 1) {
            MakeMove(move, pos);
            CountLeaves(pos, depth - 1, counts);
            UnmakeMove(move, pos);
            continue;
        }
        counts.nNodes++;
        if (move.nFlags & MF_CAPTURE) counts.nCaptures++;
        if (move.nFlags & MF_EP) counts.nEnPassant++;
        if (move.nFlags & (MF_CASTLE_K | MF_CASTLE_Q)) counts.nCastles++;
        if (move.nFlags & MF_PROMOTION) counts.nPromotions++;
        if (move.nFlags & MF_CHECK) {
            counts.nChecks++;
            Move replies[MAX_MOVES];
            uint16_t nReplies = 0;
            // A checking move is played to see whether any reply exists; none means mate. Moves
            // without check skip this, so a stalemate is not mistaken for mate.
            MakeMove(move, pos);
            GenerateMoves(pos, replies, nReplies, 0);
            UnmakeMove(move, pos);
            if (nReplies == 0) counts.nMates++;
        }
    }
}

TEST(Perft, LeafKindsChecksAndMatesMatchReferenceCounts) {
    for (const LeafCase& c : leafCases) {
        SCOPED_TRACE(testing::Message() << c.szFen << " depth " << c.nDepth);
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        // Starts all seven counts at zero; the FEN and depth only fill the first two fields.
        LeafCase counts = {c.szFen, c.nDepth, 0, 0, 0, 0, 0, 0, 0};
        CountLeaves(pos, c.nDepth, counts);
        EXPECT_EQ(counts.nNodes, c.nNodes);
        EXPECT_EQ(counts.nCaptures, c.nCaptures);
        EXPECT_EQ(counts.nEnPassant, c.nEnPassant);
        EXPECT_EQ(counts.nCastles, c.nCastles);
        EXPECT_EQ(counts.nPromotions, c.nPromotions);
        EXPECT_EQ(counts.nChecks, c.nChecks);
        EXPECT_EQ(counts.nMates, c.nMates);
    }
}

}  // namespace
