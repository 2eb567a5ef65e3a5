#include "engine/xboard_settings.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "board/attacks.h"
#include "board/castling.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board/notation.h"
#include "board/perft.h"
#include "core/log.h"
#include "core/platform.h"
#include "egtb/egtb.h"
#include "engine/command.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "engine/xboard.h"
#include "engine/xboard_analysis.h"
#include "eval/eval.h"
#include "search/clock.h"
#include "search/search.h"

void HandleProtover() {
    char szWord[256];
    int version = 0;
    sscanf(szLine, "%255s %d", szWord, &version);
    if (version == 2) {
        printf("feature done=0\n");
        printf("feature setboard=1 playother=1 draw=1 ping=1\n");
        printf("feature sigint=0 sigterm=0 reuse=0 analyze=1\n");
        printf("feature variants=\"normal,fischerandom\"\n");
        printf("feature myname=\"%s\"\n", VERSION_NAME);
        printf("feature exclude=1\n");
        printf("feature egt=\"syzygy,gaviota\"\n");
        PrintOptionFeatures();
        if (settings.bSmpFeatures) printf("feature smp=1 memory=1\n");
        printf("feature done=1\n");
        fflush(stdout);
    }
    WriteLog("< Finished protover\n");
    PrintPrompt();
}

void HandleXboard() { bXboard = 1; }

// The mode keeps the clock out of an analysis (CheckClock); its poll mask
// is the analysis's own. The one in force before, or set during the
// analysis, comes back when it ends. The times stay as the commands set
// them, for the search after.
const int ANALYSIS_POLL_MASK = 32767;
static int nPollMaskAfterAnalysis;

void StartAnalysisClock() {
    nPollMaskAfterAnalysis = limits.nPollMask;
    limits.nPollMask = ANALYSIS_POLL_MASK;
}

void EndAnalysisClock() { limits.nPollMask = nPollMaskAfterAnalysis; }

static void KeepClockForAfterAnalysis() {
    if (nEngineMode != ENGINE_ANALYZING) return;
    if (limits.nPollMask != ANALYSIS_POLL_MASK) nPollMaskAfterAnalysis = limits.nPollMask;
    limits.nPollMask = ANALYSIS_POLL_MASK;
}

const int FIXED_LIMIT_POLL_MASK = 12287;

// st and sd: a fixed time or a fixed depth per move, each switching the other off.
static void SetFixedLimit(int bTime) {
    limits.bFixedTime = bTime;
    limits.bFixedDepth = !bTime;
    limits.nPollMask = FIXED_LIMIT_POLL_MASK;
    KeepClockForAfterAnalysis();
    WriteLog(bTime ? "< Finished st\n" : "< Finished sd\n");
    PrintPrompt();
}

// Fixed seconds per move, kept in ms. Without a number the last st's time stands.
void HandleSt() {
    int seconds;
    if (sscanf(szLine, "st %d", &seconds) == 1) limits.nFixedTime = (int64_t)seconds * 1000;
    SetFixedLimit(1);
}

// Fixed depth per move.
void HandleSd() {
    sscanf(szLine, "sd %d", &limits.nMaxDepth);
    SetFixedLimit(0);
}

// The increment in whole ms, at most what the setting holds.
static uint32_t IncrementMs(double seconds) {
    const double ms = seconds * 1000;
    if (!(ms > 0)) return 0;
    if (ms >= UINT32_MAX) return UINT32_MAX;
    return (uint32_t)(ms + 0.5);
}

// Moves per control and increment; the base time comes with the time command.
// The increment is in seconds and may have a fraction: "level 0 0:10 0.1".
void HandleLevel() {
    char szWord[256], szBase[256], szIncrement[256] = "0";
    int moves = 0;
    sscanf(szLine, "%255s %d %255s %255s", szWord, &moves, szBase, szIncrement);
    // A negative count would wrap to a huge unsigned number and plan the whole
    // clock for one move.
    limits.nLevelMoves = moves > 0 ? (uint32_t)moves : 0;
    limits.nFischerInc = IncrementMs(strtod(szIncrement, nullptr));
    limits.bFixedTime = 0;
    limits.bFixedDepth = 0;
    if (nEngineMode != ENGINE_THINKING) PrintPrompt();
    WriteLog("< Finished level, nFischerInc = %d, nLevelMoves = %d\n", (int)PlannedIncrement(limits.nFischerInc),
             (int)limits.nLevelMoves);
}

// Our clock in centiseconds.
void HandleTime() {
    int centiseconds = 0;
    sscanf(szLine, "time %d", &centiseconds);
    if (centiseconds <= 0) {
        WriteLog("Clock is negative = %d!\n", centiseconds);
        centiseconds = 0;
    }
    SetClock(centiseconds, game.nGameMove);
    KeepClockForAfterAnalysis();
    PrintPrompt();
    // The target in force: under st its seconds.
    const int thinkTime = limits.bFixedTime ? (int)(limits.nFixedTime / 1000) : limits.nThinkTime;
    WriteLog("< Finished time -- nThinkTime = %d, nGameMove = %d\n", thinkTime, (int)game.nGameMove);
}

static void SetPost(int post, const char* szDone) {
    if (RefusedInAnalysis()) return;
    engine.bPost = post;
    if (nEngineMode != ENGINE_THINKING && nEngineMode != ENGINE_PONDERING) PrintPrompt();
    WriteLog("%s", szDone);
}

void HandlePost() { SetPost(1, "< Finished post\n"); }

void HandleNopost() { SetPost(0, "< Finished nopost\n"); }

void HandleHard() {
    limits.bPonder = 1;
    PrintPrompt();
    WriteLog("< Finished hard\n");
}

void HandleEasy() {
    limits.bPonder = 0;
    PrintPrompt();
    WriteLog("< Finished easy\n");
}

void HandleComputer() {
    engine.bComputerOpponent = 1;
    PrintPrompt();
    WriteLog("< Finished computer\n");
}

void HandleHint() {
    if (RefusedInAnalysis()) return;
    WriteLog("< hint not supported\n");
    PrintPrompt();
}

// A draw offer is declined by saying nothing.
void HandleDraw() {
    WriteLog("< draw offer declined\n");
    if (nEngineMode != ENGINE_THINKING) PrintPrompt();
}

void HandleUpdate() {
    if (nEngineMode == ENGINE_ANALYZING) printf("update command not implemented\n");
    WriteLog("< Finished .\n");
}

// pong comes once every command before ping has been handled: at once,
// except while the engine thinks on its own move, whose move comes first.
// Every pong comes in the order of its ping.
void HandlePing() {
    char szNumber[16] = "";
    sscanf(szLine, "%*s %15s", szNumber);
    if (nEngineMode != ENGINE_THINKING) {
        ReleasePongs();
        printf("pong %s\n", szNumber);
        WriteLog("< pong %s\n", szNumber);
        return;
    }
    // Past the last slot only the latest number is kept: a front end waits for that one.
    const int slot = engine.nHeldPongs < MAX_HELD_PONGS ? engine.nHeldPongs++ : MAX_HELD_PONGS - 1;
    snprintf(engine.heldPongs[slot], sizeof engine.heldPongs[slot], "%s", szNumber);
}

void ReleasePongs() {
    for (int i = 0; i < engine.nHeldPongs; i++) {
        printf("pong %s\n", engine.heldPongs[i]);
        WriteLog("< pong %s\n", engine.heldPongs[i]);
    }
    engine.nHeldPongs = 0;
}

// Words of the protocol that the engine has no use for: taken in silence
// (and logged), never answered as unknown commands.
void HandleNotSupported() {
    WriteLog("< %s not supported\n", szCommand);
    if (nEngineMode != ENGINE_THINKING) PrintPrompt();
}

// Deeper counts would run for ages; the bound keeps perft's frames off the end of the stack.
const int MAX_PERFT_DEPTH = 64;

static void PrintDivideLine(const Move& move, uint64_t leaves) {
    // Chess960's castling as the protocol writes it: the king's squares alone
    // would not say which castling it is.
    if (bChess960 && (move.nFlags & (MF_CASTLE_K | MF_CASTLE_Q))) {
        char szText[16];
        printf("    %s = %" PRIu64 " nodes\n", MoveToText(szText, move, 0), leaves);
        return;
    }
    char szFrom[3], szTo[3];
    SquareName(move.from, szFrom);
    SquareName(move.to, szTo);
    printf("    %s to %s = %" PRIu64 " nodes\n", szFrom, szTo, leaves);
}

// perft and divide: the leaves under the game position, with one line per
// root move when dividing.
static void CountLeaves(int divide) {
    if (nEngineMode != ENGINE_IDLE) {
        PrintNotHandled();
        PrintPrompt();
        return;
    }
    char szWord[256];
    int depth = 0;
    if (sscanf(szLine, "%255s %d", szWord, &depth) != 2 || depth < 1 || depth > MAX_PERFT_DEPTH) {
        printf("Usage: %s <depth>, depth 1 to %d\n", szCommand, MAX_PERFT_DEPTH);
        PrintPrompt();
        return;
    }
    uint32_t start = GetTickCount();
    uint64_t leaves = Perft(depth, game.position, divide ? PrintDivideLine : nullptr);
    long elapsed = (long)(GetTickCount() - start);
    printf("perft %d = %" PRIu64 " in time %ld\n", depth, leaves, elapsed);
    PrintPrompt();
}

void HandlePerft() { CountLeaves(0); }

void HandleDivide() { CountLeaves(1); }

// The static score of the game position with its trace, or the tablebases'
// answer with five men or fewer. Their markers for no answer (-1, 1) are no
// scores, so the evaluation stands in for them.
static void PrintEvalStage(int score, const char* szStage) { printf("Eval = %d %s\n", score, szStage); }

void HandleEval() {
    if (nEngineMode != ENGINE_IDLE) {
        PrintNotHandled();
        PrintPrompt();
        return;
    }
    evalTraceHook = PrintEvalStage;
    bEvalTrace = 1;
    int score = -1;
    if (PopCount(game.position.bbAll) <= 5) score = ProbeTablebases(game.position, 0);
    if (score == -1 || score == 1) score = Evaluate(game.position, -32768, 32768);
    printf("score = %d\n", score);
    if (game.position.nSideToMove == BLACK) score = -score;
    char szFen[96];
    printf("static evaluation of %s = %d, sig = %016" PRIX64 "\n", WriteFen(game.position, szFen), score,
           ComputeSig(game.position));
    PrintPrompt();
    WriteLog("< Finished eval\n");
    bEvalTrace = 0;
}
