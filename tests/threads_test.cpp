// The search with helper threads beside the main one, in this process: the
// same answers as one thread where the answer is forced, and nothing left
// behind that a later one-thread search would notice.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/platform.h"
#include "core/scores.h"
#include "egtb/syzygy.h"
#include "search/bench.h"
#include "search/search.h"
#include "tests/search_fixture.h"
#include "tests/test_positions.h"

namespace {

const int THREAD_COUNTS[] = {2, 4};

const char* const MIDDLE_GAME = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
const int BENCH_DEPTH_HERE = 4;  // the bench in a moment; with ThreadSanitizer, clearing its tables is most of it

// The fixture's quiet engine, back on one thread after every test.
class ThreadsSearch : public QuietSearchTest {
  protected:
    void TearDown() override {
        nThreads = 1;
        QuietSearchTest::TearDown();
    }
};

struct ForcedCase {
    const char* szFen;
    int nDepth;
    int nScore;            // the root score every thread count must give; 0: any
    const char* szBest;    // the only right move, or null when several are
};

// Mates and a position with one legal move: the helpers may reach any depth
// and fill the table with anything, the main thread's answer stays the same.
const ForcedCase forcedCases[] = {
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 2, 32766, "d1d8"},
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 4, 32766, "d1d8"},
    {"3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", 3, 32766, "d8d1"},
    {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 4, 32764, nullptr},  // mate in two, by more than one way
    {"k7/8/1K6/8/8/8/8/7R b - - 0 1", 4, -32765, "a8b8"},  // mated in one after the only move
    {"k5r1/8/8/8/8/8/8/5b1K w - - 0 1", 5, 0, "h1h2"},     // White's king has one legal move
};

TEST_F(ThreadsSearch, SameForcedAnswersAsOneThread) {
    for (int threads : THREAD_COUNTS)
        for (const ForcedCase& c : forcedCases) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << c.szFen << " to depth " << c.nDepth);
            nThreads = 1;
            const int single = SearchFen(c.szFen, c.nDepth);
            nThreads = threads;
            const int score = SearchFen(c.szFen, c.nDepth);
            if (c.nScore) {
                EXPECT_EQ(single, c.nScore);
                EXPECT_EQ(score, c.nScore);
            }
            if (c.szBest) {
                EXPECT_EQ(MoveText(searchAnswer.move), c.szBest);
            }
            EXPECT_FALSE(HelpersRunning());
        }
}

// A new game after a search with helpers gives one thread the very search it
// gives on a fresh engine: the bench at a small depth, before and after.
TEST_F(ThreadsSearch, OneThreadBenchUnchangedAfterwards) {
    static uint64_t nodes;
    auto Bench = [] { nodes = RunBench(BENCH_DEPTH_HERE, 0); };
    nThreads = 1;
    RunWithLargeStack(Bench);
    const uint64_t before = nodes;
    ASSERT_GT(before, 0u);
    for (int threads : THREAD_COUNTS) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        nThreads = threads;
        // long enough for every helper to take part
        RunWithLargeStack([] { SearchFen(MIDDLE_GAME, 6); });
        EXPECT_GT(TotalNodes(), mainThread.nNodes.load()) << "the helpers searched nothing";
        EXPECT_FALSE(HelpersRunning());

        nThreads = 1;
        ForgetGame();
        RunWithLargeStack(Bench);
        EXPECT_EQ(nodes, before);
    }
}

// Helpers probe the Syzygy tables beside the main thread: the tables open
// their files as the first probe of each needs them, under the library's own
// lock. Five men a capture from a won ending, and a root the tables hold.
TEST_F(ThreadsSearch, HelpersProbeTheSyzygyTables) {
    const std::string tables = VARDENO_SOURCE_DIR "/../shared/syzygy";
    if (!std::filesystem::is_directory(tables)) GTEST_SKIP() << "no Syzygy tables at " << tables;
    snprintf(syzygyPath, sizeof syzygyPath, "%s", tables.c_str());
    for (int threads : THREAD_COUNTS) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        InitSyzygy(nullptr);  // every file closed again, so that the threads open them
        nThreads = threads;
        EXPECT_GT(SearchFen("4k3/8/8/8/3r4/8/3Q4/R3K3 w - - 0 1", 7), TB_WIN_BOUND);
        EXPECT_EQ(MoveText(searchAnswer.move), "d2d4");
        EXPECT_GT(TotalTbHits(), 0u);
        SearchFen("7k/4R3/1b2K3/8/8/8/8/8 b - - 0 1", 7);
        EXPECT_EQ(MoveText(searchAnswer.move), "h8g8");
        EXPECT_FALSE(HelpersRunning());
    }
    CloseSyzygy();
    syzygyPath[0] = 0;
}

}  // namespace
