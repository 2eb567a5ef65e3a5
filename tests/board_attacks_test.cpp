/*
 * Checks bitboard helpers, precomputed attack tables and the attack queries on a position. Where a
 * rule is simple to state, slow reference code built from row and file steps works out the
 * expected set, and the tables must equal it for all 64 squares. Hand-written sets of named
 * squares stand beside those loops, so a mistake shared by the reference code and the tables would
 * still show. The last two tests load positions from FEN and ask who attacks a square and which
 * king is in check.
 */
#include <cstdint>
#include <initializer_list>

#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/board.h"
#include "tests/test_positions.h"

namespace {

// Bits are numbered from a8 = 0 along each rank down to h1 = 63, so row is sq >> 3, with row 0
// being rank 8, and file is sq & 7. Naming a square twice changes nothing, since the bits are
// combined with or.
Bitboard Squares(std::initializer_list<const char*> names) {
    Bitboard set = 0;
    for (const char* szName : names) set |= 1ULL << SquareOf(szName);
    return set;
}

// Each pair is a row step, then a file step; a row step of -1 goes toward rank 8.
const int bishopDirections[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
const int rookDirections[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

// Row and file are tested apart because the square number alone would hide a wrap: one step right
// of h8 (7) is 8, which is a8's neighbour a7.
bool OnBoard(int row, int file) { return row >= 0 && row < 8 && file >= 0 && file < 8; }

// Attacks found by stepping square by square until the first occupied one.
Bitboard WalkedAttacks(int sq, const int directions[4][2], Bitboard occupancy) {
    Bitboard set = 0;
    for (int d = 0; d < 4; d++) {
        for (int row = (sq >> 3) + directions[d][0], file = (sq & 7) + directions[d][1]; OnBoard(row, file);
             row += directions[d][0], file += directions[d][1]) {
            // The square is added before the test for a blocker, so the first occupied square
            // counts as attacked whatever stands on it.
            set |= 1ULL << (row * 8 + file);
            if (occupancy >> (row * 8 + file) & 1) break;
        }
    }
    return set;
}

// The squares whose occupancy matters: each ray without its last square.
Bitboard RelevantSquares(int sq, const int directions[4][2]) {
    Bitboard set = 0;
    for (int d = 0; d < 4; d++) {
        // The condition looks one step ahead, so a square is added only if the ray goes on behind
        // it. For a rook on a1 that leaves a2 to a7 and b1 to g1, 12 squares: a piece on a8 or h1
        // can hide nothing further.
        for (int row = (sq >> 3) + directions[d][0], file = (sq & 7) + directions[d][1];
             OnBoard(row + directions[d][0], file + directions[d][1]);
             row += directions[d][0], file += directions[d][1])
            set |= 1ULL << (row * 8 + file);
    }
    return set;
}

Bitboard StepTargets(int sq, std::initializer_list<std::pair<int, int>> steps) {
    Bitboard set = 0;
    // Steps that leave the board are dropped instead of wrapping, so a knight on a1 keeps two of
    // its eight.
    for (auto [dRow, dFile] : steps)
        if (OnBoard((sq >> 3) + dRow, (sq & 7) + dFile)) set |= 1ULL << (((sq >> 3) + dRow) * 8 + (sq & 7) + dFile);
    return set;
}

TEST(BitOperations, LowestBitAndPopCount) {
    struct Case {
        Bitboard set;
        int nLowest, nCount;
    };
    const Case cases[] = {
        {0, 63, 0},                         // an empty set gives 63
        {1, 0, 1},
        {1ULL << 63, 63, 1},
        {(1ULL << 5) | (1ULL << 40), 5, 2},
        {~0ULL, 0, 64},
        {0x8000000000000001ULL, 0, 2},
        {0xF0F0F0F0F0F0F0F0ULL, 4, 32},
        {0x0000010000000000ULL, 40, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.set);
        EXPECT_EQ(LowestBit(c.set), c.nLowest);
        EXPECT_EQ(PopCount(c.set), c.nCount);
    }
    for (int sq = 0; sq < 64; sq++) {
        EXPECT_EQ(LowestBit(squareBit[sq]), sq);
        // Shifting all ones left by sq clears the bits below sq, which leaves sq as the lowest and
        // 64 - sq bits set; for sq = 60 that is 4.
        EXPECT_EQ(LowestBit(~0ULL << sq), sq);
        EXPECT_EQ(PopCount(~0ULL << sq), 64 - sq);
    }
}

TEST(BitOperations, PopLowestBitVisitsSquaresInAscendingOrder) {
    Bitboard set = Squares({"h1", "a8", "e4", "d5", "b8"});
    // The limit on n keeps the array from being overrun if a pop failed to clear its bit; the set
    // would then not be empty and the next check would fail.
    int visited[5], n = 0;
    while (set && n < 5) visited[n++] = LowestBit(PopLowestBit(set));
    EXPECT_EQ(set, 0u);
    ASSERT_EQ(n, 5);
    const int expected[5] = {0, 1, 27, 36, 63};
    for (int i = 0; i < 5; i++) EXPECT_EQ(visited[i], expected[i]);
}

TEST(BitOperations, Distance) {
    struct Case {
        const char *szA, *szB;
        int nDistance;
    };
    // The distance is the file difference plus the rank difference, not the number of king moves:
    // e2 to d4 is 1 + 2 = 3, and corner to corner 7 + 7 = 14.
    const Case cases[] = {
        {"a1", "h8", 14}, {"e4", "e4", 0}, {"a8", "h8", 7}, {"a8", "a1", 7}, {"e2", "d4", 3}, {"h1", "a8", 14},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Distance(SquareOf(c.szA), SquareOf(c.szB)), c.nDistance) << c.szA << " " << c.szB;
        EXPECT_EQ(Distance(SquareOf(c.szB), SquareOf(c.szA)), c.nDistance) << c.szB << " " << c.szA;
    }
}

TEST(SliderAttacks, MasksHoldTheRelevantSquares) {
    for (int sq = 0; sq < 64; sq++) {
        EXPECT_EQ(bishopMask[sq], RelevantSquares(sq, bishopDirections)) << sq;
        EXPECT_EQ(rookMask[sq], RelevantSquares(sq, rookDirections)) << sq;
    }
    EXPECT_EQ(rookMask[SquareOf("a1")], Squares({"a2", "a3", "a4", "a5", "a6", "a7", "b1", "c1", "d1", "e1", "f1", "g1"}));
}

// Every occupancy of every mask, with unrelated squares filled at random: the
// lookup must agree with the walk. This also proves that squares sharing an
// index share their attacks, where a block has fewer bits than its mask.
TEST(SliderAttacks, LookupEqualsWalkForEveryOccupancy) {
    // The fixed start value makes each run use the same occupancies, so a failure can be repeated.
    uint64_t noise = 0x9E3779B97F4A7C15ULL;
    for (int sq = 0; sq < 64; sq++) {
        for (int kind = 0; kind < 2; kind++) {
            const int(*directions)[2] = kind ? rookDirections : bishopDirections;
            const Bitboard mask = RelevantSquares(sq, directions);
            // Counts mismatches for one square and piece, so that a broken table reports at most
            // three of them instead of thousands.
            int nFaults = 0;
            Bitboard subset = 0;
            // The empty subset comes first and also marks the end, so the test has to stand after
            // the body.
            do {
                noise = noise * 6364136223846793005ULL + 1442695040888963407ULL;
                // The noise fills only squares outside the mask, including the slider's own square
                // and the far ends of its rays, so a lookup that let them matter would differ from
                // the walk.
                const Bitboard occupancy = subset | (noise & ~mask);
                const Bitboard found = kind ? RookAttacks(sq, occupancy) : BishopAttacks(sq, occupancy);
                if (found != WalkedAttacks(sq, directions, occupancy) && nFaults++ < 3)
                    ADD_FAILURE() << (kind ? "rook" : "bishop") << " on " << sq << " with occupancy " << std::hex
                                  << occupancy;
                // Steps to the next subset of the mask, the borrow running through the bits
                // outside it. With mask 101 in binary the values are 0, 001, 100, 101 and then 0
                // again; a 12-bit mask gives 4096 rounds.
                subset = (subset - mask) & mask;
            } while (subset != 0);
        }
    }
}

TEST(SliderAttacks, Examples) {
    const int a1 = SquareOf("a1"), d4 = SquareOf("d4");
    EXPECT_EQ(RookAttacks(a1, 0), Squares({"a2", "a3", "a4", "a5", "a6", "a7", "a8", "b1", "c1", "d1", "e1", "f1", "g1", "h1"}));
    EXPECT_EQ(RookAttacks(a1, Squares({"a4"})), Squares({"a2", "a3", "a4", "b1", "c1", "d1", "e1", "f1", "g1", "h1"}));
    // On a full board each ray ends at its first square, which is still attacked.
    EXPECT_EQ(BishopAttacks(d4, ~0ULL), Squares({"c3", "e3", "c5", "e5"}));
    EXPECT_EQ(RookAttacks(d4, ~0ULL), Squares({"d3", "d5", "c4", "e4"}));
    EXPECT_EQ(BishopAttacks(SquareOf("h8"), Squares({"e5"})), Squares({"g7", "f6", "e5"}));
}

TEST(StepAttacks, KnightKingAndRays) {
    for (int sq = 0; sq < 64; sq++) {
        EXPECT_EQ(knightAttacks[sq], StepTargets(sq, {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2}, {1, -2}, {1, 2}, {2, -1}, {2, 1}})) << sq;
        EXPECT_EQ(kingAttacks[sq], StepTargets(sq, {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}})) << sq;
        // The rays are the attacks on an empty board, so unlike the masks they include the last
        // square in each direction.
        EXPECT_EQ(rookRays[sq], WalkedAttacks(sq, rookDirections, 0)) << sq;
        EXPECT_EQ(bishopRays[sq], WalkedAttacks(sq, bishopDirections, 0)) << sq;
        EXPECT_EQ(squareBit[sq], 1ULL << sq);
    }
    EXPECT_EQ(knightAttacks[SquareOf("a1")], Squares({"b3", "c2"}));
    EXPECT_EQ(kingAttacks[SquareOf("h8")], Squares({"g8", "g7", "h7"}));
}

TEST(PawnTables, Examples) {
    struct Case {
        const char* szTable;
        Bitboard found, expected;
    };
    auto at = [](const char* szSquare) { return SquareOf(szSquare); };
    // pawnAttackers is indexed by the attacked square and gives where the pawns would stand.
    // pawnMoves joins pushes and capture squares without regard to occupancy: e2 gives e3, e4, d3
    // and f3, while e7 has no double step. The passed masks cover the pawn's own file and its
    // neighbours, strictly ahead of it.
    const Case cases[] = {
        {"pawnAttackers[WHITE][e2]", pawnAttackers[WHITE][at("e2")], 0},  // no White pawn on rank 1
        {"pawnAttackers[WHITE][e3]", pawnAttackers[WHITE][at("e3")], Squares({"d2", "f2"})},
        {"pawnAttackers[WHITE][a8]", pawnAttackers[WHITE][at("a8")], Squares({"b7"})},
        {"pawnAttackers[BLACK][e1]", pawnAttackers[BLACK][at("e1")], Squares({"d2", "f2"})},
        {"pawnAttackers[BLACK][h3]", pawnAttackers[BLACK][at("h3")], Squares({"g4"})},
        {"pawnAttackers[BLACK][e7]", pawnAttackers[BLACK][at("e7")], 0},
        {"pawnMoves[WHITE][e2]", pawnMoves[WHITE][at("e2")], Squares({"e3", "e4", "d3", "f3"})},
        {"pawnMoves[WHITE][e7]", pawnMoves[WHITE][at("e7")], Squares({"e8", "d8", "f8"})},
        {"pawnMoves[WHITE][a3]", pawnMoves[WHITE][at("a3")], Squares({"a4", "b4"})},
        {"pawnMoves[WHITE][e1]", pawnMoves[WHITE][at("e1")], 0},
        {"pawnMoves[WHITE][e8]", pawnMoves[WHITE][at("e8")], 0},
        {"pawnMoves[BLACK][h7]", pawnMoves[BLACK][at("h7")], Squares({"h6", "g6", "h5"})},
        {"pawnMoves[BLACK][e2]", pawnMoves[BLACK][at("e2")], Squares({"e1", "d1", "f1"})},
        {"pawnMoves[BLACK][e8]", pawnMoves[BLACK][at("e8")], 0},
        {"passedMaskWhite[e4]", passedMaskWhite[at("e4")],
         Squares({"d5", "d6", "d7", "d8", "e5", "e6", "e7", "e8", "f5", "f6", "f7", "f8"})},
        {"passedMaskBlack[a7]", passedMaskBlack[at("a7")],
         Squares({"a6", "a5", "a4", "a3", "a2", "a1", "b6", "b5", "b4", "b3", "b2", "b1"})},
        {"passedMaskWhite[h7]", passedMaskWhite[at("h7")], Squares({"g8", "h8"})},
        {"passedMaskWhite[e8]", passedMaskWhite[at("e8")], 0},
        {"passedMaskBlack[e1]", passedMaskBlack[at("e1")], 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.found, c.expected) << c.szTable;
}

// A pawn of colour c on p attacks s exactly when p is among the attackers of
// s, for pawns on ranks 2 to 7; pawns on rank 1 or 8 attack nothing.
TEST(PawnTables, AttackersMirrorTheDiagonalSteps) {
    for (int c = WHITE; c <= BLACK; c++) {
        // White pawns move toward rank 8, which is toward lower rows.
        const int forward = c == WHITE ? -1 : 1;
        for (int p = 0; p < 64; p++) {
            Bitboard attacked = 0;
            // Turns the table round: collects the squares that list p as an attacker, which must
            // be the diagonal steps from p.
            for (int s = 0; s < 64; s++)
                if (pawnAttackers[c][s] >> p & 1) attacked |= 1ULL << s;
            const bool onBoardRank = (p >> 3) > 0 && (p >> 3) < 7;
            EXPECT_EQ(attacked, onBoardRank ? StepTargets(p, {{forward, -1}, {forward, 1}}) : 0) << c << " " << p;
        }
    }
}

// The colour is that of the attackers, whoever stands on the square or has the move.
struct AttackerCase {
    const char* szFen;
    const char* szSquare;
    int nColour;
    Bitboard attackers;
};

TEST(AttackersOf, Table) {
    // A square held by the attackers' own side counts too, as d2 shows with its four defenders.
    // Pushes do not: White's e2 pawn can go to e4, yet e4 has no attackers.
    const AttackerCase cases[] = {
        {START_FEN, "f3", WHITE, Squares({"e2", "g2", "g1"})},
        {START_FEN, "c6", BLACK, Squares({"b7", "d7", "b8"})},
        {START_FEN, "e4", WHITE, 0},
        {START_FEN, "d2", WHITE, Squares({"b1", "c1", "d1", "e1"})},
        // the queen behind the rook is blocked by it
        {"3qk3/8/8/3R4/8/8/8/3QK3 w - - 0 1", "d8", WHITE, Squares({"d5"})},
        {"3qk3/8/8/3R4/8/8/8/3QK3 w - - 0 1", "d5", BLACK, Squares({"d8"})},
        // pawns by colour: a White pawn attacks toward rank 8 only
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "d5", WHITE, Squares({"e4"})},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4", BLACK, Squares({"d5"})},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "d3", WHITE, 0},
    };
    for (const AttackerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.szFen << " " << c.szSquare);
        Position pos;
        // A position that fails to load ends the whole test, since checks on it would mean
        // nothing.
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        EXPECT_EQ(AttackersOf(pos, SquareOf(c.szSquare), c.nColour), c.attackers);
    }
}

TEST(InCheck, Positions) {
    // Both kings are asked about regardless of the side to move; in the fourth case Black is in
    // check with White to move.
    struct Case {
        const char* szFen;
        int bWhiteInCheck, bBlackInCheck;
    };
    const Case cases[] = {
        {START_FEN, 0, 0},
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 1, 0},
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", 1, 0},  // a Black pawn attacks toward rank 1
        {"4k3/3P4/8/8/8/8/8/4K3 w - - 0 1", 0, 1},
        {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", 0, 0},  // a pawn does not attack straight ahead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szFen);
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        EXPECT_EQ(InCheck(pos, WHITE), c.bWhiteInCheck);
        EXPECT_EQ(InCheck(pos, BLACK), c.bBlackInCheck);
    }
}

}  // namespace
