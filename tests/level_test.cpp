// The plans of the strength levels.

#include <cmath>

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

// A rating between two measured points takes the lower one's lines, its
// nodes on the geometric mean's scale and its spread on the straight line
// between them: halfway, the geometric mean of the nodes and the mean of the
// spreads.
TEST(LevelPlan, HalfwayBetweenTwoPoints) {
    const int points[][2] = {{800, 1000}, {1000, 1200}, {1200, 1400}, {1400, 1600}, {1600, 1800}, {1800, 2000}};
    for (const auto& pair : points) {
        SCOPED_TRACE(pair[0]);
        const LevelPlan low = PlanForLevel(pair[0]), high = PlanForLevel(pair[1]);
        const LevelPlan half = PlanForLevel((pair[0] + pair[1]) / 2);
        EXPECT_NEAR((double)half.nNodes, std::sqrt((double)low.nNodes * (double)high.nNodes), 1.0);
        EXPECT_NEAR(half.nSpread, (low.nSpread + high.nSpread) / 2.0, 0.5);
        EXPECT_EQ(half.nLines, low.nLines);
        EXPECT_EQ(PlanForLevel(pair[1] - 1).nLines, low.nLines);
    }
}

}  // namespace
