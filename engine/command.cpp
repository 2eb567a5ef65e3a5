#include "engine/command.h"

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/polyglot.h"
#include "core/log.h"
#include "core/platform.h"
#include "egtb/egtb.h"
#include "egtb/syzygy.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/genfens.h"
#include "engine/uci.h"
#include "engine/xboard.h"
#include "engine/xboard_settings.h"
#include "search/hash.h"
#include "search/search.h"

void HandleCommand() {
    // The first command chooses the protocol for the rest of the run; a
    // testing framework's genfens before it chooses none.
    if (bFirstCommand && strcmp(szCommand, "genfens") == 0) {
        WriteLog("Handling Command %s\n", szCommand);
        HandleGenfens();
        return;
    }
    if (bFirstCommand) {
        bFirstCommand = 0;
        if (strcmp(szCommand, "uci") == 0) bUci = 1;
    }
    if (bUci) {
        WriteLog("Handling UCI Command %s\n", szCommand);
        HandleUciCommand();
        return;
    }
    WriteLog("Handling Command %s\n", szCommand);
    HandleXboardCommand();
}

// The front end has closed our input, its way to let the engine go. A UCI
// search ends first as on stop, with its bestmove, and the loop finds the end
// of input again once it waits; anything else ends at once.
static void HandleEndOfInput() {
    if (bUci && nEngineMode != ENGINE_IDLE) {
        if (!SearchEnded()) nEngineCommand = COMMAND_STOP;
        engine.bRestartAnalysis = 0;
        return;
    }
    WriteLog("end of input\n");
    ShutDown();
}

void HandleNextLine(int wait) {
    const int read = ReadCommandLine(wait);
    if (read == 1)
        HandleCommand();
    else if (read < 0)
        HandleEndOfInput();
}

void HandleWaitingCommand() {
    if (InputAvailable()) HandleNextLine(0);
}

void ReportSearch(const SearchReport& report) {
    if (bUci)
        PrintUciInfo(report);
    else
        PrintThinkingLine(report, 0);
}

void ReportCurrentMove(const Move& move, int number) {
    if (bUci) PrintCurrentMove(move, number);
}

bool AppendText(char* szText, size_t size, const char* szMore) {
    const size_t used = strlen(szText), more = strlen(szMore);
    // All or nothing: with size 8, "abc" takes four more characters plus the final zero; five
    // leave the text unchanged.
    if (used + more >= size) return false;
    memcpy(szText + used, szMore, more + 1);
    return true;
}

void StopSearch(int command) {
    if (nEngineMode == ENGINE_PONDERING) TakeBackPonderMove();
    nEngineCommand = command;
    // Stopped for good: an analysis that was to start again does not.
    engine.bRestartAnalysis = 0;
}

int DeferToLoop(int command) {
    // With a request already pending, or no search running, the caller carries on at once.
    if (engine.bCommandPending || nEngineMode == ENGINE_IDLE) return 0;
    StopSearch(command);
    engine.bCommandPending = 1;
    return 1;
}

void EndWithoutHashTable() {
    printf("Unable to allocate hash table...exiting\n");
    EndProcess(0);
}

void ResizeHash(int megabytes) {
    // Read before resizing, so that the message can name the old size: 8388608 entries / 65536 is
    // 128 MB.
    const uint32_t previous = nHashEntries;
    const int resized = ResizeHashTable(megabytes);
    if (resized < 0) EndWithoutHashTable();
    // Zero means the old table was kept, which is reported below.
    if (resized) return;
    if (bUci) {
        printf("info string no memory for %d MB of hash, keeping %u MB\n", megabytes, previous / 65536);
    } else {
        printf("# no memory for %d MB of hash, keeping %u MB\n", megabytes, previous / 65536);
        WriteLog("< no memory for %d MB of hash, keeping %u MB\n", megabytes, previous / 65536);
    }
}

void RestartTablebases() {
    // The helpers probe the tablebases: they are restarted only between searches.
    assert(!HelpersRunning());
    CloseTablebases();
    InitTablebases();
}

void TellComment(const char* szText) { printf("# %s\n", szText); }

// In the front end's words: a UCI info string, else an xboard comment line.
static void TellFrontEnd(const char* szText) {
    if (bUci)
        printf("info string %s\n", szText);
    else
        TellComment(szText);
}

void RestartSyzygy() {
    // The helpers probe the tables: they are restarted only between searches.
    assert(!HelpersRunning());
    InitSyzygy(TellFrontEnd);
}

void RestartPolyglotBook() { OpenPolyglotBook(TellFrontEnd); }

void ShutDown() {
    // A ping held for a move that will not come is answered still.
    ReleasePongs();
    // quit may come inside a search: the helpers leave the tables first.
    StopHelpers();
    ReleaseHashTables();
    CloseLog();
    CloseTablebases();
    CloseSyzygy();
    EndProcess(0);
}
