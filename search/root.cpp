#include "search/root.h"

#include <cassert>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "board/notation.h"
#include "egtb/egtb.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "core/platform.h"
#include "search/principal.h"
#include "search/search.h"

const int ASPIRATION_WINDOW = 40;
const int ASPIRATION_WIDENING = 110;
const int FAIL_HIGH_TROUBLE = 300;   // a fail high below this still counts as a root in trouble
const int MATE_IN_TEXT = 31743;      // scores from here on kibitz the moves to mate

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
    TakeRoot(t);
    if (t.nIndex == 0) SetMainDepth(depth);
    t.rootLine.nCount = 0;
    if (depth == 1) NewSearch(t);

    int score;
    if (depth == 1 || (bEgtbFound && t.searchPosition.pieces <= 5)) {
        score = Search(t, depth, -INFINITE_SCORE, INFINITE_SCORE, t.rootLine, 0);
        if (nEngineCommand == COMMAND_ABORT) return 0;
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
            if (nEngineCommand == COMMAND_ABORT) return 0;
            if (nEngineCommand == COMMAND_STOP || (lo < score && score < hi)) break;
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

    if (t.rootLine.nCount == 0 || score == -INFINITE_SCORE || score == INFINITE_SCORE) {
        // Nothing finished in this iteration: fall back on the last result,
        // and on no move at all when there is none.
        if (t.nIndex == 0) bestMove = t.savedLine.nCount > 0 ? t.savedLine.moves[0] : Move{};
        CopyLine(t.rootLine, t.savedLine);
        return t.nLastIterationScore;
    }
    if (t.nIndex == 0) bestMove = t.rootLine.moves[0];
    t.nLastIterationScore = score;
    CopyLine(t.savedLine, t.rootLine);
    return score;
}

void ReportRootMove(SearchThread& t, int v, int alpha, int beta) {
    t.bRootFailHigh = 0;
    const char* szMark = "";
    if (v <= alpha) {
        szMark = "?";
        t.bRootFailLow = 1;
    } else if (v >= beta) {
        szMark = "!";
        if (v < FAIL_HIGH_TROUBLE) t.bRootFailHigh = 1;
    }
    if (t.nIndex == 0) PrintThinkingLine(v, t.searchPosition.nSideToMove, szMark, 0);
}

// Appends to the thinking text what fits of it; returns false when it did not fit.
static bool Append(char* szText, const char* szMore) {
    size_t used = std::strlen(szText), more = std::strlen(szMore);
    if (used + more >= (size_t)THINKING_TEXT_SIZE) return false;
    std::memcpy(szText + used, szMore, more + 1);
    return true;
}

void FormatThinkingLine(char* szText, int score, const char* szMark, uint32_t elapsed) {
    const uint64_t nodes = TotalNodes();
    std::snprintf(szText, THINKING_TEXT_SIZE, "%2d %5d %6u %9" PRIu64 " ", mainThread.nIterationDepth, score,
                  elapsed / 10, nodes);

    char szMove[16];
    if (nEngineMode == ENGINE_PONDERING) {
        char szPonder[32];
        std::snprintf(szPonder, sizeof szPonder, "(%s) ", MoveToText(szMove, ponderMove, 0));
        Append(szText, szPonder);
    }

    // The moves that fit, keeping room for the speed and the line end; a
    // mating line ends with the mating move.
    char szSpeed[48] = "";
    if (elapsed != 0) std::snprintf(szSpeed, sizeof szSpeed, "(%" PRIu64 " KNPS)", nodes / elapsed);
    const size_t reserve = std::strlen(szSpeed) + 2;
    for (int i = 0; i < mainThread.rootLine.nCount && score + i < MATE_SCORE; i++) {
        MoveToText(szMove, mainThread.rootLine.moves[i], 0);
        if (std::strlen(szText) + std::strlen(szMove) + 1 + reserve >= (size_t)THINKING_TEXT_SIZE) break;
        Append(szText, szMove);
        if (i == 0) {
            // the mark takes what room is left
            size_t used = std::strlen(szText);
            std::snprintf(szText + used, THINKING_TEXT_SIZE - used - reserve, "%s", szMark);
        }
        Append(szText, " ");
    }
    Append(szText, szSpeed);
    Append(szText, "\n");
}

void FormatUciInfo(char* szText, int score, const char* szMark, uint32_t elapsed) {
    const uint64_t nodes = TotalNodes();
    std::snprintf(szText, THINKING_TEXT_SIZE, "info depth %d score ", mainThread.nIterationDepth);
    char szPart[64];
    if (score >= MATE_BOUND)
        std::snprintf(szPart, sizeof szPart, "mate %d", (MATE_SCORE - score + 1) / 2);
    else if (score <= -MATE_BOUND)
        std::snprintf(szPart, sizeof szPart, "mate -%d", (MATE_SCORE + score + 1) / 2);
    else
        std::snprintf(szPart, sizeof szPart, "cp %d", score);
    Append(szText, szPart);
    if (szMark[0] == '!') Append(szText, " lowerbound");
    if (szMark[0] == '?') Append(szText, " upperbound");
    std::snprintf(szPart, sizeof szPart, " nodes %" PRIu64 " nps %" PRIu64 " time %u pv", nodes,
                  elapsed ? nodes * 1000 / elapsed : 0, elapsed);
    Append(szText, szPart);
    // The moves that fit with the line end; a mating line ends with the mating move.
    for (int i = 0; i < mainThread.rootLine.nCount && score + i < MATE_SCORE; i++) {
        char szMove[16];
        UciMoveText(szMove + 1, mainThread.rootLine.moves[i]);
        szMove[0] = ' ';
        if (std::strlen(szText) + std::strlen(szMove) + 2 >= (size_t)THINKING_TEXT_SIZE) break;
        Append(szText, szMove);
    }
    Append(szText, "\n");
}

void PrintThinkingLine(int score, int side, const char* szMark, int kibitz) {
    char szText[THINKING_TEXT_SIZE];
    if (bUci) {
        // The side to move's view in every mode; no kibitzing.
        FormatUciInfo(szText, score, szMark, GetTickCount() - (uint32_t)nStartTime);
        printf("%s", szText);
        WriteLog("%s", szText);
        fflush(stdout);
        return;
    }
    if (nEngineMode == ENGINE_ANALYZING && side == BLACK) score = -score;
    FormatThinkingLine(szText, score, szMark, GetTickCount() - (uint32_t)nStartTime);

    if (bPost) printf("%s", szText);
    if (kibitz && (bKibitz || bComputerOpponent)) {
        printf("tellics kibitz %s\n", szText);
        if (score >= MATE_IN_TEXT) {
            int movesToMate = (MATE_SCORE - 1 - score) / 2;
            if (movesToMate > 0) printf("tellics kibitz Mate in %d", movesToMate);
        }
    }
    WriteLog("%s", szText);
    fflush(stdout);
}
