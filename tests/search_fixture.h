#pragma once

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "board/makemove.h"
#include "egtb/egtb.h"
#include "engine/engine.h"
#include "engine/loop.h"
#include "core/platform.h"
#include "search/bench.h"
#include "search/clock.h"
#include "search/hash.h"
#include "search/root.h"
#include "search/search.h"
#include "tests/test_positions.h"

// Searches run on a quiet engine: tables allocated once, no polling of the
// test program's input unless a test asks for it, no thinking lines.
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
        NewGame(gamePosition);
        nPollMask = -1;
        bPost = 0;
        bFixedTime = 0;
        bFixedDepth = 1;
        bEgtbFound = 0;
        nEngineMode = ENGINE_THINKING;
        nEngineCommand = COMMAND_NONE;
        nStartTime = (int)GetTickCount();
        nPonderTime = 0;
        mainThread.nNodes = 0;
        startSig = 0;
    }

    void TearDown() override {
        nEngineMode = ENGINE_IDLE;
        nEngineCommand = COMMAND_NONE;
        bFixedDepth = 0;
        bFixedTime = 0;
        nThinkTime = 1000;
        bPost = 1;
        nPollMask = 8191;
    }

    // The game as setboard and the moves leave it; the search starts from its end.
    static void StartGame(const char* szFen, const char* szMoves = "") {
        NewGame(gamePosition);
        ASSERT_EQ(LoadTestPosition(szFen, gamePosition), 0);
        startSig = gamePosition.sig;
        std::istringstream moves(szMoves);
        std::string text;
        while (moves >> text) {
            Move move;
            ASSERT_TRUE(FindMove(gamePosition, text.c_str(), move)) << text;
            MakeMove(move, gamePosition);
            RecordMove(move);
        }
    }

    // The FEN's position as setboard leaves it, searched to the depth as the
    // engine iterates; the last score.
    static int SearchFen(const char* szFen, int depth) {
        StartGame(szFen);
        return Iterate(depth);
    }

    // Iterations 1 to depth by the engine's deepening loop; the last score.
    static int Iterate(int depth) {
        nMaxDepth = depth;
        int rootMoves;
        return Think(rootMoves, 1);
    }

    // Puts a position on the search board as a node at ply, with an empty path behind it.
    static void PrepareNode(const char* szFen, int ply) {
        ASSERT_EQ(LoadTestPosition(szFen, mainThread.searchPosition), 0);
        mainThread.nPly = ply;
        mainThread.nPathLength = ply;
        mainThread.nExtensions = 0;
        mainThread.nQPly = 0;
        for (int i = 0; i < mainThread.nPathLength; i++) mainThread.searchPath[i] = Move{};
    }
};

