#pragma once

// Reading the engine's answers under UCI, and checking them on our own board.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/test_positions.h"

namespace front_end {

// The move of "bestmove M [ponder P]".
inline std::string BestMove(const std::string& line, std::string* pPonder = nullptr) {
    std::smatch m;
    static const std::regex pattern("bestmove (\\S+)(?: ponder (\\S+))?");
    if (!std::regex_match(line, m, pattern)) return "no bestmove: " + line;
    if (pPonder) *pPonder = m[2];
    return m[1];
}

// The move of "bestmove M [ponder P]", checked to be legal in the position,
// and the ponder move after it.
inline void ExpectLegalBestMove(const std::string& line, const Position& pos) {
    std::string ponder;
    const std::string best = BestMove(line, &ponder);
    Move move;
    ASSERT_TRUE(FindMove(pos, best.c_str(), move)) << line;
    if (!ponder.empty()) {
        Position after = pos;
        MakeMove(move, after);
        EXPECT_TRUE(FindMove(after, ponder.c_str(), move)) << line;
    }
}

}  // namespace front_end
