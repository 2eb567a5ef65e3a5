#include "search/clock.h"

#include <cstdint>

#include "engine/engine.h"
#include "core/platform.h"
#include "search/search.h"

int nThinkTime = 1000;
uint32_t nLevelMoves;
uint32_t nFischerInc;
int nRemainingClock;
int bFixedTime;
int nPollMask = 8191;
int nMoveTime;
uint64_t nNodeLimit;

const int CLOCK_RESERVE = 2000;       // ms never planned for
const int SHORT_CLOCK = 120000;       // up to two minutes left, plan for more moves

// Poll often when the target is short: by whole seconds of the target.
static int PollMaskForSeconds(uint32_t seconds) {
    if (seconds >= 60) return 32767;
    if (seconds >= 30) return 20479;
    if (seconds >= 10) return 12287;
    if (seconds >= 5) return 8191;
    if (seconds >= 2) return 4095;
    if (seconds >= 1) return 2047;
    return 511;
}

// Clock values come from the front end and may be anything: they are worked
// out in 64 bits and kept within what the int settings hold.
static int ClampToInt(int64_t value) { return value > INT32_MAX ? INT32_MAX : (int)value; }

void SetClock(int centiseconds) {
    int64_t clock = centiseconds <= 0 ? 0 : (int64_t)centiseconds * 10;
    nRemainingClock = ClampToInt(clock - CLOCK_RESERVE > 0 ? clock - CLOCK_RESERVE : 0);
    if (bFixedTime) return;

    int divisor = nRemainingClock <= SHORT_CLOCK ? 60 : 40;
    if (nFischerInc != 0) {
        nThinkTime = ClampToInt(nRemainingClock / divisor + (int64_t)nFischerInc);
    } else if (nLevelMoves != 0) {
        uint32_t played = ((nGameMove + 1) / 2) % nLevelMoves;
        nThinkTime = (int)((uint32_t)nRemainingClock / (nLevelMoves - played));
    } else {
        nThinkTime = nRemainingClock / divisor;
    }
    nPollMask = PollMaskForSeconds((uint32_t)nThinkTime / 1000);
}

// How long the search may run on past the target when the root score has
// dropped by drop to score; 0 when it must stop now.
static uint64_t ExtraLimit(int drop, int score, uint64_t target) {
    if (drop <= 10) return 0;
    if (drop <= 50 && score >= 150) return 0;
    if (drop <= 25) return score <= 50 ? target * 3 / 2 : 0;
    if (drop <= 50) return score <= 100 ? target * 2 : target * 3 / 2;
    if (drop <= 100) return score <= 100 ? target * 4 : target * 2;
    return score <= 100 ? (uint64_t)nRemainingClock / 2 : target * 4;
}

int CheckClock() { return CheckClockAt(GetTickCount()); }

int CheckClockAt(uint32_t now) {
    if (nEngineMode == ENGINE_PONDERING || nEngineMode == ENGINE_ANALYZING) return 1;
    if (nNodeLimit != 0 && TotalNodes() >= nNodeLimit) return 0;
    if (nMoveTime > 0) return now - (uint32_t)nStartTime - (uint32_t)nPonderTime < (uint32_t)nMoveTime;
    if (bFixedTime) {
        // st's seconds; none or fewer mean a move at once.
        uint64_t limit = nThinkTime > 0 ? (uint64_t)nThinkTime * 1000 : 0;
        return now - (uint32_t)nStartTime < limit;
    }
    if (bFixedDepth) return 1;

    uint64_t elapsed = now - (uint32_t)nStartTime - (uint32_t)nPonderTime;
    if (elapsed > ((uint64_t)nRemainingClock + nFischerInc) / 2) return 0;
    // the main thread's root: the one that plays
    const SearchThread& t = mainThread;
    if (t.bRootFailHigh || t.bRootFailLow) return 1;
    if (elapsed < (uint64_t)nThinkTime) return 1;

    // The target is reached: go on only while the root is in trouble.
    int current = t.nIterationScore, previous = t.nLastIterationScore;
    if (current == NO_SCORE) return t.savedLine.nCount == 0;
    if (current >= previous || current > 200) return 0;
    uint64_t limit = ExtraLimit(previous - current, current, (uint64_t)nThinkTime);
    return limit != 0 && elapsed <= limit;
}
