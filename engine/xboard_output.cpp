#include "engine/xboard.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "board/notation.h"
#include "core/log.h"
#include "engine/command.h"
#include "engine/engine.h"

const int MATE_IN_TEXT = 31743;      // scores from here on kibitz the moves to mate

// Appends to the thinking text what fits of it.
static void Append(char* szText, const char* szMore) { AppendText(szText, REPORT_TEXT_SIZE, szMore); }

const int PROTOCOL_MATE = 100000;     // a mate in n moves written as 100000 + n

// The score as the line writes it: centipawns, or a mate in the protocol's form when asked for.
static int WrittenScore(int score) {
    if (!settings.bProtocolMates) return score;
    if (score >= MATE_BOUND) return PROTOCOL_MATE + MateInMoves(score);
    if (score <= -MATE_BOUND) return -PROTOCOL_MATE + MateInMoves(score);
    return score;
}

void FormatThinkingLine(char* szText, const SearchReport& report, int score) {
    snprintf(szText, REPORT_TEXT_SIZE, "%2d %5d %6u %9" PRIu64 " ", report.nDepth, WrittenScore(score),
             report.nElapsed / 10, report.nNodes);

    char szMove[16];
    if (nEngineMode == ENGINE_PONDERING) {
        char szPonder[32];
        snprintf(szPonder, sizeof szPonder, "(%s) ", MoveToText(szMove, engine.ponderMove, 0));
        Append(szText, szPonder);
    }

    // The moves that fit, keeping room for the speed and the line end; a
    // mating line ends with the mating move.
    const char* szMark = report.nBound == BOUND_LOWER ? "!" : report.nBound == BOUND_UPPER ? "?" : "";
    char szSpeed[48] = "";
    if (report.nElapsed != 0)
        snprintf(szSpeed, sizeof szSpeed, "(%" PRIu64 " KNPS)", report.nNodes / report.nElapsed);
    const size_t reserve = strlen(szSpeed) + 2;
    const PvLine& line = *report.line;
    for (int i = 0; i < line.nCount && score + i < MATE_SCORE; i++) {
        MoveToText(szMove, line.moves[i], 0);
        if (strlen(szText) + strlen(szMove) + 1 + reserve >= (size_t)REPORT_TEXT_SIZE) break;
        Append(szText, szMove);
        if (i == 0) {
            // the mark takes what room is left
            size_t used = strlen(szText);
            snprintf(szText + used, REPORT_TEXT_SIZE - used - reserve, "%s", szMark);
        }
        Append(szText, " ");
    }
    Append(szText, szSpeed);
    Append(szText, "\n");
}

void PrintThinkingLine(const SearchReport& report, int kibitz) {
    // Analysis shows White's point of view, unless the GUI asks for the side to move's.
    const bool whiteView = nEngineMode == ENGINE_ANALYZING && !settings.bMoverScores;
    const int score = whiteView && report.nSide == BLACK ? -report.nScore : report.nScore;
    char szText[REPORT_TEXT_SIZE];
    FormatThinkingLine(szText, report, score);

    if (engine.bPost) printf("%s", szText);
    if (kibitz && (settings.bKibitz || engine.bComputerOpponent)) {
        printf("tellics kibitz %s\n", szText);
        if (score >= MATE_IN_TEXT) {
            int movesToMate = (MATE_SCORE - 1 - score) / 2;
            if (movesToMate > 0) printf("tellics kibitz Mate in %d", movesToMate);
        }
    }
    WriteLog("%s", szText);
    fflush(stdout);
}
