#include "search/wdl.h"

#include <cmath>

#include "board/makemove.h"
#include "egtb/egtb.h"

// win = 1 / (1 + exp(-(s - a) / b)), the loss the same of -s, the draw the
// rest. a, the score at which a win is as likely as not, and b, how slowly
// the chances turn with the score, go with the material: x = m / 78, a =
// a0 + (a1 + a2 x) x, b the same. Fitted by scripts/fit-wdl on 5000 games
// at 3000 to 60000 nodes a move (605446 positions); a fast game is decisive
// more often than a slow one, so that a level score shows fewer draws than a
// long game would give.
const double WDL_A[3] = {299.5, -583.6, 388.4};
const double WDL_B[3] = {134.1, -78.4, 120.2};
const int START_MATERIAL = 78;

static double Logistic(double x) { return 1.0 / (1.0 + std::exp(-x)); }

WinDrawLoss ScoreWinDrawLoss(int score, int material) {
    if (score > TB_WIN_BOUND) return {1000, 0, 0};
    if (score < -TB_WIN_BOUND) return {0, 0, 1000};
    const int m = material < 0 ? 0 : material > START_MATERIAL ? START_MATERIAL : material;
    const double x = (double)m / START_MATERIAL;
    const double a = WDL_A[0] + (WDL_A[1] + WDL_A[2] * x) * x;
    const double b = WDL_B[0] + (WDL_B[1] + WDL_B[2] * x) * x;
    // The loss is worked out as the win of the other side, so that -s gives
    // the same three numbers the other way round.
    const int win = (int)std::lround(1000.0 * Logistic((score - a) / b));
    int loss = (int)std::lround(1000.0 * Logistic((-score - a) / b));
    if (win + loss > 1000) loss = 1000 - win;
    return {win, 1000 - win - loss, loss};
}

// A draw the Gaviota tables hold after the line's first move. The search
// has scored every root move of a position they cover by their answer, 0 for
// a draw, and has brought it into their cache: a probe of the cache alone
// finds it, and the search that comes next finds the cache as it was.
static bool GaviotaDraw(const SearchReport& report) {
    const Position& root = searchRoot.position;
    if (!bEgtbFound || root.pieces > 5 || report.nScore != 0 || report.line == nullptr || report.line->nCount == 0)
        return false;
    Position after = root;
    Move move = report.line->moves[0];
    MakeMove(move, after);
    return ProbeTablebases(after, 1) == 0;
}

WinDrawLoss ReportWinDrawLoss(const SearchReport& report) {
    if (report.bTablebaseDraw || GaviotaDraw(report)) return {0, 1000, 0};
    return ScoreWinDrawLoss(report.nScore, report.nMaterial);
}
