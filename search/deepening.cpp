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
        // A mate in as many moves as asked for, or fewer, is the answer
        // the search was for (an iteration's score is exact); a pondering
        // search gives it once the ponder hit has come.
        if (limits.nMateMoves > 0 && nEngineMode != ENGINE_PONDERING && result.nScore >= MATE_BOUND &&
            result.nScore < INFINITE_SCORE && MateInMoves(result.nScore) <= limits.nMateMoves) {
            result.nEnd = END_MATE;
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

SearchAnswer searchAnswer;

// The score of the last answer that had one: it stands in for a score a
// search came back without.
static int nLastScore;

// The move the engine expects in reply, from the line of the move: its
// second move, or the saved line's when that line begins with the same move.
static bool ChoosePonderMove(const PvLine& rootLine, const PvLine& savedLine, Move& ponderMove) {
    if (rootLine.nCount >= 2) {
        ponderMove = rootLine.moves[1];
        return true;
    }
    if (savedLine.nCount <= 1) return false;
    if (rootLine.nCount == 1 && savedLine.moves[0].from == rootLine.moves[0].from &&
        savedLine.moves[0].to == rootLine.moves[0].to) {
        ponderMove = savedLine.moves[1];
        return true;
    }
    return false;
}

// The first legal move in the order the search would try it, of those the
// root moves allow: what the engine plays when it must move before any root
// move has been searched.
static Move FallbackMove() {
    Move list[MAX_MOVES];
    const uint16_t count = AllowedRootMoves(searchRoot.position, list);
    PickBest(list, 0, count);
    return list[0];
}

const SearchAnswer& MakeAnswer(const SearchResult& result) {
    SearchAnswer& answer = searchAnswer;
    const PvLine& rootLine = mainThread.rootLine;
    answer.bMove = answer.bPonderMove = 0;
    answer.move = answer.ponderMove = Move{};
    answer.nScore = result.nScore;
    answer.nRootMoves = result.nRootMoves;
    answer.nEnd = result.nEnd;
    answer.bStopped = StopPending();
    answer.bAborted = AbortPending();
    answer.line.nCount = 0;
    answer.report = SearchReport{};
    answer.report.line = &answer.line;
    answer.nReports = 0;
    if (answer.bAborted) return answer;

    if (rootLine.nCount == 0) {
        // Stopped before the first root move was searched: a move at once.
        if (answer.nRootMoves > 0) {
            answer.bMove = 1;
            answer.move = FallbackMove();
            answer.nScore = 0;
        }
        return answer;
    }
    if (answer.nScore == -INFINITE_SCORE || answer.nScore == INFINITE_SCORE)
        answer.nScore = nLastScore;
    else
        nLastScore = answer.nScore;
    answer.bMove = 1;
    answer.move = rootLine.moves[0];
    answer.bPonderMove = ChoosePonderMove(rootLine, mainThread.savedLine, answer.ponderMove);
    CopyLine(answer.line, rootLine);
    answer.report = MakeReport(answer.nScore, BOUND_EXACT);
    answer.report.line = &answer.line;
    // Several lines are shown as their last complete iteration showed them;
    // the move's own line, the first, at the depth that found it.
    if (nSearchLines > 1) {
        answer.nReports = CopyLineReports(answer.reports, answer.lines);
        if (answer.nReports > 0 && SameMove(answer.lines[0].moves[0], answer.move)) {
            answer.report = answer.reports[0];
            answer.report.nLine = 0;
            answer.report.line = &answer.line;
        }
    } else {
        answer.reports[0] = answer.report;
        answer.nReports = 1;
    }
    return answer;
}

const SearchAnswer& Think(const Game& game, int allDepths) {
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
    SearchResult result = {0, count, END_COMMAND};
    if (!bLevelSearch || nEngineMode != ENGINE_PONDERING || WaitForPonderHit()) {
        result = Deepen(count, allDepths);
        const uint64_t hits = TotalTbHits();
        if (hits) WriteLog("tablebase hits: %" PRIu64 "\n", hits);
    }
    result.nScore = EndLevelSearch(result.nScore);
    if (waitHook) waitHook(result.nEnd);
    return MakeAnswer(result);
}
