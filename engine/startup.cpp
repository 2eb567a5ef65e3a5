#include "engine/startup.h"

#include <cinttypes>
#include <cstdio>

#include "board/attacks.h"
#include "book/book.h"
#include "core/log.h"
#include "core/platform.h"
#include "egtb/egtb.h"
#include "engine/command.h"
#include "engine/config.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/loop.h"
#include "engine/uci.h"
#include "search/bench.h"
#include "search/hash.h"
#include "search/search.h"

void StartUp() {
    // Every character reaches the front end at once. This must come before
    // anything is printed.
    setvbuf(stdout, nullptr, _IONBF, 0);
    IgnoreBrokenPipe();

    ResetSettings();
    ReadConfig();
    if (bLog) OpenLog();
    WriteLog("log=%d, kibitz=%d, resign=%d, hashsize=%u, egtbcomp=%d, egtbfolder=%s\n",
             bLog, settings.bKibitz, settings.nResign, nHashEntries, nEgtbCompression, egtbFolder);

    SetStartSettings();
    DiscardConsoleInput();
    PrintBanner();
}

void SetStartSettings() {
    ResetControl();
    ResetLimits();
    bXboard = 0;
    bUci = 0;
    bFirstCommand = 1;
    SetUciDefaults();
}

void StartIdle() {
    NewGame();
    nEngineMode = ENGINE_IDLE;
    nEngineCommand = COMMAND_NONE;
    inputHook = HandleWaitingCommand;
    reportHook = ReportSearch;
    rootMoveHook = ReportCurrentMove;
}

void StartEngine() {
    if (!AllocateHashTables()) EndWithoutHashTable();
    InitAttackTables();
    InitBook();
    InitTablebases();
    StartIdle();
    // Input is taken only once everything is ready.
    SetupConsole();
    PrintPrompt();
    RunEngineLoop();
}

int nBenchDepth = BENCH_DEPTH;

static void PrintBenchLine(int index, const char* szFen, int score, uint64_t nodes) {
    printf("%2d %-72s score %6d nodes %10" PRIu64 "\n", index, szFen, score, nodes);
}

void PrintBench() {
    InitAttackTables();
    uint32_t start = GetTickCount();
    uint64_t nodes = RunBench(nBenchDepth, PrintBenchLine);
    uint32_t elapsed = GetTickCount() - start;
    printf("Time: %u ms, %" PRIu64 " nodes per second\n", elapsed, elapsed ? nodes * 1000 / elapsed : 0);
    printf("Bench: %" PRIu64 "\n", nodes);
}
