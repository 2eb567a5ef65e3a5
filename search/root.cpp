#include "search/root.h"

#include "core/platform.h"
#include "board/attacks.h"
#include "board/movegen.h"
#include "egtb/egtb.h"
#include "egtb/syzygy.h"
#include "search/principal.h"
#include "search/search.h"

const int ASPIRATION_WINDOW = 40;
const int ASPIRATION_WIDENING = 110;
const int FAIL_HIGH_TROUBLE = 300;   // a fail high below this still counts as a root in trouble

void NewSearch(SearchThread& t) {
    t.nLastIterationScore = NO_SCORE;
    t.savedLine.nCount = 0;
    ClearKillers(t);
}

int SearchRoot(SearchThread& t, int depth) {
    t.nIterationScore = NO_SCORE;
    t.nExtensions = 0;
    t.nPly = 0;
    t.bRootFailLow = 0;
    t.bRootFailHigh = 0;
    t.nSelDepth = 0;
    TakeRoot(t);
    if (t.nIndex == 0) SetMainDepth(depth);
    t.rootLine.nCount = 0;
    // The lines below the first keep the killers the first has found.
    const bool firstLine = t.nExcluded == 0;
    if (depth == 1 && firstLine) NewSearch(t);

    // A window needs a score to lie around: a helper's first iteration may
    // be deeper than 1 and has none yet.
    int score;
    if (depth == 1 || t.nLastIterationScore == NO_SCORE || (bEgtbFound && t.searchPosition.pieces <= 5)) {
        score = Search(t, depth, -INFINITE_SCORE, INFINITE_SCORE, t.rootLine, 0);
        if (AbortPending()) return 0;
    } else {
        int lo = t.nLastIterationScore - ASPIRATION_WINDOW;
        int hi = t.nLastIterationScore + ASPIRATION_WINDOW;
        for (int attempt = 1;; attempt++) {
            if (attempt >= 3) {
                lo = -INFINITE_SCORE;
                hi = INFINITE_SCORE;
            } else if (lo < -INFINITE_SCORE) {
                lo = -INFINITE_SCORE;
            } else if (hi > INFINITE_SCORE) {
                hi = INFINITE_SCORE;
            }
            score = Search(t, depth, lo, hi, t.rootLine, 0);
            if (AbortPending()) return 0;
            // nothing is wider than the full window
            if (LeaveIteration(t) || (lo < score && score < hi) || attempt >= 3) break;
            // The failed attempt's line is the best found so far: after a
            // fail high it starts with the move that failed high.
            CopyLine(t.savedLine, t.rootLine);
            t.rootLine.nCount = 0;
            if (score <= lo)
                lo -= ASPIRATION_WIDENING;
            else
                hi += ASPIRATION_WIDENING;
        }
    }

    // A helper has finished this depth, or a deeper one, first: its line is
    // this iteration's result, and the main thread goes on from its depth.
    int helperDepth, helperScore;
    if (t.nIndex == 0 && firstLine && !SearchEnded() && LeaveIteration(t) &&
        TakeHelperResult(t, helperDepth, helperScore)) {
        t.nIterationDepth = helperDepth;
        t.bRootFailLow = t.bRootFailHigh = 0;
        t.nIterationScore = score = helperScore;
        if (reportHook && nSearchLines == 1) reportHook(MakeReport(score, BOUND_EXACT));
    }

    if (t.rootLine.nCount == 0 || score == -INFINITE_SCORE || score == INFINITE_SCORE) {
        // Nothing finished in this iteration: fall back on the last result,
        // and on no line at all when there is none.
        CopyLine(t.rootLine, t.savedLine);
        return t.nLastIterationScore;
    }
    t.nLastIterationScore = score;
    CopyLine(t.savedLine, t.rootLine);
    return score;
}

void ReportRootMove(SearchThread& t, int v, int alpha, int beta) {
    t.bRootFailHigh = 0;
    int bound = BOUND_EXACT;
    if (v <= alpha) {
        bound = BOUND_UPPER;
        t.bRootFailLow = 1;
    } else if (v >= beta) {
        bound = BOUND_LOWER;
        if (v < FAIL_HIGH_TROUBLE) t.bRootFailHigh = 1;
    }
    // Several lines are reported together, once each has its move.
    if (t.nIndex == 0 && reportHook && nSearchLines == 1) reportHook(MakeReport(v, bound));
}

SearchReport MakeReport(int score, int bound) {
    SearchReport report;
    report.nDepth = mainThread.nIterationDepth;
    report.nSelDepth = mainThread.nSelDepth;
    report.nLine = 0;
    report.nScore = score;
    report.nBound = bound;
    report.nSide = searchRoot.position.nSideToMove;
    report.nNodes = TotalNodes();
    report.nTbHits = TotalTbHits();
    report.nElapsed = GetTickCount() - (uint32_t)limits.nStartTime;
    report.line = &mainThread.rootLine;
    report.nMaterial = Material(searchRoot.position);
    ShowTablebaseScore(report);
    return report;
}

void ShowTablebaseScore(SearchReport& report) {
    report.bTablebaseDraw = 0;
    // A mate the search has seen says more than the tables' outcome.
    int score;
    if (report.line->nCount == 0 || report.nScore >= MATE_BOUND || report.nScore <= -MATE_BOUND)
        return;
    if (!SyzygyRootScore(report.line->moves[0], score)) return;
    report.nScore = score;
    report.nBound = BOUND_EXACT;
    report.bTablebaseDraw = score == 0;
}

int Material(const Position& pos) {
    int material = 0;
    for (int colour = 0; colour < 2; colour++)
        material += PopCount(pos.bbPieces[PAWN][colour]) + 3 * PopCount(pos.bbPieces[KNIGHT][colour]) +
                    3 * PopCount(pos.bbPieces[BISHOP][colour]) + 5 * PopCount(pos.bbPieces[ROOK][colour]) +
                    9 * PopCount(pos.bbPieces[QUEEN][colour]);
    return material;
}

bool RootMoveAllowed(const Move& move) {
    if (rootMoves.nCount == 0) return true;
    for (int i = 0; i < rootMoves.nCount; i++)
        if (SameMove(rootMoves.moves[i], move)) return true;
    return false;
}

uint16_t KeepAllowedRootMoves(Move list[], uint16_t count) {
    uint16_t kept = 0;
    for (int i = 0; i < count; i++)
        if (RootMoveAllowed(list[i])) list[kept++] = list[i];
    return kept > 0 ? kept : count;
}

uint16_t AllowedRootMoves(const Position& pos, Move list[]) {
    uint16_t count;
    GenerateMoves(pos, list, count, 0);
    return KeepAllowedRootMoves(list, count);
}
