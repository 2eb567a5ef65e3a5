/*
 * Checks the move generator: which moves GenerateMoves lists, in what order, and with which flags
 * and scores. The small tests load a FEN, in one case play some moves, and compare the list, or
 * one move looked up in it, with values written out by hand. Two wider tests run over perftCases
 * instead: one works out flags and scores from the board at each node of a shallow tree, the other
 * plays random games and compares GenerateMoves with GenerateMovesByTrial. Order is part of what
 * is tested, so listing the same moves in another sequence fails here too.
 */
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "tests/test_positions.h"

namespace {

// Added to each capture's score, 2097152 in decimal. It outweighs the exchange part by far: even
// king takes pawn, 16 * 100 - 10000 = -8400, comes to 2088752 and stays above the 0 of a quiet
// move.
const int CAPTURE_BASE = 0x200000;
// En passant is scored as pawn takes pawn: 16 * 100 - 100 equals 15 * 100, which with the base
// gives 2098652.
const int EP_SCORE = 15 * 100 + CAPTURE_BASE;

struct GeneratedMove {
    std::string text;
    uint16_t nFlags;
    int nScore;
};

// Copies the first count entries, in the generator's order, with each move turned into text so
// that a failed expectation names it. Entries of the array past count hold nothing usable and must
// not be read.
std::vector<GeneratedMove> Generate(const Position& pos, int capturesOnly) {
    Move list[MAX_MOVES];
    uint16_t count = 0;
    GenerateMoves(pos, list, count, capturesOnly);
    std::vector<GeneratedMove> moves;
    for (int i = 0; i < count; i++) moves.push_back({MoveText(list[i]), list[i].nFlags, list[i].nScore});
    return moves;
}

std::vector<std::string> Texts(const std::vector<GeneratedMove>& moves) {
    std::vector<std::string> texts;
    for (const GeneratedMove& move : moves) texts.push_back(move.text);
    return texts;
}

// No capture, promotion or check is possible in the initial position, so every flag and score must
// be 0 and the captures-only list must be empty.
TEST(GenerateMoves, StartPositionOrderFlagsAndScores) {
    Position pos;
    ASSERT_EQ(LoadTestPosition(START_FEN, pos), 0);
    std::vector<GeneratedMove> moves = Generate(pos, 0);
    EXPECT_EQ(Texts(moves), std::vector<std::string>(std::begin(startPositionMoves), std::end(startPositionMoves)));
    for (const GeneratedMove& move : moves) {
        EXPECT_EQ(move.nFlags, 0) << move.text;
        EXPECT_EQ(move.nScore, 0) << move.text;
    }
    EXPECT_TRUE(Generate(pos, 1).empty());
}

// After e2e4 the pawn on d4 may take on e3. Playing b8c6 g1f3 then brings Black to move again with
// both pawns where they were, so only the lapsed right can be the reason that d4e3 is gone.
TEST(GenerateMoves, EnPassantRightAfterTheDoubleStepOnly) {
    Position pos;
    ASSERT_EQ(LoadTestPosition("rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", pos), 0);
    ASSERT_TRUE(PlayMoves(pos, "e2e4"));
    Move ep;
    ASSERT_TRUE(FindMove(pos, "d4e3", ep));
    EXPECT_EQ(ep.nFlags, MF_CAPTURE | MF_EP);
    // 1500 + 2097152. The square e3 is empty, so the generator cannot get the victim's value from
    // the target square as it can for other captures.
    EXPECT_EQ(ep.nScore, 2098652);

    ASSERT_TRUE(PlayMoves(pos, "b8c6 g1f3"));
    EXPECT_FALSE(FindMove(pos, "d4e3", ep));
}

struct EnPassantCase {
    const char* szFen;
    const char* szCapture;
    bool bGenerated;
};

// In the first row the black king is on a4, the pawns on d4 and e4 and the queen on h4. Neither
// pawn is pinned alone, as the other still blocks the rank, but e4d3 removes both and opens the
// queen's line to a4. A plain pin test would therefore let this capture through.
const EnPassantCase enPassantCases[] = {
    // both pawns leave the rank between the king and a rook or queen
    {"8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1", "e4d3", false},
    {"8/8/8/8/k2Pp2R/8/8/3K4 b - d3 0 1", "e4d3", false},
    {"8/8/8/KPp4r/8/8/8/7k w - c6 0 1", "b5c6", false},
    {"8/8/8/8/k2Pp3/8/8/3K3Q b - d3 0 1", "e4d3", true},
    // the captured pawn is the one giving check
    {"8/8/8/4k3/3Pp3/8/8/4K3 b - d3 0 1", "e4d3", true},
    // a diagonally pinned pawn may capture along the pin, not off it
    {"8/7k/8/8/3Pp3/8/8/1B2K3 b - d3 0 1", "e4d3", true},
    {"k7/8/8/8/3Pp3/8/8/4K2B b - d3 0 1", "e4d3", false},
};

TEST(GenerateMoves, EnPassantOnlyWhenItKeepsTheKingSafe) {
    for (const EnPassantCase& c : enPassantCases) {
        SCOPED_TRACE(c.szFen);
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        Move move;
        EXPECT_EQ(FindMove(pos, c.szCapture, move), c.bGenerated);
        // The move is read only when it was expected, since a failed lookup gives no flags worth
        // testing.
        if (c.bGenerated) {
            EXPECT_TRUE(move.nFlags & MF_EP);
        }
    }
}

// The low flag bits number the promoted piece: 1 queen, 2 rook, 3 bishop, 4 knight. The score
// ignores that piece, so b7b8Q scores 0 like a quiet move and all four captures on a8 score 16 *
// 500 - 100 plus the base. Only the queen and rook on c8 give check, along the rank through the
// empty d8 to the king on e8.
TEST(GenerateMoves, PromotionsInQueenRookBishopKnightOrderWithEqualScores) {
    Position pos;
    ASSERT_EQ(LoadTestPosition("r1r1k3/1P6/8/8/8/8/8/7K w - - 0 1", pos), 0);
    const uint16_t P = MF_PROMOTION, X = MF_CAPTURE, C = MF_CHECK;
    const int rookTaken = 16 * 500 - 100 + CAPTURE_BASE;
    const std::vector<GeneratedMove> promotions = {
        {"b7a8Q", uint16_t(P | X | 1), rookTaken}, {"b7a8R", uint16_t(P | X | 2), rookTaken},
        {"b7a8B", uint16_t(P | X | 3), rookTaken}, {"b7a8N", uint16_t(P | X | 4), rookTaken},
        {"b7b8Q", uint16_t(P | 1), 0},             {"b7b8R", uint16_t(P | 2), 0},
        {"b7b8B", uint16_t(P | 3), 0},             {"b7b8N", uint16_t(P | 4), 0},
        {"b7c8Q", uint16_t(P | X | C | 1), rookTaken}, {"b7c8R", uint16_t(P | X | C | 2), rookTaken},
        {"b7c8B", uint16_t(P | X | 3), rookTaken},     {"b7c8N", uint16_t(P | X | 4), rookTaken},
    };
    // The full list starts with the quiet king moves. The captures-only list drops those three but
    // keeps all twelve promotions, including the non-capturing ones on b8.
    std::vector<GeneratedMove> expected = {{"h1g2", 0, 0}, {"h1h2", 0, 0}, {"h1g1", 0, 0}};
    expected.insert(expected.end(), promotions.begin(), promotions.end());

    for (int capturesOnly = 0; capturesOnly <= 1; capturesOnly++) {
        SCOPED_TRACE(capturesOnly ? "captures only" : "all moves");
        std::vector<GeneratedMove> moves = Generate(pos, capturesOnly);
        const std::vector<GeneratedMove>& want = capturesOnly ? promotions : expected;
        // This has to be an ASSERT: equal text lists also mean equal lengths, which keeps want[i]
        // in range below.
        ASSERT_EQ(Texts(moves), Texts(want));
        for (size_t i = 0; i < moves.size(); i++) {
            EXPECT_EQ(moves[i].nFlags, want[i].nFlags) << moves[i].text;
            EXPECT_EQ(moves[i].nScore, want[i].nScore) << moves[i].text;
        }
    }

    // the same order where the side to move already attacks the enemy king
    ASSERT_EQ(LoadTestPosition("r1r1k3/1P6/8/8/8/8/8/4R2K w - - 0 1", pos), 0);
    // The rook on e1 now bears on the king on e8 along the open file. It adds moves of its own, so
    // only the moves starting on b7 are picked out for the comparison.
    std::vector<std::string> pawnMoves;
    for (const std::string& text : Texts(Generate(pos, 0)))
        if (text.substr(0, 2) == "b7") pawnMoves.push_back(text);
    EXPECT_EQ(pawnMoves, Texts(promotions));
}

// A score of 0 also marks the move as quiet: the test derives the expected MF_CAPTURE flag from
// it.
struct ScoreCase {
    const char* szMove;
    int nScore;
};

// White: Ke1, Nc3, Pe4. Black: Ke8, Qd5, Rc6, Pf5, Pe2.
const ScoreCase scoreCases[] = {
    {"e4d5", 16 * 950 - 100 + CAPTURE_BASE},    // pawn takes queen
    {"c3d5", 16 * 950 - 320 + CAPTURE_BASE},    // knight takes queen
    {"e4f5", 16 * 100 - 100 + CAPTURE_BASE},    // pawn takes pawn
    {"c3e2", 16 * 100 - 320 + CAPTURE_BASE},    // knight takes pawn
    {"e1e2", 16 * 100 - 10000 + CAPTURE_BASE},  // king takes pawn: still above every quiet move
    {"c3b5", 0},
    {"e4e5", 0},
};

// The victim's value counts 16 times and the attacker's once, so the victim decides first. Without
// the base, pawn takes queen gives 15100 and knight takes queen 14880, while pawn takes pawn gives
// only 1500.
TEST(GenerateMoves, CaptureScoresPutValuableVictimsAndCheapAttackersFirst) {
    Position pos;
    ASSERT_EQ(LoadTestPosition("4k3/8/2r5/3q1p2/4P3/2N5/4p3/4K3 w - - 0 1", pos), 0);
    for (const ScoreCase& c : scoreCases) {
        SCOPED_TRACE(c.szMove);
        Move move;
        ASSERT_TRUE(FindMove(pos, c.szMove, move));
        EXPECT_EQ(move.nScore, c.nScore);
        EXPECT_EQ((move.nFlags & MF_CAPTURE) != 0, c.nScore != 0);
    }
}

struct CastlingCase {
    const char* szFen;
    bool bKingSide;
    bool bQueenSide;
};

// The king may not start on, cross or land on an attacked square, but the rook may be attacked,
// and so may b1 or b8, which the king does not cross. Those two squares must still be empty, as
// the rook passes over them: in the row with a knight on b1, that alone stops queen side castling.
const CastlingCase castlingCases[] = {
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, true},
    {"4k3/8/8/8/8/8/8/R3K2R w K - 0 1", true, false},      // the right is gone
    {"r3k2r/8/8/8/1b6/8/8/R3K2R w KQkq - 0 1", false, false},  // in check
    {"4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, false},  // in check along the file
    {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, true},    // through f1
    {"4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, true},   // onto g1
    {"3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, false},    // through d1
    {"2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, false},   // onto c1
    {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, true},    // b1 attacked only
    {"4k2r/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, true},     // the rook on h1 attacked only
    {"4k3/8/8/8/8/8/4p3/R3K2R w KQ - 0 1", false, false},  // a pawn hits d1 and f1
    {"4k3/8/8/8/8/4n3/8/R3K2R w KQ - 0 1", false, false},  // a knight hits d1 and f1
    {"4k3/8/8/8/8/8/8/RN2K1BR w KQ - 0 1", false, false},  // b1 and g1 occupied
    {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", true, true},
    {"r3k2r/8/8/8/8/8/8/4KR2 b kq - 0 1", false, true},    // through f8
    {"r3k2r/8/8/8/8/8/8/1R2K3 b kq - 0 1", true, true},    // b8 attacked only
};

TEST(GenerateMoves, CastlingRules) {
    for (const CastlingCase& c : castlingCases) {
        SCOPED_TRACE(c.szFen);
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        const bool white = pos.nSideToMove == WHITE;
        Move move;
        bool kingSide = FindMove(pos, white ? "e1g1" : "e8g8", move);
        EXPECT_EQ(kingSide, c.bKingSide);
        if (kingSide) {
            // Masking with both castling flags demands that the right one is set and the other
            // clear, while leaving flags such as MF_CHECK out of the comparison.
            EXPECT_EQ(move.nFlags & (MF_CASTLE_K | MF_CASTLE_Q), MF_CASTLE_K);
        }
        bool queenSide = FindMove(pos, white ? "e1c1" : "e8c8", move);
        EXPECT_EQ(queenSide, c.bQueenSide);
        if (queenSide) {
            EXPECT_EQ(move.nFlags & (MF_CASTLE_K | MF_CASTLE_Q), MF_CASTLE_Q);
        }
    }
}

// The tail of the list fixes three orders at once: castling after the ordinary king and rook
// moves, pawn moves after castling, and the double step before the single one.
TEST(GenerateMoves, CastlingComesAfterPieceMovesKingSideFirst) {
    Position pos;
    ASSERT_EQ(LoadTestPosition("4k3/8/8/8/8/8/P7/R3K2R w KQ - 0 1", pos), 0);
    std::vector<std::string> texts = Texts(Generate(pos, 0));
    // Guards texts.end() - 4, which would point before the start of a shorter list.
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(texts.end() - 4, texts.end()),
              (std::vector<std::string>{"e1g1", "e1c1", "a2a4", "a2a3"}));
}

TEST(GenerateMoves, DoubleCheckLeavesOnlyKingMoves) {
    // Rook e8 and knight f3 both check; Rh3 could take the knight, in vain.
    Position pos;
    ASSERT_EQ(LoadTestPosition("4r1k1/8/8/8/8/5n1R/8/4K3 w - - 0 1", pos), 0);
    // The king cannot go to e2, which the rook on e8 covers, nor to d2, which the knight covers;
    // f2, d1 and f1 remain.
    EXPECT_EQ(Texts(Generate(pos, 0)), (std::vector<std::string>{"e1f2", "e1d1", "e1f1"}));
}

// The rook on e2 can slide along the file that pins it, up to and including the capture on e7. A
// bishop in its place has no move along that file, so only king moves are left.
TEST(GenerateMoves, PinnedPiecesStayOnThePinLine) {
    Position pos;
    ASSERT_EQ(LoadTestPosition("4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", pos), 0);
    std::vector<std::string> rookMoves;
    for (const std::string& text : Texts(Generate(pos, 0)))
        if (text.substr(0, 2) == "e2") rookMoves.push_back(text);
    EXPECT_EQ(rookMoves, (std::vector<std::string>{"e2e7", "e2e6", "e2e5", "e2e4", "e2e3"}));

    ASSERT_EQ(LoadTestPosition("4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", pos), 0);
    EXPECT_EQ(Texts(Generate(pos, 0)), (std::vector<std::string>{"e1d2", "e1f2", "e1d1", "e1f1"}));
}

// For the rook row, the rook has e2 to e7 and a1 to d1, ten moves, and the king e2, f2, g2 and g1,
// which makes 14. Listing e1e8 would give 15.
struct KingCaptureCase {
    const char* szFen;
    int nMoves;
};

// The side to move attacks the enemy king: every other move is listed, the
// capture of the king never.
const KingCaptureCase kingCaptureCases[] = {
    {"4k3/8/8/8/8/8/8/4RK2 w - - 0 1", 14},  // a rook
    {"8/8/8/8/8/3k4/4P3/4K3 w - - 0 1", 5},  // a pawn
    {"8/8/8/8/8/2k5/8/1N2K3 w - - 0 1", 6},  // a knight
};

TEST(GenerateMoves, NeverCapturesAKing) {
    for (const KingCaptureCase& c : kingCaptureCases) {
        SCOPED_TRACE(c.szFen);
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        Move list[MAX_MOVES];
        uint16_t count = 0;
        GenerateMoves(pos, list, count, 0);
        EXPECT_EQ(count, c.nMoves);
        for (int i = 0; i < count; i++)
            EXPECT_FALSE(pos.board[list[i].to] != 0 && TypeOf(pos.board[list[i].to]) == KING) << MoveText(list[i]);
        // At this call count still holds the total of the full list, so the 0 expected below also
        // shows that the generator sets it afresh. The king is the only enemy piece, so no capture
        // can be left.
        GenerateMoves(pos, list, count, 1);
        EXPECT_EQ(count, 0);
    }
}

struct CheckCase {
    const char* szFen;
    const char* szMove;
    bool bCheck;
};

// Rows that expect false are near misses of rows that expect true. With the king on h8, e7e8Q and
// e7e8R check along the rank, while a bishop or knight on the same square does not. With the king
// on d6 it is the knight on e8 that checks and the queen that does not.
const CheckCase checkCases[] = {
    // discovered by a knight and by the king itself
    {"4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1", "e2c3", true},
    {"4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1", "e1d1", false},
    {"4k3/8/8/8/8/8/4K3/4R3 w - - 0 1", "e2d2", true},
    {"4k3/8/8/8/8/8/4K3/4R3 w - - 0 1", "e2e3", false},
    // by the promoted piece
    {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8Q", true},
    {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8R", true},
    {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8B", false},
    {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8N", false},
    {"8/4P3/3k4/8/8/8/8/K7 w - - 0 1", "e7e8N", true},
    {"8/4P3/3k4/8/8/8/8/K7 w - - 0 1", "e7e8Q", false},
    {"n7/1P6/8/3k4/8/8/8/K7 w - - 0 1", "b7a8Q", true},  // along the diagonal the pawn left
    {"n7/1P6/8/3k4/8/8/8/K7 w - - 0 1", "b7a8B", true},
    {"n7/1P6/8/3k4/8/8/8/K7 w - - 0 1", "b7a8R", false},
    {"n7/1P6/8/3k4/8/8/8/K7 w - - 0 1", "b7b8Q", false},
    {"8/RP5k/8/8/8/8/8/K7 w - - 0 1", "b7b8N", true},  // the promoting pawn uncovers the rook
    // by the castling rook
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},
    {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", true},
    {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},
    {"8/8/8/8/8/8/8/2k1K2R w K - 0 1", "e1g1", true},  // along the rank the king left
    {"8/8/8/8/8/8/8/R3K1k1 w Q - 0 1", "e1c1", true},
    // through the square the pawn taken en passant leaves, and by the capturing pawn
    {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", "c4d3", true},
    {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", "c4c3", false},
    {"8/4k3/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", true},
    {"4k3/8/8/3pP3/8/8/8/4RK2 w - d6 0 1", "e5d6", true},  // the capturing pawn uncovers the rook
    {"4k3/8/8/3pP3/8/8/8/4RK2 w - d6 0 1", "e5e6", false},
};

TEST(GenerateMoves, CheckFlagOnEveryCheckingMove) {
    for (const CheckCase& c : checkCases) {
        SCOPED_TRACE(testing::Message() << c.szFen << " " << c.szMove);
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        Move move;
        ASSERT_TRUE(FindMove(pos, c.szMove, move));
        EXPECT_EQ((move.nFlags & MF_CHECK) != 0, c.bCheck);
    }
}

// Over the test positions and two plies below them: the flags and the score
// of every move describe the board it is played on, and the captures-only
// list is the full list without its quiet moves, in the same order.
void CheckListsAgree(Position& pos, int depth, const char* szFen) {
    Move list[MAX_MOVES], captures[MAX_MOVES];
    uint16_t count = 0, nCaptures = 0;
    GenerateMoves(pos, list, count, 0);
    GenerateMoves(pos, captures, nCaptures, 1);

    // MF_CHECK is left out because the expected flags below are worked out from the board before
    // the move, without looking for checks. The promotion number is tested separately.
    const uint16_t kindFlags = MF_EP | MF_CAPTURE | MF_PROMOTION | MF_CASTLE_K | MF_CASTLE_Q;
    int k = 0;
    for (int i = 0; i < count; i++) {
        const Move& move = list[i];
        // Mover and victim must be read here, while the board is still the one the list was
        // generated for.
        const int mover = TypeOf(pos.board[move.from]);
        const int victim = pos.board[move.to];
        uint16_t kinds = 0;
        int score = 0;
        if (victim) {
            kinds |= MF_CAPTURE;
            score = 16 * pieceValue[TypeOf(victim)] - pieceValue[mover] + CAPTURE_BASE;
        } else if (mover == PAWN && (move.from & 7) != (move.to & 7)) {
            // A pawn that changes file onto an empty square can only be capturing en passant.
            // Files are the low three bits of a square, so the test compares move.from & 7 with
            // move.to & 7.
            kinds |= MF_CAPTURE | MF_EP;
            score = EP_SCORE;
        }
        // Square 0 is a8 and 63 is h1, so squares below 8 are the eighth rank and those from 56
        // the first.
        if (mover == PAWN && (move.to < 8 || move.to >= 56)) kinds |= MF_PROMOTION;
        // An ordinary king step changes the square number by 1, 7, 8 or 9, so a difference of 2
        // means castling: e1 is 60, g1 is 62 and c1 is 58.
        if (mover == KING && move.to == move.from + 2) kinds |= MF_CASTLE_K;
        if (mover == KING && move.to + 2 == move.from) kinds |= MF_CASTLE_Q;
        const int promotion = move.nFlags & MF_PROMO_MASK;

        EXPECT_EQ(move.nFlags & kindFlags, kinds) << szFen << " " << MoveText(move);
        EXPECT_EQ(move.nScore, score) << szFen << " " << MoveText(move);
        EXPECT_TRUE((kinds & MF_PROMOTION) ? promotion >= 1 && promotion <= 4 : promotion == 0)
            << szFen << " " << MoveText(move);

        // Walks the captures-only list in step with the full one. Promotions count even when they
        // take nothing.
        if (move.nFlags & (MF_CAPTURE | MF_PROMOTION)) {
            if (k < nCaptures) {
                EXPECT_EQ(MoveText(captures[k]), MoveText(move)) << szFen;
                EXPECT_EQ(captures[k].nFlags, move.nFlags) << szFen << " " << MoveText(move);
                EXPECT_EQ(captures[k].nScore, move.nScore) << szFen << " " << MoveText(move);
            }
            // Advances even past nCaptures, while the check above keeps the array reads in range.
            // A captures-only list that is too short then shows up as k > nCaptures after the
            // loop, and one that is too long as k < nCaptures.
            k++;
        }
    }
    EXPECT_EQ(k, nCaptures) << szFen;
    if (testing::Test::HasFailure() || depth <= 1) return;

    for (int i = 0; i < count; i++) {
        // The same Position is used all the way down, so UnmakeMove has to restore it before the
        // next entry of this list is played.
        MakeMove(list[i], pos);
        CheckListsAgree(pos, depth - 1, szFen);
        UnmakeMove(list[i], pos);
        if (testing::Test::HasFailure()) return;
    }
}

TEST(GenerateMoves, FlagsScoresAndCapturesOnlyListAgreeWithTheBoard) {
    const char* szLast = "";
    for (const PerftCase& c : perftCases) {
        // Skips a row whose FEN equals that of the row before it, so a position listed at several
        // depths in a row is walked once. Equal rows that are not neighbours would be walked
        // again.
        if (std::string(c.szFen) == szLast) continue;
        szLast = c.szFen;
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        CheckListsAgree(pos, 3, c.szFen);
        if (HasFailure()) return;
    }
}

// Random games from the table positions: every position on the way must give
// the same list, move for move, from the fast path and from trying each move.
TEST(GenerateMoves, FastPathAgreesWithTryingEveryMove) {
    // A fixed seed makes the generator yield the same numbers on every run, so a failure can be
    // reproduced from the FEN and the ply in its message.
    std::mt19937 random(2026);
    int compared = 0;
    for (const PerftCase& c : perftCases) {
        for (int game = 0; game < 10; game++) {
            Position pos;
            ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
            for (int ply = 0; ply < 120; ply++) {
                Move fast[MAX_MOVES], tried[MAX_MOVES];
                uint16_t count = 0;
                for (int capturesOnly = 0; capturesOnly <= 1; capturesOnly++) {
                    GenerateMoves(pos, fast, count, capturesOnly);
                    int triedCount = GenerateMovesByTrial(pos, tried, capturesOnly);
                    // Equal counts are asserted first, so that the loop reads only entries that
                    // both generators filled.
                    ASSERT_EQ(count, triedCount) << c.szFen << " after " << ply << " plies";
                    for (int i = 0; i < count; i++) {
                        SCOPED_TRACE(testing::Message() << c.szFen << " after " << ply << " plies, move " << i);
                        ASSERT_EQ(MoveText(fast[i]), MoveText(tried[i]));
                        ASSERT_EQ(fast[i].nFlags, tried[i].nFlags);
                        ASSERT_EQ(fast[i].nScore, tried[i].nScore);
                    }
                    // Counts lists, two for each position, so the bound at the end asks for more
                    // than 5000 positions and fails if the games stop too early to prove much.
                    compared++;
                }
                // The loop above ended with the captures-only list in fast and count. Without
                // generating the full list again, a game would play only captures and promotions
                // and break off at the first position that has none.
                GenerateMoves(pos, fast, count, 0);
                if (count == 0) break;
                // The move is not unmade: each game walks forward on its own Position and ends
                // after 120 plies or when no legal move is left.
                MakeMove(fast[random() % count], pos);
            }
        }
    }
    EXPECT_GT(compared, 10000);
}

// A text can name an en-passant square whose pawn is the mover's own; no
// capture may take it.
TEST(GenerateMoves, EnPassantTakesOnlyAnEnemyPawn) {
    Position pos;
    ASSERT_EQ(LoadTestPosition("4k3/8/8/8/8/8/3PP3/4K3 w - e3 0 1", pos), 0);
    // e3 is square 44 and 52 is e2: the field holds the square of the pawn to be taken, and here
    // White's own pawn stands there.
    ASSERT_EQ(pos.nEpSquare, 52);
    Move move;
    EXPECT_FALSE(FindMove(pos, "d2e3", move));
    // White has four pawn moves and three king moves, and after each of them the lone king on e8
    // has five replies: 7 * 5 = 35. A wrongly listed d2e3 would add to that total.
    EXPECT_EQ(Perft(2, pos, 0), 35u);
}

}  // namespace
