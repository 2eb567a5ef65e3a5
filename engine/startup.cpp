#include "engine/startup.h"

#include <cinttypes>
#include <cstdio>

#include "board/attacks.h"
#include "book/book.h"
#include "book/polyglot.h"
#include "core/log.h"
#include "core/platform.h"
#include "egtb/egtb.h"
#include "egtb/syzygy.h"
#include "engine/command.h"
#include "engine/config.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/loop.h"
#include "engine/uci.h"
#include "search/bench.h"
#include "search/hash.h"
#include "search/level.h"
#include "search/search.h"

void StartUp() {
    // Every character reaches the front end at once. This must come before
    // anything is printed.
    setvbuf(stdout, nullptr, _IONBF, 0);
    IgnoreBrokenPipe();

    ResetSettings();
    ReadConfig();
    // The log can open only after ReadConfig, since bLog is one of the settings read there.
    if (bLog) OpenLog();
    WriteLog("log=%d, kibitz=%d, resign=%d, hashsize=%u, egtbcomp=%d, egtbfolder=%s\n",
             bLog, settings.bKibitz, settings.nResign, nHashEntries, nEgtbCompression, egtbFolder);
    if (syzygyPath[0])
        WriteLog("syzygypath=%s, syzygyprobedepth=%d, syzygy50moverule=%d, syzygyprobelimit=%d\n", syzygyPath,
                 nSyzygyProbeDepth, bSyzygy50MoveRule, nSyzygyProbeLimit);
    if (bLimitStrength) WriteLog("limitstrength=1, elo=%d\n", nLevelElo);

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
    waitHook = WaitAfterSearch;
}

void StartEngine() {
    if (!AllocateHashTables()) EndWithoutHashTable();
    InitAttackTables();
    InitBook();
    OpenPolyglotBook(TellComment);
    InitTablebases();
    InitSyzygy(TellComment);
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

static void TellBench(const char* szText) { printf("%s\n", szText); }

void PrintBench() {
    InitAttackTables();
    if (syzygyPath[0]) InitSyzygy(TellBench);
    uint32_t start = GetTickCount();
    uint64_t nodes = RunBench(nBenchDepth, PrintBenchLine);
    uint32_t elapsed = GetTickCount() - start;
    printf("Time: %u ms\n", elapsed);
    printf("Bench: %" PRIu64 "\n", nodes);
    // The last line is the one testing frameworks read: the count, then the
    // speed, over a millisecond at least so that a short bench has one too.
    // The two lines above it carry no "nodes" or "nps" of their own.
    printf("%" PRIu64 " nodes %" PRIu64 " nps\n", nodes, nodes * 1000 / (elapsed ? elapsed : 1));
}
