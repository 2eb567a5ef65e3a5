// Standard algebraic notation: the text written for a move of a position,
// the moves read back from the forms published files print, and UCI's text.
#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "board/castling.h"
#include "board/fen.h"
#include "board/movegen.h"
#include "board/san.h"
#include "tests/test_positions.h"

namespace {

// The legal move a row names: "O-O" or "O-O-O" for castling, found by its
// flag, else its squares and promotion ("a7a8Q"), castling left out, so
// that a Chess960 king's step and its castling onto the same square differ.
bool RowMove(const Position& pos, const std::string& szText, Move& found) {
    Move list[MAX_MOVES];
    uint16_t count = 0;
    GenerateMoves(pos, list, count, 0);
    for (int i = 0; i < count; i++) {
        const bool bCastle = list[i].nFlags & (MF_CASTLE_K | MF_CASTLE_Q);
        const std::string szName = !bCastle ? MoveText(list[i]) : list[i].nFlags & MF_CASTLE_K ? "O-O" : "O-O-O";
        if (szName.size() != szText.size()) continue;
        bool bSame = true;
        for (size_t k = 0; k < szName.size(); k++)
            if (std::tolower((unsigned char)szName[k]) != std::tolower((unsigned char)szText[k])) bSame = false;
        if (bSame) {
            found = list[i];
            return true;
        }
    }
    return false;
}

// A position set up as the game's would be, Chess960 or not; standard chess
// again after the test.
class San : public testing::Test {
  protected:
    void TearDown() override {
        bChess960 = 0;
        Position start;
        SetupStartPosition(start);
    }
    static Position Load(const char* szFen, int b960) {
        bChess960 = b960;
        Position pos;
        EXPECT_EQ(LoadTestPosition(szFen, pos), 0) << szFen;
        return pos;
    }
};

const char* const NBD2 = "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1";             // knights b1 and f3 reach d2
const char* const ROOKS_ON_A = "4k3/8/8/R7/8/8/8/R3K3 w - - 0 1";         // rooks a1 and a5 reach a3
const char* const THREE_QUEENS = "4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1";     // queens a1, c1, a3 reach b2
const char* const PINNED_KNIGHT = "4r2k/8/8/8/8/8/2N1N3/4K3 w - - 0 1";   // the e2 knight is pinned
const char* const EN_PASSANT = "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3";
const char* const PROMOTION = "8/P7/8/8/8/8/7k/K7 w - - 0 1";
const char* const PROMOTION_CAPTURE = "1r6/P7/8/8/8/8/7k/K7 w - - 0 1";  // b8 sees h2 along the diagonal
const char* const FOOLS_MATE = "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2";
const char* const SCHOLARS_MATE = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4";
const char* const CAPTURE_MATE = "3r2k1/4Pppp/8/8/8/8/8/4K3 w - - 0 1";    // a back-rank mate by promotion
const char* const CASTLES = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
const char* const B_PAWN_AND_BISHOP = "4k3/8/8/8/8/2n5/1P1B4/4K3 w - - 0 1";
// Chess960: the king beside its rook steps or castles onto the same square;
// the king castles without moving; king and rook swap squares; the king
// castles onto its rook's square.
const char* const KING_STEP_OR_CASTLE = "k7/8/8/8/8/8/8/5K1R w H - 0 1";
const char* const KING_STAYS = "5k2/8/8/8/8/8/8/6KR w H - 0 1";
const char* const KING_ROOK_SWAP = "k7/8/8/8/8/8/8/5KR1 w G - 0 1";
const char* const ONTO_ROOK_SQUARE = "k7/8/8/8/8/8/8/2R1K3 w C - 0 1";
const char* const QUEEN_SIDE_960 = "7k/8/8/8/8/8/8/RK6 w A - 0 1";

struct WriteCase {
    const char* szFen;
    int b960;
    const char* szMove;  // as RowMove names it
    const char* szSan;
};

const WriteCase writeCases[] = {
    {START_FEN, 0, "e2e4", "e4"},
    {START_FEN, 0, "g1f3", "Nf3"},
    // disambiguation: by file, by rank, by both, and only among legal moves
    {NBD2, 0, "b1d2", "Nbd2"},
    {NBD2, 0, "f3d2", "Nfd2"},
    {NBD2, 0, "f3e5", "Ne5"},
    {ROOKS_ON_A, 0, "a1a3", "R1a3"},
    {ROOKS_ON_A, 0, "a5a3", "R5a3"},
    {ROOKS_ON_A, 0, "a5b5", "Rb5"},
    {THREE_QUEENS, 0, "a1b2", "Qa1b2"},
    {THREE_QUEENS, 0, "c1b2", "Qcb2"},
    {THREE_QUEENS, 0, "a3b2", "Q3b2"},
    {PINNED_KNIGHT, 0, "c2d4", "Nd4"},
    // pawns: en passant and promotions, with and without capture and check
    {EN_PASSANT, 0, "e5f6", "exf6"},
    {EN_PASSANT, 0, "e5e6", "e6"},
    {PROMOTION, 0, "a7a8q", "a8=Q"},
    {PROMOTION, 0, "a7a8n", "a8=N"},
    {PROMOTION_CAPTURE, 0, "a7b8q", "axb8=Q+"},
    {PROMOTION_CAPTURE, 0, "a7b8r", "axb8=R"},
    {PROMOTION_CAPTURE, 0, "a7b8b", "axb8=B+"},
    {PROMOTION_CAPTURE, 0, "a7a8r", "a8=R"},
    {B_PAWN_AND_BISHOP, 0, "b2c3", "bxc3"},
    {B_PAWN_AND_BISHOP, 0, "d2c3", "Bxc3"},
    // checks and mates
    {"rnbqkbnr/ppp2ppp/3p4/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3", 0, "f1b5", "Bb5+"},
    {"4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1", 0, "e4c5", "Nc5+"},  // discovered
    {FOOLS_MATE, 0, "d8h4", "Qh4#"},
    {SCHOLARS_MATE, 0, "h5f7", "Qxf7#"},
    {CAPTURE_MATE, 0, "e7d8q", "exd8=Q#"},
    {CAPTURE_MATE, 0, "e7d8r", "exd8=R#"},
    {CAPTURE_MATE, 0, "e7d8n", "exd8=N"},
    {"7k/5P2/6K1/8/8/8/8/8 w - - 0 1", 0, "f7f8r", "f8=R#"},
    // castling, standard and Chess960
    {CASTLES, 0, "O-O", "O-O"},
    {CASTLES, 0, "O-O-O", "O-O-O"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 0, "O-O-O", "O-O-O"},
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", 0, "O-O", "O-O+"},
    {KING_STEP_OR_CASTLE, 1, "O-O", "O-O"},
    {KING_STEP_OR_CASTLE, 1, "f1g1", "Kg1"},
    {KING_STAYS, 1, "O-O", "O-O+"},
    {KING_ROOK_SWAP, 1, "O-O", "O-O"},
    {ONTO_ROOK_SQUARE, 1, "O-O-O", "O-O-O"},
    {QUEEN_SIDE_960, 1, "O-O-O", "O-O-O"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", 1, "g1f3", "Nf3"},
};

TEST_F(San, WritesTheMove) {
    for (const WriteCase& c : writeCases) {
        SCOPED_TRACE(testing::Message() << c.szFen << " " << c.szMove);
        const Position pos = Load(c.szFen, c.b960);
        Move move;
        ASSERT_TRUE(RowMove(pos, c.szMove, move));
        char szSan[SAN_SIZE];
        EXPECT_STREQ(WriteSan(pos, move, szSan), c.szSan);
        // and it reads back as the same move
        Move read;
        ASSERT_EQ(ReadSan(pos, szSan, read), SAN_MOVE);
        EXPECT_TRUE(SameMove(read, move)) << MoveText(read);
    }
}

// A record with the squares and the promotion only, as a caller may build
// one: written as the generated move is, check mark and all.
TEST_F(San, WritesAMoveGivenByItsSquares) {
    const Position pos = Load(CAPTURE_MATE, 0);
    Move bare = {};
    bare.from = (uint8_t)SquareOf("e7");
    bare.to = (uint8_t)SquareOf("d8");
    bare.nFlags = MF_PROMOTION | QUEEN;
    char szSan[SAN_SIZE];
    EXPECT_STREQ(WriteSan(pos, bare, szSan), "exd8=Q#");
}

struct ReadCase {
    const char* szFen;
    int b960;
    const char* szText;
    int nVerdict;        // SAN_*
    const char* szMove;  // as RowMove names it, for SAN_MOVE
};

const ReadCase readCases[] = {
    {START_FEN, 0, "e4", SAN_MOVE, "e2e4"},
    {START_FEN, 0, "Nf3", SAN_MOVE, "g1f3"},
    {START_FEN, 0, "Ng1f3", SAN_MOVE, "g1f3"},
    {START_FEN, 0, "Ng1-f3", SAN_MOVE, "g1f3"},
    {START_FEN, 0, "Ngf3", SAN_MOVE, "g1f3"},
    {START_FEN, 0, "Nf3+", SAN_MOVE, "g1f3"},    // a wrong check mark
    {START_FEN, 0, "e4!?", SAN_MOVE, "e2e4"},
    {START_FEN, 0, "e2e4", SAN_MOVE, "e2e4"},
    {START_FEN, 0, "e2-e4", SAN_MOVE, "e2e4"},
    {START_FEN, 0, "g1f3", SAN_MOVE, "g1f3"},
    {START_FEN, 0, "Pe4", SAN_MOVE, "e2e4"},
    {START_FEN, 0, "e5", SAN_NO_MOVE, ""},
    {START_FEN, 0, "Nf4", SAN_NO_MOVE, ""},
    {START_FEN, 0, "Bb5", SAN_NO_MOVE, ""},
    {START_FEN, 0, "e2e5", SAN_NO_MOVE, ""},
    {START_FEN, 0, "O-O", SAN_NO_MOVE, ""},
    {START_FEN, 0, "--", SAN_NO_MOVE, ""},
    {START_FEN, 0, "", SAN_NO_MOVE, ""},
    {START_FEN, 0, "N", SAN_NO_MOVE, ""},
    {START_FEN, 0, "Nz3", SAN_NO_MOVE, ""},
    {START_FEN, 0, "hello", SAN_NO_MOVE, ""},
    {START_FEN, 0, "e4=Q", SAN_NO_MOVE, ""},
    {START_FEN, 0, "Nf3=Q", SAN_NO_MOVE, ""},
    {START_FEN, 0, "Nbbf3", SAN_NO_MOVE, ""},
    // ambiguity, and what settles it
    {NBD2, 0, "Nd2", SAN_AMBIGUOUS, ""},
    {NBD2, 0, "Nbd2", SAN_MOVE, "b1d2"},
    {NBD2, 0, "N1d2", SAN_MOVE, "b1d2"},
    {NBD2, 0, "N3d2", SAN_MOVE, "f3d2"},
    {NBD2, 0, "Nb1d2", SAN_MOVE, "b1d2"},
    {NBD2, 0, "Nfxd2", SAN_MOVE, "f3d2"},
    {ROOKS_ON_A, 0, "Ra3", SAN_AMBIGUOUS, ""},
    {ROOKS_ON_A, 0, "Raa3", SAN_AMBIGUOUS, ""},
    {ROOKS_ON_A, 0, "R5a3", SAN_MOVE, "a5a3"},
    {PINNED_KNIGHT, 0, "Nd4", SAN_MOVE, "c2d4"},
    {PINNED_KNIGHT, 0, "Ned4", SAN_NO_MOVE, ""},
    // pawn captures, with and without the x; b is a file, B a bishop
    {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 0, "exd5", SAN_MOVE, "e4d5"},
    {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 0, "ed5", SAN_MOVE, "e4d5"},
    {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 0, "exd5?!", SAN_MOVE, "e4d5"},
    {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 0, "d5", SAN_NO_MOVE, ""},
    {B_PAWN_AND_BISHOP, 0, "bxc3", SAN_MOVE, "b2c3"},
    {B_PAWN_AND_BISHOP, 0, "bc3", SAN_MOVE, "b2c3"},
    {B_PAWN_AND_BISHOP, 0, "Bxc3", SAN_MOVE, "d2c3"},
    {B_PAWN_AND_BISHOP, 0, "Bc3", SAN_MOVE, "d2c3"},
    {B_PAWN_AND_BISHOP, 0, "b4", SAN_MOVE, "b2b4"},
    // en passant, with its note glued on
    {EN_PASSANT, 0, "exf6", SAN_MOVE, "e5f6"},
    {EN_PASSANT, 0, "exf6e.p.", SAN_MOVE, "e5f6"},
    {EN_PASSANT, 0, "exf6ep", SAN_MOVE, "e5f6"},
    {EN_PASSANT, 0, "ef6", SAN_MOVE, "e5f6"},
    {EN_PASSANT, 0, "e5f6", SAN_MOVE, "e5f6"},
    {EN_PASSANT, 0, "exd6", SAN_NO_MOVE, ""},
    // promotions in every spelling; without the piece the text fits four moves
    {PROMOTION, 0, "a8=Q", SAN_MOVE, "a7a8q"},
    {PROMOTION, 0, "a8Q", SAN_MOVE, "a7a8q"},
    {PROMOTION, 0, "a8=q", SAN_MOVE, "a7a8q"},
    {PROMOTION, 0, "a8q", SAN_MOVE, "a7a8q"},
    {PROMOTION, 0, "a8=N", SAN_MOVE, "a7a8n"},
    {PROMOTION, 0, "a8=b", SAN_MOVE, "a7a8b"},
    {PROMOTION, 0, "a7a8q", SAN_MOVE, "a7a8q"},
    {PROMOTION, 0, "a7a8=R", SAN_MOVE, "a7a8r"},
    {PROMOTION, 0, "a8", SAN_AMBIGUOUS, ""},
    {PROMOTION, 0, "a7a8", SAN_AMBIGUOUS, ""},
    {PROMOTION, 0, "a8=K", SAN_NO_MOVE, ""},
    {PROMOTION_CAPTURE, 0, "axb8=Q+", SAN_MOVE, "a7b8q"},
    {PROMOTION_CAPTURE, 0, "axb8Q", SAN_MOVE, "a7b8q"},
    {PROMOTION_CAPTURE, 0, "ab8=R", SAN_MOVE, "a7b8r"},
    {CAPTURE_MATE, 0, "exd8=Q#", SAN_MOVE, "e7d8q"},
    {CAPTURE_MATE, 0, "exd8=N#", SAN_MOVE, "e7d8n"},  // a wrong mate mark
    {FOOLS_MATE, 0, "Qh4#", SAN_MOVE, "d8h4"},
    {FOOLS_MATE, 0, "Qh4+", SAN_MOVE, "d8h4"},
    {SCHOLARS_MATE, 0, "Qxf7#!!", SAN_MOVE, "h5f7"},
    {SCHOLARS_MATE, 0, "Qf7", SAN_MOVE, "h5f7"},
    // castling: letters or zeros, marks, the king's step and the king taking its rook
    {CASTLES, 0, "O-O", SAN_MOVE, "O-O"},
    {CASTLES, 0, "0-0", SAN_MOVE, "O-O"},
    {CASTLES, 0, "O-O+", SAN_MOVE, "O-O"},
    {CASTLES, 0, "o-o", SAN_MOVE, "O-O"},
    {CASTLES, 0, "O-O-O", SAN_MOVE, "O-O-O"},
    {CASTLES, 0, "0-0-0", SAN_MOVE, "O-O-O"},
    {CASTLES, 0, "e1g1", SAN_MOVE, "O-O"},
    {CASTLES, 0, "e1c1", SAN_MOVE, "O-O-O"},
    {CASTLES, 0, "e1h1", SAN_MOVE, "O-O"},
    {CASTLES, 0, "O-O-O-O", SAN_NO_MOVE, ""},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", 0, "O-O", SAN_NO_MOVE, ""},
    {KING_STEP_OR_CASTLE, 1, "O-O", SAN_MOVE, "O-O"},
    {KING_STEP_OR_CASTLE, 1, "0-0", SAN_MOVE, "O-O"},
    {KING_STEP_OR_CASTLE, 1, "Kg1", SAN_MOVE, "f1g1"},
    {KING_STEP_OR_CASTLE, 1, "f1g1", SAN_MOVE, "f1g1"},
    {KING_STEP_OR_CASTLE, 1, "f1h1", SAN_MOVE, "O-O"},
    {KING_STAYS, 1, "O-O+", SAN_MOVE, "O-O"},
    {KING_STAYS, 1, "g1h1", SAN_MOVE, "O-O"},
    {KING_ROOK_SWAP, 1, "f1g1", SAN_MOVE, "O-O"},
    {ONTO_ROOK_SQUARE, 1, "O-O-O", SAN_MOVE, "O-O-O"},
    {ONTO_ROOK_SQUARE, 1, "e1c1", SAN_MOVE, "O-O-O"},
    {QUEEN_SIDE_960, 1, "b1a1", SAN_MOVE, "O-O-O"},
    {QUEEN_SIDE_960, 1, "O-O", SAN_NO_MOVE, ""},
};

TEST_F(San, ReadsTheFormsFilesPrint) {
    for (const ReadCase& c : readCases) {
        SCOPED_TRACE(testing::Message() << c.szFen << " \"" << c.szText << "\"");
        const Position pos = Load(c.szFen, c.b960);
        Move read;
        EXPECT_EQ(ReadSan(pos, c.szText, read), c.nVerdict);
        if (c.nVerdict != SAN_MOVE) continue;
        Move expected;
        ASSERT_TRUE(RowMove(pos, c.szMove, expected));
        EXPECT_TRUE(SameMove(read, expected)) << MoveText(read);
    }
}

struct UciCase {
    const char* szFen;
    int b960;
    const char* szMove;
    int bKingTakesRook;
    const char* szUci;
};

const UciCase uciCases[] = {
    {PROMOTION, 0, "a7a8q", 0, "a7a8q"},
    {PROMOTION_CAPTURE, 0, "a7b8n", 1, "a7b8n"},
    {START_FEN, 0, "g1f3", 1, "g1f3"},
    {CASTLES, 0, "O-O", 0, "e1g1"},
    {CASTLES, 0, "O-O-O", 1, "e1a1"},
    {KING_STEP_OR_CASTLE, 1, "O-O", 0, "f1g1"},
    {KING_STEP_OR_CASTLE, 1, "O-O", 1, "f1h1"},
    {KING_STAYS, 1, "O-O", 0, "g1g1"},
    {KING_STAYS, 1, "O-O", 1, "g1h1"},
    {QUEEN_SIDE_960, 1, "O-O-O", 1, "b1a1"},
};

TEST_F(San, WritesUciText) {
    for (const UciCase& c : uciCases) {
        SCOPED_TRACE(testing::Message() << c.szFen << " " << c.szMove << " " << c.bKingTakesRook);
        const Position pos = Load(c.szFen, c.b960);
        Move move;
        ASSERT_TRUE(RowMove(pos, c.szMove, move));
        char szText[6];
        EXPECT_STREQ(WriteUciMove(pos, move, c.bKingTakesRook, szText), c.szUci);
    }
}

// Every move of positions full of choices (two queens on one file, pawns
// about to promote, both castlings) written and read back is itself, in
// standard chess and in Chess960, three plies deep.
bool EveryMoveReadsBack(Position& pos, int depth) {
    Move list[MAX_MOVES];
    uint16_t count = 0;
    GenerateMoves(pos, list, count, 0);
    for (int i = 0; i < count; i++) {
        char szSan[SAN_SIZE];
        WriteSan(pos, list[i], szSan);
        Move read;
        if (ReadSan(pos, szSan, read) != SAN_MOVE || !SameMove(read, list[i])) {
            ADD_FAILURE() << MoveText(list[i]) << " written " << szSan;
            return false;
        }
        if (depth > 1) {
            Move made = list[i];
            MakeMove(made, pos);
            const bool bGood = EveryMoveReadsBack(pos, depth - 1);
            UnmakeMove(made, pos);
            if (!bGood) return false;
        }
    }
    return true;
}

TEST_F(San, EveryMoveReadsBackAsItself) {
    const struct {
        const char* szFen;
        int b960;
    } cases[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 0},
        {"r3k2r/1P4P1/8/3Q4/8/3Q4/1p4p1/R3K2R b KQkq - 0 1", 0},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1", 0},
        {"1r1k2r1/8/8/8/8/8/8/1R1K2R1 w BGbg - 0 1", 1},
        {"qr1bbknr/pp3ppp/6n1/2Npp3/6P1/6K1/PPPPPP1P/QR1BB1NR w hb - 2 6", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szFen);
        Position pos = Load(c.szFen, c.b960);
        EXPECT_TRUE(EveryMoveReadsBack(pos, 3));
    }
}

}  // namespace
