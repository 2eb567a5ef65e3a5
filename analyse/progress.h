#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// Where a long run stands, on standard error: one line kept up to date at a
// terminal, a plain line now and then elsewhere.

struct Progress {
    int bQuiet;
    int bTerminal;
    int nEverySeconds;                 // between plain lines
    uint64_t nTotal;                   // games or records to do, as counted at the start
    uint64_t nDone;                    // of them, written (or found written)
    uint64_t nPositions;               // positions analysed in this run
    uint64_t nDoneAtStart;             // of them, found written when the run began
    const char* szUnit;                // "games" or "records"
    std::chrono::steady_clock::time_point start, last;
    int bShown;                        // a terminal line is on the screen
};

void StartProgress(Progress& progress, int bQuiet, int nEverySeconds, uint64_t nTotal, const char* szUnit);

// Shows the line when it is time to; bFinal shows it now.
void ShowProgress(Progress& progress, int bFinal);

// A message of its own line, the progress line kept below it.
void Tell(Progress& progress, const std::string& szMessage);
