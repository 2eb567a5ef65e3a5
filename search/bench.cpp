/*
 * Runs a fixed list of positions through Think, the engine's ordinary search entry, and sums the
 * nodes each one takes. The hash table is brought to one fixed size first, and limits, tablebase
 * flag and report hook are set aside so that the caller's settings don't change the count. Each
 * position then gets a forgotten game and fresh limits before its search, and the saved settings
 * return after the last.
 */
#include "search/bench.h"

#include "board/attacks.h"
#include "board/game.h"
#include "egtb/egtb.h"
#include "search/deepening.h"
#include "search/hash.h"
#include "search/search.h"

// Openings, middle games and endings, all with more than five men.
static const char* const benchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 1 5",
    "rnbqk2r/ppp1bppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR w KQkq - 2 5",
    "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 0 11",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP1QPPP/R4RK1 w - - 0 12",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "2kr3r/ppp2ppp/2n5/3q4/8/2P2N2/P4PPP/R1BQ1RK1 w - - 0 14",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/5k2/3p4/1p1P4/1P3K2/8/8/8 w - - 0 1",
    "8/pp3k2/2p2p2/2P2P2/1P3K2/8/8/8 w - - 0 1",
    "8/3k4/3p4/p2P1p2/P2P1P2/6K1/8/8 w - - 0 1",
    "5rk1/1b3ppp/p7/1p1Bn3/4P3/P1N5/1P3PPP/3R2K1 b - - 0 24",
};

uint64_t RunBench(int depth, void (*onPosition)(int index, const char* szFen, int score, uint64_t nodes)) {
    if (transTable == nullptr || nHashEntries != BENCH_HASH_ENTRIES) {
        if (transTable) ReleaseHashTables();
        nHashEntries = BENCH_HASH_ENTRIES;
        // A return of 0 means no table could be had, not an empty search; nHashEntries keeps the
        // bench size.
        if (!AllocateHashTables()) return 0;
    }
    // Saved only now, so the early return above has nothing to restore.
    const SearchLimits savedLimits = limits;
    const int savedEgtb = bEgtbFound;
    void (*savedReportHook)(const SearchReport&) = reportHook;
    reportHook = nullptr;
    bEgtbFound = 0;

    static Game game;
    uint64_t total = 0;
    int index = 0;
    for (const char* szFen : benchPositions) {
        ForgetGame();
        SetupGameFromFen(game, szFen);
        ResetLimits();
        // Makes CheckClockAt return 1 before it compares any time; passing 1 to Think skips
        // Deepen's early ends for mates and single moves.
        limits.bFixedDepth = 1;
        limits.nMaxDepth = depth;
        limits.nPollMask = -1;  // the count never meets it: nothing is read from input
        nEngineMode = ENGINE_THINKING;
        // A pending COMMAND_PONDER would make StartSearch switch to pondering.
        nEngineCommand = COMMAND_NONE;
        // The answer is the shared searchAnswer, overwritten by the next Think, so its score is
        // used within this pass.
        const SearchAnswer& answer = Think(game, 1);
        const uint64_t nodes = TotalNodes();
        total += nodes;
        index++;
        if (onPosition) onPosition(index, szFen, answer.nScore, nodes);
    }

    nEngineMode = ENGINE_IDLE;
    limits = savedLimits;
    bEgtbFound = savedEgtb;
    reportHook = savedReportHook;
    return total;
}
