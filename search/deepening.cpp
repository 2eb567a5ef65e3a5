#include "search/deepening.h"

#include <cinttypes>

#include "board/movegen.h"
#include "core/log.h"
#include "egtb/syzygy.h"
#include "core/platform.h"
#include "search/level.h"
#include "search/lines.h"
#include "search/root.h"

void StartSearch(const Game& game) {
    searchRoot = game;
    ResetSearch();
    if (nEngineMode != ENGINE_ANALYZING) {
        WriteLog("think start, setting to ENGINE_THINKING\n");
        nEngineMode = ENGINE_THINKING;
    }
    if (nEngineCommand == COMMAND_PONDER) {
        WriteLog("think start, setting to ENGINE_PONDERING\n");
        nEngineMode = ENGINE_PONDERING;
    }
    nEngineCommand = COMMAND_NONE;
}

SearchResult Deepen(int rootMoves, int allDepths) {
    SearchThread& t = mainThread;
    SearchResult result = {0, rootMoves, END_COMMAND};
    bool mateSeen = false;
    StartHelpers();
    if (nSearchLines > 1) StartLines();
    for (;;) {
        result.nScore = nSearchLines > 1 ? SearchLines(t, t.nIterationDepth) : SearchRoot(t, t.nIterationDepth);
        if (SearchEnded()) {
            result.nEnd = END_COMMAND;
            break;
        }
        if (allDepths) {
            if (t.nIterationDepth >= limits.nMaxDepth) {
                result.nEnd = END_DEPTH;
                break;
            }
            t.nIterationDepth++;
            continue;
        }
        // Only a root without a legal move has no line; a depth that found
        // none otherwise is searched deeper, and the loop's fall-back plays
        // should the search end still without one.
        if (rootMoves == 0) {
            result.nEnd = END_NO_MOVE;
            break;
        }
        if (rootMoves == 1 && nEngineMode == ENGINE_THINKING && (!limits.bPonder || t.nIterationDepth >= 5)) {
            result.nEnd = END_ONE_MOVE;
            break;
        }
        // a mate is played once a second iteration confirms it
        if (t.nIterationDepth >= 5 && result.nScore >= MATE_SCORE - t.nIterationDepth &&
            nEngineMode == ENGINE_THINKING) {
            if (mateSeen) {
                result.nEnd = END_MATE;
                break;
            }
            mateSeen = true;
        } else {
            mateSeen = false;
        }
        if (limits.nLevelNodes != 0 && TotalNodes() >= limits.nLevelNodes) {
            result.nEnd = END_LEVEL;
            break;
        }
        if (limits.bFixedDepth && t.nIterationDepth >= limits.nMaxDepth) {
            result.nEnd = END_DEPTH;
            break;
        }
        if (++t.nIterationDepth > MAX_PLY) {
            t.nIterationDepth = MAX_PLY;
            result.nEnd = END_MAX_PLY;
            break;
        }
    }
    // The helpers end with the main thread's search: nothing they would find
    // now could be played.
    StopHelpers();
    return result;
}

SearchResult Think(const Game& game, int allDepths) {
    StartSearch(game);
    Move list[MAX_MOVES];
    uint16_t all;
    GenerateMoves(game.position, list, all, 0);
    // A list that allows every move, or none of this position's, restricts nothing.
    uint16_t count = KeepAllowedRootMoves(list, all);
    if (count == all) rootMoves.nCount = 0;
    // A root in the Syzygy tables: only the moves that keep its outcome.
    const uint16_t allowed = count;
    count = KeepSyzygyRootMoves(game.position, list, count);
    if (count < allowed) {
        rootMoves.nCount = count;
        for (int i = 0; i < count; i++) rootMoves.moves[i] = list[i];
    }
    const int wanted = nMultiPv > nLevelLines ? nMultiPv : nLevelLines;
    nSearchLines = wanted < count ? wanted : count > 0 ? count : 1;
    if (syzygyRoot.bActive) WriteLog("root in the Syzygy tables: %u of %u moves keep its outcome\n", count, allowed);
    if (bLevelSearch && nEngineMode == ENGINE_PONDERING && !WaitForPonderHit()) return {0, count, END_COMMAND};
    const SearchResult result = Deepen(count, allDepths);
    const uint64_t hits = TotalTbHits();
    if (hits) WriteLog("tablebase hits: %" PRIu64 "\n", hits);
    return result;
}
