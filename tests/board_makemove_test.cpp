/*
 * Plays single moves, passes and one short game on positions loaded from FEN, and checks both the
 * state after each move and its exact return when the move is taken back. Most single-move tests
 * are tables run through PlayAndTakeBack, which loads the position, makes the move, hands the
 * states before and after to a lambda for the checks special to that table, and then undoes the
 * move. Passes and the stored game have their own loops, because they call other functions or undo
 * many moves in a row.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/board.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "tests/test_positions.h"

namespace {

// Each move hands the turn over, so this is part of the key change of a castling move worked out
// below.
const uint64_t SIDE_KEYS = zobristSide[WHITE] ^ zobristSide[BLACK];

// Plays one move, lets the caller look, then takes it back and checks that
// everything is as before.
template <typename Look>
void PlayAndTakeBack(const char* szFen, const char* szMove, Look look) {
    // A failed ASSERT in this helper leaves only the helper, so the calling loop still goes on to
    // its next case; the trace names the case that failed.
    SCOPED_TRACE(testing::Message() << szFen << " " << szMove);
    Position pos;
    ASSERT_EQ(LoadTestPosition(szFen, pos), 0);
    const Position before = pos;
    const Counters counters = ReadCounters(pos);
    Move move;
    // The move is looked up in the loaded position by its text, so a move that is not found there
    // ends the case before anything is played.
    ASSERT_TRUE(FindMove(pos, szMove, move));
    const int captured = MakeMove(move, pos);
    EXPECT_TRUE(PositionIsConsistent(pos));
    // The look runs between making and unmaking: before and counters describe the old state, pos
    // the new one, and the move has already been through MakeMove.
    look(before, counters, pos, move, captured);
    UnmakeMove(move, pos);
    EXPECT_EQ(PositionDifference(before, pos), "");
    EXPECT_TRUE(ReadCounters(pos) == counters);
}

// nCastle is the full set of rights expected after the move, not the rights that were lost.
struct RightsCase {
    const char* szFen;
    const char* szMove;
    int nCastle;
};

// The bishop on b2 stands on the long diagonal, so it can take the rook on h8 without moving a
// king or rook of its own side. When h1 takes h8, both king-side rights go at once: White's
// because the rook left, Black's because its rook was taken.
const RightsCase rightsCases[] = {
    {"r3k2r/8/8/8/8/8/1B6/R3K2R w KQkq - 0 1", "e1f1", CASTLE_BK | CASTLE_BQ},  // the king leaves e1
    {"r3k2r/8/8/8/8/8/1B6/R3K2R w KQkq - 0 1", "e1g1", CASTLE_BK | CASTLE_BQ},
    {"r3k2r/8/8/8/8/8/1B6/R3K2R w KQkq - 0 1", "e1c1", CASTLE_BK | CASTLE_BQ},
    {"r3k2r/8/8/8/8/8/1B6/R3K2R w KQkq - 0 1", "a1b1", 15 & ~CASTLE_WQ},         // a rook leaves its corner
    {"r3k2r/8/8/8/8/8/1B6/R3K2R w KQkq - 0 1", "h1g1", 15 & ~CASTLE_WK},
    {"r3k2r/8/8/8/8/8/1B6/R3K2R w KQkq - 0 1", "b2h8", 15 & ~CASTLE_BK},         // a rook is taken on its corner
    {"r3k2r/8/8/8/8/8/1B6/R3K2R w KQkq - 0 1", "h1h8", CASTLE_WQ | CASTLE_BQ},   // both
    {"r3k2r/8/8/8/8/8/1B6/R3K2R w KQkq - 0 1", "a1a8", CASTLE_WK | CASTLE_BK},
    {"r3k2r/8/8/8/8/8/1B6/R3K2R w KQkq - 0 1", "b2c3", 15},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8d8", CASTLE_WK | CASTLE_WQ},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", CASTLE_WK | CASTLE_WQ},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "a8a1", CASTLE_WK | CASTLE_BK},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8h1", CASTLE_WQ | CASTLE_BQ},
    {"4k3/8/8/8/8/8/1p6/R3K3 b Q - 0 1", "b2a1q", 0},  // a promotion that takes the rook
};

TEST(MakeMove, CastlingRightsGoWithTheirKingOrRook) {
    for (const RightsCase& c : rightsCases) {
        PlayAndTakeBack(c.szFen, c.szMove, [&](const Position&, const Counters&, const Position& pos, const Move&, int) {
            EXPECT_EQ(pos.nCastle, c.nCastle);
            // A castling key left over from the old rights would show up here, since ComputeSig
            // works from the finished position.
            EXPECT_EQ(pos.sig, ComputeSig(pos));
        });
    }
}

// The move text gives only the king's squares, so the rook's path is stated separately.
struct CastlingCase {
    const char* szFen;
    const char* szMove;
    const char *szRookFrom, *szRookTo;
};

const CastlingCase castlingCases[] = {
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "h1", "f1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "a1", "d1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", "h8", "f8"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "a8", "d8"},
};

TEST(MakeMove, CastlingMovesTheRookAndChangesTheKeyByBothPieces) {
    for (const CastlingCase& c : castlingCases) {
        PlayAndTakeBack(c.szFen, c.szMove, [&](const Position& before, const Counters&, const Position& pos, const Move& move, int captured) {
            const int colour = before.nSideToMove;
            const int rookFrom = SquareOf(c.szRookFrom), rookTo = SquareOf(c.szRookTo);
            // Castling moves two pieces but takes none, so the returned code is 0.
            EXPECT_EQ(captured, 0);
            EXPECT_EQ(pos.board[move.to], PieceCode(colour, KING));
            EXPECT_EQ(pos.board[move.from], 0);
            EXPECT_EQ(pos.board[rookTo], PieceCode(colour, ROOK));
            EXPECT_EQ(pos.board[rookFrom], 0);
            // Both pieces contribute their old and new squares, and the key of the old rights is
            // exchanged for that of the new. For White's e1g1 from KQkq that means entry 15 goes
            // out and the entry for Black's two rights comes in.
            const uint64_t change = zobristPiece[colour][KING][move.from] ^ zobristPiece[colour][KING][move.to] ^
                                    zobristPiece[colour][ROOK][rookFrom] ^ zobristPiece[colour][ROOK][rookTo] ^ SIDE_KEYS ^
                                    zobristCastle[before.nCastle] ^ zobristCastle[pos.nCastle];
            EXPECT_EQ(pos.sig ^ before.sig, change);
        });
    }
}

// The d fields are changes against the counters before the move: the number of pieces, then
// White's and Black's material.
struct MaterialCase {
    const char* szFen;
    const char* szMove;
    int nCaptured;  // the code MakeMove returns
    int dPieces, dWhite, dBlack;
};

// Codes carry the colour in the high digit, 1 for White and 2 for Black, and the type in the low
// one, so 0x22 is a black rook and 0x15 a white pawn. For b7a8q White gains a queen and loses the
// pawn, 950 - 100 = 850, Black loses 500 and one piece fewer remains; b7b8r takes nothing, so the
// piece count stays.
const MaterialCase materialCases[] = {
    {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", 0x22, -1, 950 - 100, -500},
    {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8n", 0x22, -1, 320 - 100, -500},
    {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8r", 0, 0, 500 - 100, 0},
    {"4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1", "b2a1q", 0x12, -1, -500, 950 - 100},
    {"4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1", "b2b1b", 0, 0, 0, 320 - 100},
    {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0x21, -1, 0, -950},
    {"4k3/8/8/3q4/4P3/8/8/4K3 b - - 0 1", "d5e4", 0x15, -1, -100, 0},
    {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e1f2", 0, 0, 0, 0},
    // en passant returns the pawn taken behind the destination
    {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 7 3", "d4e3", 0x15, -1, -100, 0},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0x25, -1, 0, -100},
};

TEST(MakeMove, CapturesAndPromotionsKeepTheCounters) {
    for (const MaterialCase& c : materialCases) {
        PlayAndTakeBack(c.szFen, c.szMove, [&](const Position&, const Counters& counters, const Position& after, const Move& move, int captured) {
            EXPECT_EQ(captured, c.nCaptured);
            // The move must hold the same code that MakeMove returns, since taking it back relies
            // on the move record.
            EXPECT_EQ(move.captured, c.nCaptured);
            EXPECT_EQ(after.pieces - counters.nPieces, c.dPieces);
            EXPECT_EQ(after.twWhite - counters.nWhite, c.dWhite);
            EXPECT_EQ(after.twBlack - counters.nBlack, c.dBlack);
        });
    }
}

TEST(MakeMove, EnPassantRemovesThePawnBehindTheDestination) {
    PlayAndTakeBack("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 7 3", "d4e3",
                    [](const Position& before, const Counters&, const Position& pos, const Move& move, int) {
                        // The pawn lands on e3 but the one it takes stands on e4, so the capture
                        // square differs from the destination.
                        EXPECT_EQ(move.captureSquare, SquareOf("e4"));
                        EXPECT_EQ(pos.board[SquareOf("e4")], 0);
                        EXPECT_EQ(pos.board[SquareOf("d4")], 0);
                        EXPECT_EQ(pos.board[SquareOf("e3")], PieceCode(BLACK, PAWN));
                        EXPECT_EQ(before.nFifty, 7);
                        EXPECT_EQ(pos.nFifty, 0);
                        EXPECT_EQ(pos.nEpSquare, NO_EP);
                    });
}

// Both fields are the values expected after the move.
struct CounterCase {
    const char* szFen;
    const char* szMove;
    int nFifty, nEpSquare;
};

// Quiet piece moves take the counter from 10 to 11, while a pawn move or a capture by any piece
// resets it to 0. Squares count from a8 = 0 along each rank, so e4 is 4 * 8 + 4 = 36 and e5 is 3 *
// 8 + 4 = 28. The last case shows that the old e3 square does not outlive a move that is no double
// step.
const CounterCase counterCases[] = {
    {"4k3/8/8/3q4/4P3/8/8/4K1N1 w - - 10 20", "g1f3", 11, NO_EP},
    {"4k3/8/8/3q4/4P3/8/8/4K1N1 w - - 10 20", "e1f2", 11, NO_EP},
    {"4k3/8/8/3q4/4P3/8/8/4K1N1 w - - 10 20", "e4e5", 0, NO_EP},
    {"4k3/8/8/3q4/4P3/8/8/4K1N1 w - - 10 20", "e4d5", 0, NO_EP},
    {"4k3/8/8/3q4/4P3/8/8/4K1N1 b - - 10 20", "d5e4", 0, NO_EP},
    {"4k3/8/8/3q4/4P3/8/8/4K1N1 b - - 10 20", "d5d1", 11, NO_EP},
    // a double step sets the pawn's square whether or not a capture could follow
    {START_FEN, "e2e4", 0, 36},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e7e5", 0, 28},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "g8f6", 1, NO_EP},
};

TEST(MakeMove, FiftyMoveCounterAndEnPassantSquare) {
    for (const CounterCase& c : counterCases) {
        PlayAndTakeBack(c.szFen, c.szMove, [&](const Position&, const Counters&, const Position& pos, const Move&, int) {
            EXPECT_EQ(pos.nFifty, c.nFifty);
            EXPECT_EQ(pos.nEpSquare, c.nEpSquare);
        });
    }
}

TEST(MakeMove, CheckFlagBecomesInCheck) {
    struct Case {
        const char *szFen, *szMove;
        int bInCheck;
    };
    // The flag speaks of the side to move afterwards, that is, the opponent of the one who moved.
    // The knight uncovers the rook on the e-file; castling brings the rook to f1, facing the king
    // on f8. In the last case White starts in check from the pawn on d2 and takes it, so the flag
    // goes back to 0.
    const Case cases[] = {
        {"4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1", "e2c3", 1},
        {"4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1", "e1d1", 0},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 1},
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1d2", 0},  // out of check
    };
    for (const Case& c : cases) {
        PlayAndTakeBack(c.szFen, c.szMove, [&](const Position&, const Counters&, const Position& pos, const Move&, int) {
            EXPECT_EQ(pos.bInCheck, c.bInCheck);
        });
    }
}

// A pass leaves the other side in check only where the position was set up
// with a king left attacked (or several kings); the record must say so, and
// the pass comes back whole.
TEST(MakeNullMove, InCheckAfterThePass) {
    struct Case {
        const char* szFen;
        int bInCheck;
    };
    // In the second case White passes while its rook on e7 attacks e8, so Black gets the turn in
    // check. In the third the knight on a8 attacks the king on b6 but not the one on a4, and one
    // attacked king is enough.
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 0},
        {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", 1},  // Black's king stands attacked
        {"n7/8/1Kppp3/8/K7/8/8/8 b - - 0 1", 1},  // two White kings, one attacked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szFen);
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        const Position before = pos;
        Move null;
        MakeNullMove(null, pos);
        EXPECT_EQ(pos.bInCheck, c.bInCheck);
        EXPECT_TRUE(PositionIsConsistent(pos));
        UnmakeNullMove(null, pos);
        EXPECT_EQ(PositionDifference(before, pos), "");
    }
}

// Moves kept as copies, the way a game keeps them, are taken back from the
// copies in reverse order: the record alone carries what undoing needs.
TEST(UnmakeMove, StoredCopiesTakeAGameBack) {
    Position pos;
    ASSERT_EQ(LoadTestPosition(START_FEN, pos), 0);
    // positions[i] is the state before played[i]; the two vectors grow and shrink together.
    std::vector<Position> positions;
    std::vector<Move> played;
    // The line includes plain captures, an en-passant capture (d5c6 after c7c5) and castling, so
    // undoing it passes through each of these.
    const char* const moves[] = {"e2e4", "d7d5", "e4d5", "c7c5", "d5c6", "b7c6", "g1f3", "c8g4", "f1e2", "e7e6", "e1g1"};
    for (const char* szMove : moves) {
        Move move;
        ASSERT_TRUE(FindMove(pos, szMove, move)) << szMove;
        positions.push_back(pos);
        MakeMove(move, pos);
        // Stored only after MakeMove, so the copy includes anything that call wrote into the move.
        played.push_back(move);
    }
    Position later;
    // The counter is 1 because e7e6 reset it and castling counted one half-move.
    ASSERT_EQ(LoadTestPosition("rn1qkbnr/p4ppp/2p1p3/8/6b1/5N2/PPPPBPPP/RNBQ1RK1 b kq - 1 6", later), 0);
    EXPECT_EQ(PositionDifference(later, pos), "");

    while (!played.empty()) {
        const Move stored = played.back();
        // The last move played must come off first, since each undo expects the position that its
        // own move produced.
        UnmakeMove(stored, pos);
        EXPECT_EQ(PositionDifference(positions.back(), pos), "") << "taking back " << MoveText(stored);
        played.pop_back();
        positions.pop_back();
    }
    // Three pieces were taken on the way, leaving 29, so the full count shows that each of them
    // came back.
    EXPECT_TRUE(ReadCounters(pos) == (Counters{32, 4030, 4030}));
}

}  // namespace
