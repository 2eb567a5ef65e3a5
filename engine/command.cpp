#include "engine/command.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "board/perft.h"
#include "egtb/egtb.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "engine/loop.h"
#include "engine/platform.h"
#include "eval/eval.h"
#include "search/clock.h"
#include "search/hash.h"
#include "search/search.h"

// Deeper counts would run for ages; the bound keeps perft's frames off the end of the stack.
const int MAX_PERFT_DEPTH = 64;

static void PrintNotHandled() {
    const char* szMode = nEngineMode == ENGINE_ANALYZING ? "analyzing" : "thinking";
    WriteLog("%s command not handled while engine is %s\n", szCommand, szMode);
    printf("%s command not handled while engine is %s\n", szCommand, szMode);
}

// A command that would change the game under a running search stops the
// search with the given request and asks the loop for the same line again.
// Returns 1 when the command has to wait for that.
static int DeferToLoop(int command) {
    if (bCommandPending || nEngineMode == ENGINE_IDLE) return 0;
    nEngineCommand = command;
    bCommandPending = 1;
    return 1;
}

// Ends the process: statistics into the log, tables freed, log closed.
static void ShutDown() {
    ReleaseHashTables();
    CloseLog();
    CloseTablebases();
    exit(0);
}

static void HandleProtover() {
    char szWord[256];
    int version = 0;
    sscanf(szLine, "%255s %d", szWord, &version);
    if (version == 2) {
        printf("feature done=0\n");
        printf("feature setboard=1 playother=1 draw=1\n");
        printf("feature sigint=0 sigterm=0 reuse=0 analyze=1\n");
        printf("feature variants=normal\n");
        printf("feature myname=\"%s\"\n", VERSION_NAME);
        printf("feature done=1\n");
        fflush(stdout);
    }
    WriteLog("< Finished protover\n");
    PrintPrompt();
}

static void HandleXboard() { bXboard = 1; }

static void HandleNew() {
    if (DeferToLoop(COMMAND_ABORT)) return;
    NewGame(gamePosition);
    nFischerInc = 0;
    nEngineSide = BLACK;
    if (nEngineMode != ENGINE_ANALYZING) PrintPrompt();
    WriteLog("< Finished new\n");
    bCommandPending = 0;
}

// setboard and loadfen.
static void HandleSetboard() {
    if (DeferToLoop(COMMAND_ABORT)) return;
    bCommandPending = 0;
    if (strlen(szLine) <= 10) {
        printf("Invalid command: %s\n", szCommand);
        PrintPrompt();
        return;
    }

    // The FEN is what follows the command word and one blank, up to the line end.
    char szFen[256];
    const char* p = strstr(szLine, szCommand) + strlen(szCommand);
    if (*p == ' ' || *p == '\t') p++;
    snprintf(szFen, sizeof szFen, "%s", p);
    szFen[strcspn(szFen, "\r\n")] = 0;

    // Twice, so that a kibitzing engine greets twice.
    NewGame(gamePosition);
    NewGame(gamePosition);
    if (ReadFen(szFen, gamePosition) == -1) {
        printf("Error parsing FEN %s\nstarting new game\n", szFen);
        NewGame(gamePosition);
        PrintPrompt();
        return;
    }
    CompletePosition(gamePosition);
    startSig = gamePosition.sig;
    nEngineSide = NO_SIDE;
    if (nEngineMode != ENGINE_ANALYZING) PrintPrompt();
    WriteLog("< Finished setboard\n");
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
    uint64_t leaves = Perft(depth, gamePosition, divide);
    long elapsed = (long)(GetTickCount() - start);
    printf("perft %d = %" PRIu64 " in time %ld\n", depth, leaves, elapsed);
    PrintPrompt();
}

static void HandlePerft() { CountLeaves(0); }

static void HandleDivide() { CountLeaves(1); }

// The static score of the game position with its trace, or the tablebases'
// answer with five men or fewer. Their markers for no answer (-1, 1) are no
// scores, so the evaluation stands in for them.
static void HandleEval() {
    if (nEngineMode != ENGINE_IDLE) {
        PrintNotHandled();
        PrintPrompt();
        return;
    }
    bEvalTrace = 1;
    int score = -1;
    if (PopCount(gamePosition.bbAll) <= 5) score = ProbeTablebases(gamePosition, 0);
    if (score == -1 || score == 1) score = Evaluate(gamePosition, -32768, 32768);
    printf("score = %d\n", score);
    if (gamePosition.nSideToMove == BLACK) score = -score;
    char szFen[96];
    printf("static evaluation of %s = %d, sig = %016" PRIX64 "\n", WriteFen(gamePosition, szFen), score,
           ComputeSig(gamePosition));
    PrintPrompt();
    WriteLog("< Finished eval\n");
    bEvalTrace = 0;
}

static void HandleQuit() { ShutDown(); }

static void HandleExit() {
    if (nEngineMode != ENGINE_ANALYZING) ShutDown();
    nEngineMode = ENGINE_IDLE;
    nEngineCommand = COMMAND_ABORT;
    nEngineSide = NO_SIDE;
}

// The engine takes the side to move and starts thinking in the loop.
static void HandleGo() {
    if (nEngineMode != ENGINE_IDLE) {
        PrintNotHandled();
        PrintPrompt();
        return;
    }
    nEngineSide = gamePosition.nSideToMove;
    WriteLog("< Finished go\n");
}

// Fixed seconds per move.
static void HandleSt() {
    sscanf(szLine, "st %d", &nThinkTime);
    bFixedTime = 1;
    bFixedDepth = 0;
    nPollMask = 12287;
    WriteLog("< Finished st\n");
    PrintPrompt();
}

// Fixed depth per move.
static void HandleSd() {
    sscanf(szLine, "sd %d", &nMaxDepth);
    bFixedDepth = 1;
    bFixedTime = 0;
    nPollMask = 12287;
    WriteLog("< Finished sd\n");
    PrintPrompt();
}

// Moves per control and increment; the base time comes with the time command.
static void HandleLevel() {
    char szWord[256], szBase[256];
    int moves = 0, increment = 0;
    sscanf(szLine, "%255s %d %255s %d", szWord, &moves, szBase, &increment);
    // A negative count would wrap to a huge unsigned number and plan the whole
    // clock for one move.
    nLevelMoves = moves > 0 ? (uint32_t)moves : 0;
    nFischerInc = increment > 0 ? (uint32_t)increment * 900 : 0;
    bFixedTime = 0;
    bFixedDepth = 0;
    if (nEngineMode != ENGINE_THINKING) PrintPrompt();
    WriteLog("< Finished level, nFischerInc = %d, nLevelMoves = %d\n", (int)nFischerInc, (int)nLevelMoves);
}

// Our clock in centiseconds.
static void HandleTime() {
    int centiseconds = 0;
    sscanf(szLine, "time %d", &centiseconds);
    if (centiseconds <= 0) {
        WriteLog("Clock is negative = %d!\n", centiseconds);
        centiseconds = 0;
    }
    SetClock(centiseconds);
    PrintPrompt();
    WriteLog("< Finished time -- nThinkTime = %d, nGameMove = %d\n", nThinkTime, (int)nGameMove);
}

// Any word that is no command: a move of the side to move in the game.
static void HandleMove() {
    WriteLog("In move handling with %s\n", szCommand);
    if (nEngineMode == ENGINE_THINKING) {
        PrintNotHandled();
        return;
    }
    if (nEngineMode == ENGINE_ANALYZING && !bCommandPending) {
        // The analysis unwinds first; the move is then taken and the analysis starts afresh.
        nEngineSide = NO_SIDE;
        nEngineCommand = COMMAND_STOP;
        bCommandPending = 1;
        return;
    }
    bCommandPending = 0;
    WriteLog("We just got a move -- nSideToMove = %d, nEngineMode == %d, nEngineCommand = %d\n",
             gamePosition.nSideToMove, nEngineMode, nEngineCommand);

    Move move;
    if (!MatchInputMove(gamePosition, szCommand, move)) {
        WriteLog("< Illegal move/command:%s\n", szCommand);
        printf("< Illegal move/command:%s\n", szCommand);
        if (nEngineMode != ENGINE_PONDERING && nEngineMode != ENGINE_ANALYZING) PrintPrompt();
        return;
    }
    if (nGameMove >= GAME_HISTORY_SIZE) {
        WriteLog("< Game history full, move not taken:%s\n", szCommand);
        printf("< Game history full, move not taken:%s\n", szCommand);
        if (nEngineMode != ENGINE_PONDERING && nEngineMode != ENGINE_ANALYZING) PrintPrompt();
        return;
    }
    MakeMove(move, gamePosition);
    char szMove[16];
    WriteLog("< move accepted: %s, nFifty=%d\n", MoveToText(szMove, move, 0), gamePosition.nFifty);
    WriteLog("pieces = %d, twWhite = %d, twBlack = %d\n", pieces, twWhite, twBlack);
    RecordMove(move);
    AnnounceDraw();
    if (nEngineMode != ENGINE_ANALYZING) PrintPrompt();
}

struct CommandEntry {
    const char* szWord;
    void (*Handle)();
};

// Tried in this order; the first word that equals szCommand wins.
static const CommandEntry commands[] = {
    {"protover", HandleProtover},
    {"xboard", HandleXboard},
    {"new", HandleNew},
    {"setboard", HandleSetboard},
    {"loadfen", HandleSetboard},
    {"perft", HandlePerft},
    {"divide", HandleDivide},
    {"eval", HandleEval},
    {"quit", HandleQuit},
    {"exit", HandleExit},
    {"go", HandleGo},
    {"st", HandleSt},
    {"sd", HandleSd},
    {"level", HandleLevel},
    {"time", HandleTime},
};

void HandleCommand() {
    WriteLog("Handling Command %s\n", szCommand);
    for (const CommandEntry& entry : commands)
        if (strcmp(szCommand, entry.szWord) == 0) {
            entry.Handle();
            return;
        }
    HandleMove();
}
