#include "search/clock.h"

#include <cstdint>

#include "core/log.h"
#include "core/platform.h"
#include "search/level.h"
#include "search/search.h"

// A second per move until a front end sends a clock (st without a number
// keeps a second too), the poll every 8192 nodes, no other limit, no
// pondering.
static const SearchLimits START_LIMITS = {DEFAULT_THINK_TIME, 0, 0, NO_CLOCK, 0, DEFAULT_THINK_TIME, 0, 0, 8191, 0, 0, 0, 0, 0, 0, 0};

SearchLimits limits = START_LIMITS;

void ResetLimits() { limits = START_LIMITS; }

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

uint32_t PlannedIncrement(uint32_t increment) {
    // Worked out from the seconds, whose product with 900 rounds as it
    // falls in binary: 565 ms plan 508, where 508.5 would round to 509.
    const double planned = increment / 1000.0 * 900;
    if (!(planned > 0)) return 0;
    if (planned >= INT32_MAX) return INT32_MAX;
    return (uint32_t)(planned + 0.5);
}

void SetClock(int centiseconds, uint32_t gameMove) {
    int64_t clock = centiseconds <= 0 ? 0 : (int64_t)centiseconds * 10;
    limits.nRemainingClock = ClampToInt(clock - CLOCK_RESERVE > 0 ? clock - CLOCK_RESERVE : 0);
    if (limits.bFixedTime) return;

    int divisor = limits.nRemainingClock <= SHORT_CLOCK ? 60 : 40;
    const uint32_t increment = PlannedIncrement(limits.nFischerInc);
    if (increment != 0) {
        limits.nThinkTime = ClampToInt(limits.nRemainingClock / divisor + (int64_t)increment);
    } else if (limits.nLevelMoves != 0) {
        uint32_t played = ((gameMove + 1) / 2) % limits.nLevelMoves;
        limits.nThinkTime = (int)((uint32_t)limits.nRemainingClock / (limits.nLevelMoves - played));
    } else {
        limits.nThinkTime = limits.nRemainingClock / divisor;
    }
    limits.nPollMask = PollMaskForSeconds((uint32_t)limits.nThinkTime / 1000);
}

// How long the search may run on past the target when the root score has
// dropped by drop to score; 0 when it must stop now.
static uint64_t ExtraLimit(int drop, int score, uint64_t target) {
    if (drop <= 10) return 0;
    if (drop <= 50 && score >= 150) return 0;
    if (drop <= 25) return score <= 50 ? target * 3 / 2 : 0;
    if (drop <= 50) return score <= 100 ? target * 2 : target * 3 / 2;
    if (drop <= 100) return score <= 100 ? target * 4 : target * 2;
    return score <= 100 ? (uint64_t)limits.nRemainingClock / 2 : target * 4;
}

int CheckClock() { return CheckClockAt(GetTickCount()); }

int CheckClockAt(uint32_t now) {
    if (nEngineMode == ENGINE_PONDERING || nEngineMode == ENGINE_ANALYZING) return 1;
    if (limits.nNodeLimit != 0 && TotalNodes() >= limits.nNodeLimit) return 0;
    // A level ends its search between two depths once its budget is spent;
    // one depth that runs on to four times the budget is cut.
    if (limits.nLevelNodes != 0 && mainThread.nIterationDepth > 1 && TotalNodes() >= 4 * limits.nLevelNodes) {
        NoteLevelBudgetSpent();
        return 0;
    }
    if (limits.nMoveTime > 0) return now - (uint32_t)limits.nStartTime - (uint32_t)limits.nPonderTime < (uint32_t)limits.nMoveTime;
    if (limits.bFixedTime) {
        // No time or less means a move at once.
        uint64_t limit = limits.nFixedTime > 0 ? (uint64_t)limits.nFixedTime : 0;
        return now - (uint32_t)limits.nStartTime < limit;
    }
    if (limits.bFixedDepth) return 1;

    uint64_t elapsed = now - (uint32_t)limits.nStartTime - (uint32_t)limits.nPonderTime;
    // Without a clock there is no hard limit to plan against: the default
    // time per move, and no more.
    if (limits.nRemainingClock == NO_CLOCK) return elapsed < (uint64_t)DEFAULT_THINK_TIME;
    if (elapsed > ((uint64_t)limits.nRemainingClock + PlannedIncrement(limits.nFischerInc)) / 2) return 0;
    // the main thread's root: the one that plays
    const SearchThread& t = mainThread;
    if (t.bRootFailHigh || t.bRootFailLow) return 1;
    if (elapsed < (uint64_t)limits.nThinkTime) return 1;

    // The target is reached: go on only while the root is in trouble.
    int current = t.nIterationScore, previous = t.nLastIterationScore;
    if (current == NO_SCORE) return t.savedLine.nCount == 0;
    if (current >= previous || current > 200) return 0;
    uint64_t limit = ExtraLimit(previous - current, current, (uint64_t)limits.nThinkTime);
    return limit != 0 && elapsed <= limit;
}

void PonderHit() {
    nEngineMode = ENGINE_THINKING;
    limits.nPonderTime = (int)(GetTickCount() - (uint32_t)limits.nStartTime);
    WriteLog("Ponder hit!\n");
}
