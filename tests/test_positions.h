#pragma once

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"

// The attack tables are filled once, before the first test of the program.
class BoardTablesEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { InitAttackTables(); }
};

inline ::testing::Environment* const boardTablesEnvironment =
    ::testing::AddGlobalTestEnvironment(new BoardTablesEnvironment);

// Reads a FEN text and completes the position as setboard does. 0 on success,
// -1 for a malformed text (the position is then not completed).
inline int LoadTestPosition(const char* szFen, Position& pos) {
    if (ReadFen(szFen, pos) != 0) return -1;
    CompletePosition(pos);
    return 0;
}

// "e4" -> 36.
inline int SquareOf(const char* szName) { return (szName[0] - 'a') + 8 * ('8' - szName[1]); }

// Coordinate text of a move, written here rather than by the engine so that a
// fault in the notation code cannot hide a fault elsewhere.
inline std::string MoveText(const Move& move) {
    std::string text;
    for (int sq : {int(move.from), int(move.to)}) {
        text += char('a' + (sq & 7));
        text += char('8' - (sq >> 3));
    }
    if (move.nFlags & MF_PROMOTION) text += "?QRBN"[move.nFlags & MF_PROMO_MASK];
    return text;
}

// The legal move whose text is szText (case ignored), or false.
inline bool FindMove(const Position& pos, const char* szText, Move& found) {
    Move list[MAX_MOVES];
    uint16_t count = 0;
    GenerateMoves(pos, list, count, 0);
    for (int i = 0; i < count; i++) {
        std::string text = MoveText(list[i]);
        if (text.size() != std::string(szText).size()) continue;
        bool same = true;
        for (size_t k = 0; k < text.size(); k++)
            if (std::tolower((unsigned char)text[k]) != std::tolower((unsigned char)szText[k])) same = false;
        if (same) {
            found = list[i];
            return true;
        }
    }
    return false;
}

// Plays blank-separated moves ("e2e4 e7e5") for good; false at the first
// text that is no legal move.
inline bool PlayMoves(Position& pos, const char* szMoves) {
    std::string moves(szMoves);
    size_t start = 0;
    while (start < moves.size()) {
        size_t end = moves.find(' ', start);
        if (end == std::string::npos) end = moves.size();
        if (end > start) {
            Move move;
            if (!FindMove(pos, moves.substr(start, end - start).c_str(), move)) return false;
            MakeMove(move, pos);
        }
        start = end + 1;
    }
    return true;
}

// The position a FEN and moves after it give, set up on our own board.
inline Position PositionOf(const char* szFen, const char* szMoves = "") {
    Position pos;
    EXPECT_EQ(LoadTestPosition(szFen, pos), 0) << szFen;
    EXPECT_TRUE(PlayMoves(pos, szMoves)) << szMoves;
    return pos;
}

// "" when the moves are legal one after the other from the position, else
// the first that is not.
inline std::string IllegalMoveIn(const Position& start, const std::vector<std::string>& moves) {
    Position pos = start;
    for (const std::string& text : moves) {
        Move move;
        if (!FindMove(pos, text.c_str(), move)) return text;
        MakeMove(move, pos);
    }
    return "";
}

inline std::string IllegalMoveIn(const char* szFen, const std::vector<std::string>& moves) {
    Position pos;
    if (LoadTestPosition(szFen, pos) != 0) return "bad FEN";
    return IllegalMoveIn(pos, moves);
}

// "" when the two records agree in every field, else the differing fields.
// Fields are compared one by one: the record ends in padding bytes.
inline std::string PositionDifference(const Position& a, const Position& b) {
    std::string fields;
    auto note = [&fields](bool differs, const char* szName) {
        if (differs) fields += std::string(fields.empty() ? "" : ", ") + szName;
    };
    note(std::memcmp(a.bbPieces, b.bbPieces, sizeof a.bbPieces) != 0, "bbPieces");
    note(std::memcmp(a.bbColour, b.bbColour, sizeof a.bbColour) != 0, "bbColour");
    note(a.bbAll != b.bbAll, "bbAll");
    note(a.sig != b.sig, "sig");
    note(a.pawnSig != b.pawnSig, "pawnSig");
    note(std::memcmp(a.board, b.board, sizeof a.board) != 0, "board");
    note(a.nSideToMove != b.nSideToMove, "nSideToMove");
    note(a.nCastle != b.nCastle, "nCastle");
    note(a.nEpSquare != b.nEpSquare, "nEpSquare");
    note(a.nFifty != b.nFifty, "nFifty");
    note(a.bInCheck != b.bInCheck, "bInCheck");
    note(a.pieces != b.pieces || a.twWhite != b.twWhite || a.twBlack != b.twBlack, "material counters");
    return fields;
}

// The material counters the position carries.
struct Counters {
    int nPieces, nWhite, nBlack;
    bool operator==(const Counters&) const = default;
};

inline Counters ReadCounters(const Position& pos) { return {pos.pieces, pos.twWhite, pos.twBlack}; }

struct PerftCase {
    const char* szFen;
    int nDepth;
    uint64_t nLeaves;  // counted by an independent program
};

// Well-known test positions and small ones for single rules, at depths that
// keep the whole table to about a second in a release build.
inline constexpr PerftCase perftCases[] = {
    // the initial position
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, 20},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 2, 400},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, 8902},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
    // well-known positions: castling, en passant, promotions, pins, checks
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 1, 48},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 2039},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 4085603},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 4, 422333},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4, 3894594},
    // en passant that would expose the own king along the rank
    {"3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 5, 185429},
    {"8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1", 5, 117741},
    // en passant that uncovers a bishop: a bishop check, and a check through the emptied square
    {"8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1", 5, 135655},
    {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 5, 206379},
    // castling that gives check
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", 5, 120330},
    {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", 5, 141077},
    // castling rights lost by moves and captures, castling through attacked squares
    {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 4, 1274206},
    {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 4, 1720476},
    // promotions: out of check, giving check, under-promotions giving check
    {"2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 5, 266199},
    {"4k3/1P6/8/8/8/8/K7/8 w - - 0 1", 6, 217342},
    {"8/P1k5/K7/8/8/8/8/8 w - - 0 1", 6, 92683},
    // discovered check
    {"8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 5, 1004658},
    // stalemate and mate deep in the tree
    {"K1k5/8/P7/8/8/8/8/8 w - - 0 1", 6, 2217},
    {"8/k1P5/8/1K6/8/8/8/8 w - - 0 1", 7, 567584},
    {"8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1", 4, 23527},
    // the most legal moves a position is known to have
    {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", 1, 218},
    {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", 3, 19073},
    {"3Q4/1Q4Q1/4Q3/2Q4R/Q4Q2/3Q4/1Q4Rp/1K1BBNNk w - - 0 1", 1, 218},
    {"3Q4/1Q4Q1/4Q3/2Q4R/Q4Q2/3Q4/1Q4Rp/1K1BBNNk w - - 0 1", 3, 4072},
    // pawns set up on the rank they came from or the one they promote on have no moves
    {"k7/8/8/8/8/8/8/K6p b - - 0 1", 3, 54},
    {"1P5k/8/8/8/8/8/8/K7 w - - 0 1", 3, 54},
    // mate and stalemate at the root
    {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 1, 0},
    {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 3, 0},
    {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 1, 0},
    {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 2, 0},
};

// The legal moves of the initial position in generation order: knights first,
// then each pawn's double step before its single step.
inline constexpr const char* startPositionMoves[] = {
    "b1a3", "b1c3", "g1f3", "g1h3", "a2a4", "a2a3", "b2b4", "b2b3", "c2c4", "c2c3",
    "d2d4", "d2d3", "e2e4", "e2e3", "f2f4", "f2f3", "g2g4", "g2g3", "h2h4", "h2h3",
};
