/*
 * Reports on standard error how far a long run has come. StartProgress clears the shared Progress
 * and reads the clock, so it must come first; the caller then keeps the counts, ShowProgress turns
 * them into a line when one is due, and Tell puts messages between the redraws.
 */
#include "analyse/progress.h"

#include <cstdio>

#include "analyse/self.h"

void StartProgress(Progress& progress, int bQuiet, int nEverySeconds, uint64_t nTotal, const char* szUnit) {
    progress = Progress{};
    progress.bQuiet = bQuiet;
    progress.bTerminal = ErrorIsTerminal();
    progress.nEverySeconds = nEverySeconds;
    progress.nTotal = nTotal;
    progress.szUnit = szUnit;
    // last starts at now too, so the first line waits out a full interval.
    progress.start = progress.last = std::chrono::steady_clock::now();
}

static std::string Duration(double seconds) {
    char sz[40];
    // Rounded before the unit is chosen, so 59.7 gives 60 and prints as 1m00s, not 60s.
    const long s = (long)(seconds + 0.5);
    if (s >= 3600) std::snprintf(sz, sizeof sz, "%ldh%02ldm", s / 3600, s / 60 % 60);
    else if (s >= 60) std::snprintf(sz, sizeof sz, "%ldm%02lds", s / 60, s % 60);
    else std::snprintf(sz, sizeof sz, "%lds", s);
    return sz;
}

void ShowProgress(Progress& progress, int bFinal) {
    if (progress.bQuiet) return;
    const auto now = std::chrono::steady_clock::now();
    const double since = std::chrono::duration<double>(now - progress.last).count();
    if (!bFinal && since < (progress.bTerminal ? 0.5 : progress.nEverySeconds)) return;
    progress.last = now;
    const double elapsed = std::chrono::duration<double>(now - progress.start).count();
    const double rate = elapsed > 0 ? progress.nPositions / elapsed : 0;
    char sz[256];
    int n = std::snprintf(sz, sizeof sz, "%s %llu/%llu, positions %llu, %.1f positions/s", progress.szUnit,
                          (unsigned long long)progress.nDone, (unsigned long long)progress.nTotal,
                          (unsigned long long)progress.nPositions, rate);
    // the time left, from the games this run has done so far
    const uint64_t doneHere = progress.nDone - progress.nDoneAtStart;
    // Games found written at the start took no time here and are left out: 20 done in 60 seconds
    // with 80 to go gives 60 / 20 * 80 = 240, about 4m00s.
    if (!bFinal && doneHere > 0 && progress.nTotal > progress.nDone && elapsed > 0)
        n += std::snprintf(sz + n, sizeof sz - n, ", about %s left",
                           Duration(elapsed / doneHere * (progress.nTotal - progress.nDone)).c_str());
    else if (bFinal)
        n += std::snprintf(sz + n, sizeof sz - n, ", %s", Duration(elapsed).c_str());
    if (progress.bTerminal) {
        std::fprintf(stderr, "\r\033[K%s%s", sz, bFinal ? "\n" : "");
        progress.bShown = !bFinal;
    } else {
        std::fprintf(stderr, "%s\n", sz);
    }
    std::fflush(stderr);
}

void Tell(Progress& progress, const std::string& szMessage) {
    if (progress.bShown) std::fprintf(stderr, "\r\033[K");
    std::fprintf(stderr, "vardeno-analyse: %s\n", szMessage.c_str());
    // Cleared so that the next message erases nothing; ShowProgress sets it again.
    progress.bShown = 0;
    std::fflush(stderr);
}
