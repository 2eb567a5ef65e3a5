// The plans of the strength levels.

#include <gtest/gtest.h>

#include "search/level.h"

namespace {

// Every step up in rating searches more and strays less; the top of the
// scale is the engine's own one-line search.
TEST(LevelPlan, StrongerWithTheRating) {
    LevelPlan last = PlanForLevel(MIN_LEVEL_ELO);
    for (int elo = MIN_LEVEL_ELO + 50; elo <= FULL_STRENGTH_ELO; elo += 50) {
        SCOPED_TRACE(elo);
        const LevelPlan plan = PlanForLevel(elo);
        EXPECT_GT(plan.nNodes, last.nNodes);
        EXPECT_LE(plan.nSpread, last.nSpread);
        EXPECT_LE(plan.nLines, last.nLines);
        EXPECT_GE(plan.nLines, 1);
        last = plan;
    }
    EXPECT_EQ(PlanForLevel(FULL_STRENGTH_ELO).nSpread, 0);
    EXPECT_EQ(PlanForLevel(0).nNodes, PlanForLevel(MIN_LEVEL_ELO).nNodes);
}

}  // namespace
