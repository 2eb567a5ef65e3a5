#include "engine/loop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/fen.h"
#include "egtb/egtb.h"
#include "engine/command.h"
#include "engine/config.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "engine/platform.h"
#include "search/hash.h"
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

// Until the search exists the loop only waits for lines and hands them over.
static void RunEngineLoop() {
    for (;;) {
        fflush(stdout);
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
