#pragma once

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "board/game.h"
#include "board/makemove.h"
#include "core/platform.h"
#include "egtb/egtb.h"
#include "search/bench.h"
#include "search/clock.h"
#include "search/deepening.h"
#include "search/hash.h"
#include "search/root.h"
#include "search/search.h"
#include "tests/test_positions.h"

// Searches run on a quiet engine: tables allocated once, no polling of the
// test program's input unless a test asks for it, no reports. The game they
// search is the fixture's own.
class QuietSearchTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (transTable == nullptr || nHashEntries != BENCH_HASH_ENTRIES) {
            if (transTable) ReleaseHashTables();
            nHashEntries = BENCH_HASH_ENTRIES;
            ASSERT_TRUE(AllocateHashTables());
        }
    }

    void SetUp() override {
        ForgetGame();
        ResetGame(game);
        game.startSig = 0;
        searchRoot = game;
        ResetLimits();
        limits.nPollMask = -1;
        limits.bFixedDepth = 1;
        ResetSearch();
        inputHook = nullptr;
        reportHook = nullptr;
        bEgtbFound = 0;
        nEngineMode = ENGINE_THINKING;
        nEngineCommand = COMMAND_NONE;
    }

    void TearDown() override {
        nEngineMode = ENGINE_IDLE;
        nEngineCommand = COMMAND_NONE;
        ResetLimits();
        inputHook = nullptr;
        reportHook = nullptr;
    }

    // The game as setboard and the moves leave it; the search starts from its end.
    static void StartGame(const char* szFen, const char* szMoves = "") {
        ForgetGame();
        ASSERT_EQ(SetupGameFromFen(game, szFen), 0);
        std::istringstream moves(szMoves);
        std::string text;
        while (moves >> text) {
            Move move;
            ASSERT_TRUE(FindMove(game.position, text.c_str(), move)) << text;
            MakeMove(move, game.position);
            RecordMove(game, move);
        }
        searchRoot = game;
    }

    // The FEN's position as setboard leaves it, searched to the depth as the
    // engine iterates; the last score.
    static int SearchFen(const char* szFen, int depth) {
        StartGame(szFen);
        return Iterate(depth);
    }

    // Iterations 1 to depth by the engine's deepening loop; the last score.
    static int Iterate(int depth) {
        limits.nMaxDepth = depth;
        return Think(game, 1).nScore;
    }

    // Puts a position on the search board as a node at ply, with an empty path behind it.
    static inline Game game;  // the game searched

    static void PrepareNode(const char* szFen, int ply) {
        ASSERT_EQ(LoadTestPosition(szFen, mainThread.searchPosition), 0);
        mainThread.nPly = ply;
        mainThread.nPathLength = ply;
        mainThread.nExtensions = 0;
        mainThread.nQPly = 0;
        for (int i = 0; i < mainThread.nPathLength; i++) mainThread.searchPath[i] = Move{};
    }
};

