#include "search/level.h"

#include <cmath>

#include "core/log.h"
#include "core/platform.h"
#include "search/lines.h"
#include "search/search.h"

int bLimitStrength = 0;
int nLevelElo = FULL_STRENGTH_ELO;
uint32_t nLevelSeed = 0;
int bLevelSearch = 0;
int nLevelLines = 0;

static int bBudgetSpent;    // the node budget, not a command, stopped the search
static uint64_t chance;     // the state of the levels' chance, never 0

// The plans of some ratings; a rating between two takes its nodes on the
// geometric mean's scale and its spread on the straight line between them.
struct LevelPoint {
    int nElo;
    LevelPlan plan;
};

static const LevelPoint levelPoints[] = {
    {800, {1000, 4, 60}},
    {1000, {2100, 4, 46}},
    {1200, {3000, 3, 40}},
    {1400, {4500, 3, 34}},
    {1600, {24000, 3, 16}},
    {1800, {30000, 2, 12}},
    {2000, {70000, 2, 8}},
    {2200, {170000, 1, 0}},
    {FULL_STRENGTH_ELO, {400000, 1, 0}},
};

bool StrengthLimited() { return bLimitStrength && nLevelElo < FULL_STRENGTH_ELO; }

LevelPlan PlanForLevel(int elo) {
    const int count = (int)(sizeof levelPoints / sizeof levelPoints[0]);
    if (elo <= levelPoints[0].nElo) return levelPoints[0].plan;
    for (int i = 1; i < count; i++) {
        const LevelPoint &low = levelPoints[i - 1], &high = levelPoints[i];
        if (elo >= high.nElo) continue;
        const double part = (double)(elo - low.nElo) / (high.nElo - low.nElo);
        LevelPlan plan;
        plan.nNodes = (uint64_t)std::llround((double)low.plan.nNodes *
                                             std::pow((double)high.plan.nNodes / (double)low.plan.nNodes, part));
        plan.nLines = low.plan.nLines;
        plan.nSpread = (int)std::lround(low.plan.nSpread + (high.plan.nSpread - low.plan.nSpread) * part);
        return plan;
    }
    return levelPoints[count - 1].plan;
}

// A 64-bit mix of the seed, so that near seeds give unrelated chances.
static uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

void SeedLevel() {
    chance = Mix(nLevelSeed ? nLevelSeed : GetTickCount() ^ (uint64_t)(uintptr_t)&chance);
    if (chance == 0) chance = 1;
}

double LevelChance() {
    if (chance == 0) SeedLevel();
    chance ^= chance >> 12;
    chance ^= chance << 25;
    chance ^= chance >> 27;
    return (double)((chance * 0x2545F4914F6CDD1DULL) >> 11) / 9007199254740992.0;
}

void BeginLevelSearch(bool level) {
    bLevelSearch = level;
    bBudgetSpent = 0;
    if (!level) {
        limits.nLevelNodes = 0;
        nLevelLines = 0;
        return;
    }
    const LevelPlan plan = PlanForLevel(nLevelElo);
    limits.nLevelNodes = plan.nNodes;
    nLevelLines = plan.nSpread > 0 ? plan.nLines : 1;
    WriteLog("level %d: %llu nodes, %d lines, spread %d\n", nLevelElo, (unsigned long long)plan.nNodes, nLevelLines,
             plan.nSpread);
}

void NoteLevelBudgetSpent() {
    if (!SearchEnded()) bBudgetSpent = 1;
}

int WaitForPonderHit() {
    while (nEngineMode == ENGINE_PONDERING && !SearchEnded()) {
        if (inputHook) inputHook();
        PauseMs(5);
    }
    if (nEngineMode == ENGINE_PONDERING || SearchEnded()) {
        mainThread.rootLine.nCount = mainThread.savedLine.nCount = 0;
        return 0;
    }
    return 1;
}

// The time the engine would plan for this move at full strength, in ms.
static uint32_t PlannedTime() {
    if (limits.nMoveTime > 0) return (uint32_t)limits.nMoveTime;
    if (limits.bFixedTime) return limits.nFixedTime > 0 ? (uint32_t)limits.nFixedTime : 0;
    if (limits.nRemainingClock == NO_CLOCK) return DEFAULT_THINK_TIME;
    return limits.nThinkTime > 0 ? (uint32_t)limits.nThinkTime : 0;
}

// One line by chance: the best scores 1, a line d centipawns below it
// exp(-d / spread).
static int ChooseLine(const int scores[], int count, int spread) {
    int best = scores[0];
    for (int k = 1; k < count; k++)
        if (scores[k] > best) best = scores[k];
    double weights[MAX_LINES], total = 0;
    for (int k = 0; k < count; k++) {
        weights[k] = std::exp(-(double)(best - scores[k]) / spread);
        total += weights[k];
    }
    double pick = LevelChance() * total;
    for (int k = 0; k < count; k++) {
        if (pick < weights[k]) return k;
        pick -= weights[k];
    }
    return 0;
}

int EndLevelSearch(int score) {
    if (!bLevelSearch) return score;
    // the choice
    const LevelPlan plan = PlanForLevel(nLevelElo);
    int scores[MAX_LINES];
    const int count = nSearchLines > 1 ? LineScores(scores) : 0;
    if (count > 1 && plan.nSpread > 0 && mainThread.rootLine.nCount > 0) {
        const int k = ChooseLine(scores, count, plan.nSpread);
        PreferLine(k);
        WriteLog("level %d plays line %d of %d, %d against %d\n", nLevelElo, k + 1, count, scores[k], scores[0]);
        if (k > 0 && mainThread.rootLine.nCount > 0) score = scores[k];
    }

    // the pause: a quarter to three quarters of the planned time, counted
    // from the start of the search on our clock
    if (bBudgetSpent && StopPending()) nEngineCommand = COMMAND_NONE;
    const uint32_t pause = (uint32_t)(PlannedTime() * (0.25 + 0.5 * LevelChance()));
    while (nEngineMode == ENGINE_THINKING && !SearchEnded()) {
        const uint32_t elapsed = GetTickCount() - (uint32_t)limits.nStartTime - (uint32_t)limits.nPonderTime;
        if (elapsed >= pause) break;
        if (inputHook) inputHook();
        PauseMs(pause - elapsed < 10 ? (int)(pause - elapsed) : 10);
    }
    return score;
}
