#include "engine/loop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "egtb/egtb.h"
#include "engine/command.h"
#include "engine/config.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "engine/platform.h"
#include "search/hash.h"
#include "search/root.h"
#include "search/search.h"

void StartUp() {
    // Every character reaches the front end at once. This must come before
    // anything is printed.
    setvbuf(stdout, nullptr, _IONBF, 0);

    bKibitz = 0;
    bLog = 0;
    ReadConfig();
    if (bLog) OpenLog();
    WriteLog("log=%d, kibitz=%d, resign=%d, hashsize=%u, egtbcomp=%d, egtbfolder=%s\n",
             bLog, bKibitz, nResign, nHashEntries, nEgtbCompression, egtbFolder);

    bPost = 1;
    bPonder = 0;
    nThinkTime = 1000;
    bXboard = 0;
    nPollMask = 8191;

    DiscardConsoleInput();
    PrintBanner();
}

// The first legal move in the order the search would try it: what the engine
// plays when it must move before any root move has been searched.
static Move FallbackMove() {
    Move list[MAX_MOVES];
    uint16_t count;
    GenerateMoves(gamePosition, list, count, 0);
    int best = 0;
    for (int i = 1; i < count; i++)
        if (list[i].nScore > list[best].nScore) best = i;
    return list[best];
}

// Plays the move on the game position and records it; 0 when the history is
// full and the move cannot be taken.
static int PlayMove(Move& move) {
    char szMove[16];
    MoveToText(szMove, move, 1);
    if (nGameMove >= GAME_HISTORY_SIZE) {
        WriteLog("< Game history full, move not played:%s\n", szMove + 5);
        printf("< Game history full, move not played:%s\n", szMove + 5);
        nEngineSide = NO_SIDE;
        return 0;
    }
    printf("\n%s\n", szMove);
    fflush(stdout);
    MakeMove(move, gamePosition);
    WriteLog("< %s, nFifty=%d\n", szMove, gamePosition.nFifty);
    RecordMove(move);
    return 1;
}

static void AnnounceResult(int score) {
    if (score == MATE_SCORE - 1) {
        const char* szResult = nEngineSide == WHITE ? "1-0 {Checkmate}\n" : "0-1 {Checkmate}\n";
        WriteLog("%s", szResult);
        printf("%s", szResult);
    } else {
        AnnounceDraw();
    }
    if (nResign < 500) return;
    if (score > -nResign) {
        nResignCount = 0;
        return;
    }
    if (++nResignCount >= 4) {
        const char* szResign = nEngineSide == WHITE ? "0-1 {Vardeno resigns}\n" : "1-0 {Vardeno resigns}\n";
        WriteLog("%s", szResign);
        printf("%s", szResign);
    }
}

// No legal move for the side the engine plays.
static void AnnounceNoMove() {
    printf(InCheck(gamePosition, nEngineSide) ? "I lost\n" : "1/2-1/2 {Stalemate}\n");
    fflush(stdout);
    nEngineSide = NO_SIDE;
}

// Iterative deepening until the clock, a command, a mate, the depth limit or
// a single legal move ends it; returns the last iteration's score.
static int Deepen(int rootMoves) {
    int score = 0;
    bool mateSeen = false;
    for (;;) {
        score = SearchRoot(nIterationDepth);
        if (nEngineCommand == COMMAND_STOP || nEngineCommand == COMMAND_ABORT) break;
        if (rootLine.nCount == 0 && savedLine.nCount == 0) break;  // no legal move
        if (rootMoves == 1 && nEngineMode == ENGINE_THINKING && (!bPonder || nIterationDepth >= 5)) break;
        // a mate is played once a second iteration confirms it
        if (nIterationDepth >= 5 && score >= MATE_SCORE - nIterationDepth && nEngineMode == ENGINE_THINKING) {
            if (mateSeen) break;
            mateSeen = true;
        } else {
            mateSeen = false;
        }
        if (bFixedDepth && nIterationDepth >= nMaxDepth) break;
        if (++nIterationDepth > MAX_PLY) break;
    }
    return score;
}

static void Think() {
    bBookMovePlayed = 0;
    nStartTime = (int)GetTickCount();
    nPonderTime = 0;
    nIterationDepth = 1;
    nLastIterationScore = nIterationScore = NO_SCORE;
    nNodes = 0;
    WriteLog("think start, setting to ENGINE_THINKING\n");
    nEngineMode = ENGINE_THINKING;
    nEngineCommand = COMMAND_NONE;
    Move list[MAX_MOVES];
    uint16_t rootMoves;
    GenerateMoves(gamePosition, list, rootMoves, 0);

    int score = Deepen(rootMoves);

    // after the search: play, or report that there is nothing to play
    if (rootLine.nCount == 0 && nEngineCommand != COMMAND_STOP) {
        if (savedLine.nCount == 0 && nEngineCommand != COMMAND_ABORT) AnnounceNoMove();
    } else if (nEngineMode == ENGINE_THINKING && nEngineCommand != COMMAND_ABORT) {
        if (rootLine.nCount == 0 && rootMoves > 0) {
            // Stopped before the first root move was searched: move at once.
            bestMove = FallbackMove();
            score = 0;
        } else if (score == -INFINITE_SCORE || score == INFINITE_SCORE) {
            score = nLastScore;
        } else {
            nLastScore = score;
        }
        if (rootLine.nCount > 0) PrintThinkingLine(score, gamePosition.nSideToMove, "", 1);
        if (rootMoves > 0 && PlayMove(bestMove)) AnnounceResult(score);
    }

    WriteLog("Before Pondering Prep -- nEngineMode == %d, nEngineCommand = %d\n", nEngineMode, nEngineCommand);
    // hold
    WriteLog("Engine holding...\n");
    PrintPrompt();
    nEngineMode = ENGINE_IDLE;
    nEngineCommand = COMMAND_NONE;
}

static void RunEngineLoop() {
    for (;;) {
        fflush(stdout);
        if (nEngineSide == gamePosition.nSideToMove) {
            Think();
            continue;
        }
        if (bCommandPending) {
            HandleCommand();
            continue;
        }
        WriteLog("waiting for input\n");
        if (ReadCommandLine(1) == 1) HandleCommand();
    }
}

void StartEngine() {
    if (!AllocateHashTables()) {
        printf("Unable to allocate hash table...exiting\n");
        exit(0);
    }
    InitAttackTables();
    InitTablebases();
    NewGame(gamePosition);
    nEngineSide = NO_SIDE;
    bCommandPending = 0;
    nEngineMode = ENGINE_IDLE;
    nEngineCommand = COMMAND_NONE;
    bFixedTime = 0;
    bFixedDepth = 0;
    // Input is taken only once everything is ready.
    SetupConsole();
    PrintPrompt();
    RunEngineLoop();
}

void NewGame(Position& pos) {
    ClearHashTables(1);
    ClearSearchTables();
    SetupStartPosition(pos);
    memset(gameHistory, 0, sizeof gameHistory);
    bBookMovePlayed = 1;
    nGameMove = 0;
    bComputerOpponent = 0;
    twWhite = 4030;
    twBlack = 4030;
    pieces = PopCount(pos.bbAll);
    if (bKibitz)
        printf("tellics kibitz Hello, this is Vardeno, a fledgling chess engine that plays around 2300 ELO. Thanks for playing!\n");
}

void RecordMove(Move& move) {
    move.sigAfter = gamePosition.sig;
    gameHistory[nGameMove++] = move;
}

// The game position stood after earlier moves of the game this many times.
// An empty entry ends the game as far as the scan goes.
static int CountRepetitions() {
    int count = 0;
    for (int i = (int)nGameMove - 2; i >= 0 && gameHistory[i].sigAfter != 0; i--)
        if (gameHistory[i].sigAfter == gamePosition.sig) count++;
    return count;
}

void AnnounceDraw() {
    const char* szResult = nullptr;
    if (CountRepetitions() >= 2)
        szResult = "1/2-1/2 {Draw by Repetition}\n";
    else if (gamePosition.nFifty >= 100)
        szResult = "1/2-1/2 {Draw by 50-move rule}\n";
    else if (InsufficientMaterial(gamePosition))
        szResult = "1/2-1/2 {Draw by Insufficient Material}\n";
    if (!szResult) return;
    WriteLog("%s", szResult);
    printf("%s", szResult);
}
