// Chess960 in the board layer: castling from any start, both FEN dialects,
// and standard chess left as it was.
#include <string>

#include <gtest/gtest.h>

#include "board/castling.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/perft.h"
#include "tests/test_positions.h"

namespace {

// Chess960 on for the test, off again after it.
class Chess960 : public testing::Test {
  protected:
    void SetUp() override { bChess960 = 1; }
    void TearDown() override {
        bChess960 = 0;
        Position start;
        SetupStartPosition(start);  // the standard castling squares again
    }
};

// Leaf counts as python-chess's Chess960 board gives them: start positions
// in Shredder-FEN and X-FEN, the king castling without moving (on g) or
// beside its rook (on b), rooks crossing the king's square, a castling rook
// that shields the king's target (the move is illegal), and positions a few
// moves into games.
const PerftCase chess960Cases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", 4, 197281},
    {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", 4, 201143},
    {"rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1", 4, 201143},
    {"1r1k2r1/8/8/8/8/8/8/1R1K2R1 w BGbg - 0 1", 4, 260746},
    {"r3k1r1/8/8/8/8/8/8/RK4R1 w AGag - 0 1", 3, 10228},
    {"qr1k4/8/8/8/8/8/8/rR1K4 w B - 0 1", 3, 2404},
    {"2r1k3/8/8/8/8/8/8/1R1K1R2 w BF - 0 1", 3, 6175},
    {"qr1bbknr/pp3ppp/6n1/2Npp3/6P1/6K1/PPPPPP1P/QR1BB1NR w hb - 2 6", 3, 21576},
    {"rkbr2qb/1p1pppp1/p1p2nnp/8/1P6/2PN1PN1/P2PP1PP/RKBR2QB w KQkq - 0 6", 3, 27551},
    {"rb1k1rnn/p1p1pppp/1p1p4/5q2/P3b3/1P4P1/2PP1P1P/RBQKBRNN w FAfa - 0 6", 3, 17859},
    {"rqknbnrb/pppp2p1/8/4p2p/8/PP1P1p2/1NPBPPPP/RQK2NRB w KQkq - 0 6", 3, 18240},
};

TEST_F(Chess960, PerftAsPythonChessCounts) {
    for (const PerftCase& c : chess960Cases) {
        SCOPED_TRACE(testing::Message() << c.szFen << " depth " << c.nDepth);
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        EXPECT_EQ(Perft(c.nDepth, pos, 0), c.nLeaves);
    }
}

// The key the search fetches a move's slots by, worked out before the move,
// is the one making it gives: castling moves of every kind included.
bool KeysAfterAgree(Position& pos, int depth) {
    Move list[MAX_MOVES];
    uint16_t count = 0;
    GenerateMoves(pos, list, count, 0);
    for (int i = 0; i < count; i++) {
        const uint64_t sigAfter = SigAfter(pos, list[i]);
        MakeMove(list[i], pos);
        const bool agree = pos.sig == sigAfter && (depth <= 1 || KeysAfterAgree(pos, depth - 1));
        UnmakeMove(list[i], pos);
        if (!agree) {
            ADD_FAILURE() << "after " << MoveText(list[i]);
            return false;
        }
    }
    return true;
}

TEST_F(Chess960, KeyAfterAMoveBeforeItIsMade) {
    for (const PerftCase& c : chess960Cases) {
        SCOPED_TRACE(c.szFen);
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        EXPECT_TRUE(KeysAfterAgree(pos, 2));
    }
}

// Both dialects read; X-FEN written: the letters KQkq where the rook is the
// outermost on its side, the file otherwise.
TEST_F(Chess960, FenDialects) {
    struct Case {
        const char* szRead;
        const char* szWritten;  // null: refused
    } cases[] = {
        {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 0"},
        {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 0"},
        // two rooks on one side: the inner one by its file
        {"1r1k2rr/8/8/8/8/8/8/1R1K2RR w Gg - 0 1", "1r1k2rr/8/8/8/8/8/8/1R1K2RR w Gg - 0 0"},
        {"1r1k2rr/8/8/8/8/8/8/1R1K2RR w Kk - 0 1", "1r1k2rr/8/8/8/8/8/8/1R1K2RR w Kk - 0 0"},
        // no castling field: the rights the placement gives, read back
        // with the back rank's king though another stands elsewhere
        {"r3k1r1/8/8/8/8/8/8/rk6", "r3k1r1/8/8/8/8/8/8/rk6 w q - 0 0"},
        // a right whose rook or king is elsewhere
        {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w E - 0 1", nullptr},
        {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRK1 w K - 0 1", nullptr},
        {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPPK/BBQNNR1R w F - 0 1", nullptr},
        {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w G - 0 1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szRead);
        Position pos;
        if (!c.szWritten) {
            EXPECT_EQ(LoadTestPosition(c.szRead, pos), -1);
            continue;
        }
        ASSERT_EQ(LoadTestPosition(c.szRead, pos), 0);
        char szFen[96];
        EXPECT_STREQ(WriteFen(pos, szFen), c.szWritten);
        Position again;
        ASSERT_EQ(LoadTestPosition(szFen, again), 0);
        char szAgain[96];
        EXPECT_STREQ(WriteFen(again, szAgain), c.szWritten);
    }
}

// Castling written as each protocol writes it in Chess960 (O-O for xboard,
// the king taking its rook for UCI), and read in every one of those forms.
TEST_F(Chess960, CastlingText) {
    Position pos;
    ASSERT_EQ(LoadTestPosition("4k3/8/8/8/8/8/8/R5KR w HA - 0 1", pos), 0);
    Move list[MAX_MOVES];
    uint16_t count;
    GenerateMoves(pos, list, count, 0);
    Move kingSide{}, queenSide{};
    for (int i = 0; i < count; i++) {
        if (list[i].nFlags & MF_CASTLE_K) kingSide = list[i];
        if (list[i].nFlags & MF_CASTLE_Q) queenSide = list[i];
    }
    ASSERT_TRUE(kingSide.nFlags && queenSide.nFlags);
    char szText[16];
    nCastlingText = CASTLING_O_O;
    EXPECT_STREQ(MoveToText(szText, kingSide, 1), "move O-O");
    EXPECT_STREQ(MoveToText(szText, queenSide, 0), "O-O-O");
    nCastlingText = CASTLING_KING_TAKES_ROOK;
    EXPECT_STREQ(UciMoveText(szText, kingSide), "g1h1");
    EXPECT_STREQ(UciMoveText(szText, queenSide), "g1a1");
    for (int form : {CASTLING_O_O, CASTLING_KING_TAKES_ROOK}) {
        nCastlingText = form;
        struct Read {
            const char* szInput;
            uint16_t nFlag;  // 0: no move
        } reads[] = {{"O-O", MF_CASTLE_K}, {"o-o-o", MF_CASTLE_Q}, {"0-0", MF_CASTLE_K}, {"0-0-0", MF_CASTLE_Q},
                     {"O-O-O", MF_CASTLE_Q}, {"g1h1", MF_CASTLE_K}, {"g1a1", MF_CASTLE_Q}, {"g1g1", 0}};
        for (const Read& r : reads) {
            SCOPED_TRACE(testing::Message() << r.szInput << " form " << form);
            Move move{};
            EXPECT_EQ(MatchInputMove(pos, r.szInput, move), r.nFlag != 0);
            EXPECT_EQ(move.nFlags & (MF_CASTLE_K | MF_CASTLE_Q), r.nFlag);
        }
    }
    nCastlingText = CASTLING_KING_STEP;
}

// Which castlings are legal, as python-chess's Chess960 board has them: the
// squares on both paths empty, the king not in check, no square from the
// king to its target attacked.
TEST_F(Chess960, CastlingLegality) {
    struct Case {
        const char* szFen;
        const char* szCastlings;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/RK5R w AH - 0 1", "O-O O-O-O "},
        {"4k3/8/8/8/8/8/8/RK1N3R w AH - 0 1", ""},          // a knight where the rook and the king go
        {"4k3/8/8/8/8/8/8/RK3B1R w AH - 0 1", "O-O-O "},    // a bishop on the king's way
        {"4r1k1/8/8/8/8/8/8/RK5R w AH - 0 1", "O-O-O "},    // e1 on the king's way attacked
        {"1r4k1/8/8/8/8/8/8/RK5R w AH - 0 1", ""},          // in check
        {"4k3/b7/8/8/8/8/8/RK5R w AH - 0 1", "O-O-O "},     // the king's target attacked
        {"5r2/4k3/8/8/8/8/8/RK5R w AH - 0 1", "O-O-O "},    // f1 attacked: the king passes it
        {"6r1/4k3/8/8/8/8/8/R5KR w AH - 0 1", ""},          // the king that would stay is in check
        {"qr1k4/8/8/8/8/8/8/rR1K4 w B - 0 1", ""},          // the rook shields c1 from a1
    };
    nCastlingText = CASTLING_O_O;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szFen);
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        Move list[MAX_MOVES];
        uint16_t count;
        GenerateMoves(pos, list, count, 0);
        std::string castlings;
        for (int i = 0; i < count; i++) {
            char szText[16];
            if (list[i].nFlags & (MF_CASTLE_K | MF_CASTLE_Q)) castlings += MoveToText(szText, list[i], 0) + std::string(" ");
        }
        EXPECT_EQ(castlings, c.szCastlings);
    }
    nCastlingText = CASTLING_KING_STEP;
}

// A right goes with its rook: moved, or taken where it stands; and with the king.
TEST_F(Chess960, RightsLostWithTheirRooks) {
    struct Case {
        const char* szFen;
        const char* szMove;
        const char* szRights;  // the castling field after it
    } cases[] = {
        {"rk5r/8/8/8/8/8/8/RK5R w AHah - 0 1", "h1h8", "Qq"},  // taken, and the taker's gone too
        {"rk5r/8/8/8/8/8/8/RK5R w AHah - 0 1", "a1a2", "Kkq"},
        {"rk5r/8/8/8/8/8/8/RK5R w AHah - 0 1", "b1c1", "kq"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", "Kk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szFen + std::string(" ") + c.szMove);
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        Move move;
        ASSERT_TRUE(MatchInputMove(pos, c.szMove, move));
        MakeMove(move, pos);
        char szFen[96];
        std::string fen = WriteFen(pos, szFen);
        const size_t field = fen.find(' ', fen.find(' ') + 1) + 1;
        EXPECT_EQ(fen.substr(field, fen.find(' ', field) - field), c.szRights);
    }
}

}  // namespace
