#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/game.h"
#include "board/keys.h"
#include "tests/test_positions.h"

namespace {

const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Texts that all stand for the initial position.
const char* const startFens[] = {
    START_FEN,
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
    "rnbqkbnr/pppppppp/32/PPPPPPPP/RNBQKBNR w KQkq -",     // two digits skip n / 8 - 1 ranks,
    "rnbqkbnr/pppppppp/16/8/8/PPPPPPPP/RNBQKBNR w KQkq -",  // the slash after them one more
};

TEST(ReadFen, InitialPositionTextsGiveTheSetUpRecord) {
    Position start;
    SetupStartPosition(start);
    const Counters startCounters = ReadCounters(start);
    EXPECT_TRUE(startCounters == (Counters{32, 4030, 4030}));
    EXPECT_EQ(start.sig, ComputeSig(start));
    for (const char* szFen : startFens) {
        SCOPED_TRACE(szFen);
        Position pos;
        pos.pieces = pos.twWhite = pos.twBlack = -1;
        ASSERT_EQ(LoadTestPosition(szFen, pos), 0);
        EXPECT_EQ(PositionDifference(start, pos), "");
        EXPECT_TRUE(ReadCounters(pos) == startCounters);
    }
}

struct AcceptedCase {
    const char* szFen;
    int nSideToMove, nCastle, nEpSquare, nFifty, bInCheck;
    int nPieces, nWhite, nBlack;
};

const AcceptedCase acceptedCases[] = {
    // rights come from the placement when the field is missing
    {"r3k2r/8/8/8/8/8/8/R3K2R", WHITE, 15, NO_EP, 0, 0, 6, 1000, 1000},
    {"r3k2r/8/8/8/8/8/8/R3K2R w", WHITE, 15, NO_EP, 0, 0, 6, 1000, 1000},
    {"1r2k2r/8/8/8/8/8/8/R3K1R1 w", WHITE, CASTLE_WQ | CASTLE_BK, NO_EP, 0, 0, 6, 1000, 1000},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Kq -", WHITE, CASTLE_WK | CASTLE_BQ, NO_EP, 0, 0, 6, 1000, 1000},
    {"r3k2r/8/8/8/8/8/8/R3K2R w - -", WHITE, 0, NO_EP, 0, 0, 6, 1000, 1000},
    {"rn2k3/8/8/8/8/8/8/QB2K3 b", BLACK, CASTLE_BQ, NO_EP, 0, 0, 6, 1270, 820},
    {"4k3/8/8/8/8/8/8/4K3   B   -", BLACK, 0, NO_EP, 0, 0, 2, 0, 0},
    // the empty board
    {"8/8/8/8/8/8/8/8", WHITE, 0, NO_EP, 0, 0, 0, 0, 0},
    // the en-passant field names the square passed over; the record holds the
    // pawn's square as seen from the side to move, whatever the rank digit
    {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", BLACK, 0, 36, 0, 0, 3, 100, 0},
    {"4k3/8/8/8/4P3/8/8/4K3 w - e3 0 1", WHITE, 0, 52, 0, 0, 3, 100, 0},
    {"4k3/8/8/4p3/8/8/8/4K3 w - e6 0 1", WHITE, 0, 28, 0, 0, 3, 0, 100},
    // the half-move counter is kept modulo 256
    {"4k3/8/8/8/8/8/8/4K3 w - - 255 1", WHITE, 0, NO_EP, 255, 0, 2, 0, 0},
    {"4k3/8/8/8/8/8/8/4K3 w - - 300 1", WHITE, 0, NO_EP, 44, 0, 2, 0, 0},
    {"4k3/8/8/8/8/8/8/4K3 w - - 12x 1", WHITE, 0, NO_EP, 12, 0, 2, 0, 0},
    {"4k3/8/8/8/8/8/8/4K3 w - - x12 1", WHITE, 0, NO_EP, 0, 0, 2, 0, 0},
    // a rank may run past its end while no piece stands beyond it
    {"k7/8/8/8/8/8/8/4K4 w - -", WHITE, 0, NO_EP, 0, 0, 2, 0, 0},
    // a side without a king is tested on h1, which the rook attacks
    {"7R/8/8/8/8/8/8/K7 b - -", BLACK, 0, NO_EP, 0, 1, 2, 500, 0},
    {"4k3/8/8/8/8/8/8/8 w - -", WHITE, 0, NO_EP, 0, 0, 1, 0, 0},
};

TEST(ReadFen, AcceptedTexts) {
    for (const AcceptedCase& c : acceptedCases) {
        SCOPED_TRACE(c.szFen);
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        EXPECT_EQ(pos.nSideToMove, c.nSideToMove);
        EXPECT_EQ(pos.nCastle, c.nCastle);
        EXPECT_EQ(pos.nEpSquare, c.nEpSquare);
        EXPECT_EQ(pos.nFifty, c.nFifty);
        EXPECT_EQ(pos.bInCheck, c.bInCheck);
        EXPECT_TRUE(ReadCounters(pos) == (Counters{c.nPieces, c.nWhite, c.nBlack}));
        EXPECT_TRUE(PositionIsConsistent(pos));
    }
}

// Each text fails at a different field, most after the placement was read.
const char* const rejectedFens[] = {
    "",
    "   ",
    "4k3/8/8/8/8/8/8/4K3p w - -",       // a piece on a ninth file
    "8/8/8/8/8/8/8/8/K7 w - -",         // a piece on a ninth rank
    "4k3/8/8/8/8/8/8/4X3 w - -",        // no piece letter
    "4k3/8/8/8/8/8/8/4K3 x - -",        // no side
    "4k3/8/8/8/8/8/8/4K3 w K -",        // a right the placement does not allow
    "r3k2r/8/8/8/8/8/8/R3K2R w KX -",   // no castling letter
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq e4",  // the passed square is on rank 3 or 6
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq i3",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq e33",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq e",
    // "00" climbs a rank: above the board, or back onto a square already taken
    "00k7/8/8/8/8/8/8/K7 w",
    "k7/00K7/8/8/8/8/8/8 w",
};

TEST(ReadFen, RejectedTextLeavesRecordAndCountersAlone) {
    for (const char* szFen : rejectedFens) {
        SCOPED_TRACE(testing::Message() << "\"" << szFen << "\"");
        Position pos;
        ASSERT_EQ(LoadTestPosition(KIWIPETE, pos), 0);
        const Position before = pos;
        const Counters counters = ReadCounters(pos);
        EXPECT_EQ(ReadFen(szFen, pos), -1);
        EXPECT_EQ(PositionDifference(before, pos), "");
        EXPECT_TRUE(ReadCounters(pos) == counters);
    }
}

struct WriteCase {
    const char* szFen;
    const char* szMoves;
    const char* szWritten;
};

// The text always ends in " 0 0", whatever the counters.
const WriteCase writeCases[] = {
    {START_FEN, "", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0"},
    {START_FEN, "e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 0"},
    {START_FEN, "e2e4 e7e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 0"},
    {START_FEN, "g1f3 g8f6", "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 0"},
    {START_FEN, "e2e4 e7e5 e1e2", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPPKPPP/RNBQ1BNR b kq - 0 0"},
    {KIWIPETE, "", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 0"},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", "",
     "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 0 0"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w qkQK - 7 30", "", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 0"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Kq", "", "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 0"},
    {"rnbqkbnr/pppppppp/32/PPPPPPPP/RNBQKBNR b KQkq -", "",
     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 0"},
    {"8/8/8/8/8/8/8/8", "", "8/8/8/8/8/8/8/8 w - - 0 0"},
    // an en-passant square with no pawn in front of it is written as it was read
    {"4k3/8/8/8/8/8/8/4K3 b - e3 0 1", "", "4k3/8/8/8/8/8/8/4K3 b - e3 0 0"},
    {"4k3/8/8/8/8/8/8/4K3 w - e6 0 1", "", "4k3/8/8/8/8/8/8/4K3 w - e6 0 0"},
};

TEST(WriteFen, Texts) {
    for (const WriteCase& c : writeCases) {
        SCOPED_TRACE(testing::Message() << c.szFen << " moves " << c.szMoves);
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        ASSERT_TRUE(PlayMoves(pos, c.szMoves));
        char szFen[86];
        std::memset(szFen, 'x', sizeof szFen);
        EXPECT_EQ(WriteFen(pos, szFen), szFen);
        EXPECT_STREQ(szFen, c.szWritten);
    }
}

struct MaterialCase {
    const char* szFen;
    int bInsufficient;
};

const MaterialCase materialCases[] = {
    {"4k3/8/8/8/8/8/8/2B1K3 w - -", 1},    // king and bishop against king
    {"4k3/8/8/8/8/8/8/1N2K3 w - -", 1},    // king and knight against king
    {"4kb2/8/8/8/8/8/8/4K3 w - -", 1},     // the minor piece may be Black's
    {"4k3/8/8/8/8/8/8/4K3 w - -", 0},      // bare kings are not counted
    {"4k3/8/8/8/8/8/8/1NB1K3 w - -", 0},   // two minor pieces
    {"4k3/8/8/8/8/8/8/1NN1K3 w - -", 0},
    {"1n2k3/8/8/8/8/8/8/2B1K3 w - -", 0},  // one minor piece each
    {"4k3/4p3/8/8/8/8/8/2B1K3 w - -", 0},  // any pawn, rook or queen
    {"4k3/8/8/8/8/8/4P3/4K3 w - -", 0},
    {"4k3/8/8/8/8/8/8/R3K3 w - -", 0},
    {"3qk3/8/8/8/8/8/8/2B1K3 w - -", 0},
};

// A game set up from a FEN knows how many half-moves came before it: by the
// move number, the sixth field, and the side to move.
TEST(SetupGameFromFen, HalfMovesBeforeThePosition) {
    struct PlyCase {
        const char* szFen;
        uint32_t nStartPly;
    };
    const PlyCase cases[] = {
        {START_FEN, 0},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 1},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 40", 79},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 31", 60},
        // without a usable number the game starts at move 1
        {"4k3/8/8/8/8/8/8/4K3 b - -", 1},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0", 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 0", 0},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 x", 1},
        // a number no game reaches stops where it no longer matters
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 99999999999999999999", (MAX_FEN_MOVE_NUMBER - 1) * 2},
    };
    for (const PlyCase& c : cases) {
        SCOPED_TRACE(c.szFen);
        static Game game;
        game.nStartPly = 12345;
        ASSERT_EQ(SetupGameFromFen(game, c.szFen), 0);
        EXPECT_EQ(game.nStartPly, c.nStartPly);
    }
}

TEST(InsufficientMaterial, Table) {
    for (const MaterialCase& c : materialCases) {
        SCOPED_TRACE(c.szFen);
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        EXPECT_EQ(InsufficientMaterial(pos), c.bInsufficient);
    }
}

}  // namespace
