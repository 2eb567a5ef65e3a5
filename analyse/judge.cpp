#include "analyse/judge.h"

#include <cmath>

double ExpectedScore(const EngineAnswer& answer) {
    if (answer.bWdl) return (answer.nWin + answer.nDraw / 2.0) / 1000.0;
    if (answer.bMate) return answer.nScore > 0 ? 1.0 : 0.0;
    // The logistic curve through the engine-independent rule of thumb that a
    // pawn up is about two chances in three.
    return 1.0 / (1.0 + std::exp(-0.00368208 * answer.nScore));
}

int JudgeLoss(double dLoss) {
    if (dLoss >= BLUNDER_LOSS) return JUDGED_BLUNDER;
    if (dLoss >= MISTAKE_LOSS) return JUDGED_MISTAKE;
    if (dLoss >= INACCURACY_LOSS) return JUDGED_INACCURACY;
    return JUDGED_GOOD;
}
