#pragma once

#include <cstdint>

// Playing strength below the engine's own, for people: a level searches a
// budget of nodes that grows with its rating, weighs its best few root
// moves and plays one of them by chance (the weaker the level, the more
// freely it strays from the best), and takes its time as a person would.
// Analysis is always at full strength; the front ends say when a search
// plays at a level.

const int MIN_LEVEL_ELO = 800;
const int FULL_STRENGTH_ELO = 2300;  // the engine's own rating on the scale the levels are measured on

// How a level searches and chooses.
struct LevelPlan {
    uint64_t nNodes;  // no depth of the search starts once it has searched this many
    int nLines;       // root moves weighed, each with its own line
    int nSpread;      // centipawns: a move this much below the best is chosen e times less often; 0: the best only
};

extern int bLimitStrength;     // play at nLevelElo instead of full strength
extern int nLevelElo;          // MIN_LEVEL_ELO to FULL_STRENGTH_ELO
extern uint32_t nLevelSeed;    // the levels' chance runs from this seed; 0: from the clock
extern int bLevelSearch;       // the current search plays at the level
extern int nLevelLines;        // lines the current search weighs for the level, else 0

// A level is chosen below full strength.
bool StrengthLimited();

// The plan of a rating, MIN_LEVEL_ELO to FULL_STRENGTH_ELO.
LevelPlan PlanForLevel(int elo);

// Starts the levels' chance again: at start-up, in a new game, with a new seed.
void SeedLevel();

// Before a search: with level, the search plays at nLevelElo (one thread,
// the node budget, the lines to weigh); without, at full strength.
void BeginLevelSearch(bool level);

// The search's node budget is spent: called by the clock, which stops the
// search, when no command has stopped it.
void NoteLevelBudgetSpent();

// A pondering search at a level does not search: it waits for the ponder
// hit, then searches on the clock. 0 when a stop or an abort came first.
int WaitForPonderHit();

// After a level's search: one of its lines by chance, made the first (the
// move played, the expected reply, the line shown), then a pause until the
// move has taken about the time a person would take. Returns the chosen
// line's score; score when there was nothing to choose.
int EndLevelSearch(int score);

// The chance of the levels: a number in [0, 1).
double LevelChance();
