// Writes a small report for the browser test: the page of a short game with
// an inaccuracy, a mistake, a blunder and mates in its evaluations, the page
// of a game with awkward tags and moves left unanalysed, and their index.
//
//   report_sample FOLDER

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "analyse/judge.h"
#include "analyse/report.h"
#include "analyse/workers.h"
#include "board/board.h"
#include "board/fen.h"
#include "core/platform.h"

namespace {

struct SamplePly {
    const char* szSan;
    int nFrom, nTo;
    const char* szFenBefore;
    int bAnalysed;
    int bMate;
    int nScore;             // after the move, White's view: cp or moves to mate
    const char* szBestSan;  // empty: the move played was the engine's
    int nBestFrom, nBestTo;
    const char* szBestLine;
};

// A trap in the Italian opening: White takes the pawn, then the bishop's
// pawn, and is mated on the seventh move.
const SamplePly trapGame[] = {
    {"e4", 52, 36, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, 0, 30, "", 0, 0, ""},
    {"e5", 12, 28, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 1, 0, 35, "", 0, 0, ""},
    {"Nf3", 62, 45, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", 1, 0, 30, "", 0, 0, ""},
    {"Nc6", 1, 18, "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2", 1, 0, 35, "", 0, 0, ""},
    {"Bc4", 61, 34, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 1, 0, 30, "", 0, 0, ""},
    {"Nd4", 18, 35, "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3", 1, 0, 90, "Nf6", 6, 21,
     "3... Nf6 4. Ng5 d5 5. exd5"},
    {"Nxe5", 45, 28, "r1bqkbnr/pppp1ppp/8/4p3/2BnP3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", 1, 0, -60, "Nxd4", 45, 35,
     "4. Nxd4 exd4 5. O-O Nf6"},
    {"Qg5", 3, 30, "r1bqkbnr/pppp1ppp/8/4N3/2BnP3/8/PPPP1PPP/RNBQK2R b KQkq - 0 4", 1, 0, -55, "", 0, 0, ""},
    {"Nxf7", 28, 13, "r1b1kbnr/pppp1ppp/8/4N1q1/2BnP3/8/PPPP1PPP/RNBQK2R w KQkq - 1 5", 1, 0, -900, "Bxf7+", 34, 13,
     "5. Bxf7+ Ke7 6. Ng4 Qxg4 7. Qxg4"},
    {"Qxg2", 30, 54, "r1b1kbnr/pppp1Npp/8/6q1/2BnP3/8/PPPP1PPP/RNBQK2R b KQkq - 0 5", 1, 0, -950, "", 0, 0, ""},
    {"Rf1", 63, 61, "r1b1kbnr/pppp1Npp/8/8/2BnP3/8/PPPP1PqP/RNBQK2R w KQkq - 0 6", 1, 1, -2, "", 0, 0, ""},
    {"Qxe4+", 54, 36, "r1b1kbnr/pppp1Npp/8/8/2BnP3/8/PPPP1PqP/RNBQKR2 b Qkq - 1 6", 1, 1, -1, "", 0, 0, ""},
    {"Be2", 34, 52, "r1b1kbnr/pppp1Npp/8/8/2Bnq3/8/PPPP1P1P/RNBQKR2 w Qkq - 0 7", 1, 1, -1, "", 0, 0, ""},
    {"Nf3#", 35, 45, "r1b1kbnr/pppp1Npp/8/8/3nq3/8/PPPPBP1P/RNBQKR2 b Qkq - 1 7", 1, 1, 0, "", 0, 0, ""},
};

// Four plies, the middle two without a score.
const SamplePly shortGame[] = {
    {"d4", 51, 35, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, 0, 25, "", 0, 0, ""},
    {"Nf6", 6, 21, "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1", 0, 0, 0, "", 0, 0, ""},
    {"c4", 50, 34, "rnbqkb1r/pppppppp/5n2/8/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 1 2", 0, 0, 0, "", 0, 0, ""},
    {"e6", 12, 20, "rnbqkb1r/pppppppp/5n2/8/2PP4/8/PP2PPPP/RNBQKBNR b KQkq - 0 2", 1, 0, 30, "", 0, 0, ""},
};

int SideOf(const SamplePly& ply) { return std::string(ply.szFenBefore).find(" b ") != std::string::npos ? BLACK : WHITE; }

// White's expected score after a move, by the judge's own curve; a mate on
// the board is the mover's.
double WhiteChance(const SamplePly& ply) {
    if (ply.bMate && ply.nScore == 0) return SideOf(ply) == WHITE ? 1.0 : 0.0;
    EngineAnswer answer{};
    answer.bMate = ply.bMate;
    answer.nScore = ply.nScore;
    return ExpectedScore(answer);
}

// The score as centipawns for the average loss: a mate counts as ten pawns.
int CappedCentipawns(const SamplePly& ply) {
    if (!ply.bMate) return ply.nScore;
    if (ply.nScore == 0) return SideOf(ply) == WHITE ? 1000 : -1000;
    return ply.nScore > 0 ? 1000 : -1000;
}

// The report of the plies, each judged by what it lost against the score
// before it (the engine's move is taken to have kept that score).
GameReport MakeReport(uint64_t nGame, std::vector<PgnTag> tags, const char* szResult, const SamplePly* plies,
                      size_t nPlies) {
    GameReport game{};
    game.nGame = nGame;
    game.tags = tags;
    game.szResult = szResult;
    double lossSum[2] = {0, 0};
    for (size_t i = 0; i < nPlies; i++) {
        const SamplePly& sample = plies[i];
        PlyReport ply{};
        ply.nSide = SideOf(sample);
        ply.nMoveNumber = (int)FenMoveNumber(sample.szFenBefore);
        ply.szSan = sample.szSan;
        ply.szFenBefore = sample.szFenBefore;
        ply.nFrom = sample.nFrom;
        ply.nTo = sample.nTo;
        ply.bAnalysed = sample.bAnalysed;
        if (sample.bAnalysed) {
            ply.bMateAfter = sample.bMate;
            ply.nScoreAfter = sample.nScore;
            ply.dWhiteChance = WhiteChance(sample);
        }
        ply.szBestSan = sample.szBestSan;
        ply.nBestFrom = sample.nBestFrom;
        ply.nBestTo = sample.nBestTo;
        ply.szBestLine = sample.szBestLine;
        if (i > 0 && sample.bAnalysed && plies[i - 1].bAnalysed) {
            const double sign = ply.nSide == WHITE ? 1 : -1;
            const double before = WhiteChance(plies[i - 1]), after = ply.dWhiteChance;
            ply.dLoss = std::max(0.0, sign * (before - after));
            ply.nJudgement = JudgeLoss(ply.dLoss);
            SideSummary& s = game.sides[ply.nSide];
            s.nMoves++;
            lossSum[ply.nSide] += std::max(0.0, sign * (CappedCentipawns(plies[i - 1]) - CappedCentipawns(sample)));
            s.nInaccuracies += ply.nJudgement == JUDGED_INACCURACY;
            s.nMistakes += ply.nJudgement == JUDGED_MISTAKE;
            s.nBlunders += ply.nJudgement == JUDGED_BLUNDER;
        }
        game.plies.push_back(ply);
    }
    for (int side = WHITE; side <= BLACK; side++)
        if (game.sides[side].nMoves) game.sides[side].dAverageLoss = lossSum[side] / game.sides[side].nMoves;
    return game;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: report_sample FOLDER\n");
        return 2;
    }
    const std::string szFolder = argv[1];
    if (CreateFolder(szFolder.c_str()) != 0) {
        std::fprintf(stderr, "report_sample: cannot make %s\n", szFolder.c_str());
        return 1;
    }
    const GameReport trap = MakeReport(1,
                                       {{"Event", "Club championship"}, {"Site", "Riverside"}, {"Date", "2024.03.09"},
                                        {"Round", "4"}, {"White", "Amsel, Karl"}, {"Black", "Brandt, Lena"},
                                        {"Result", "0-1"}, {"WhiteElo", "1710"}, {"BlackElo", "1825"}},
                                       "0-1", trapGame, sizeof trapGame / sizeof trapGame[0]);
    const GameReport awkward = MakeReport(
        2,
        {{"Event", "R&D <Open> 'Blitz' -- final"}, {"Date", "2024.??.??"},
         {"White", "O'Neil \"The <script>alert(1)</script> Kid\""}, {"Black", "M\xc3\xbcller, \xc5\x81ukasz"}},
        "*", shortGame, sizeof shortGame / sizeof shortGame[0]);
    std::vector<IndexRow> rows;
    for (const GameReport* game : {&trap, &awkward}) {
        if (WriteGamePage(*game, szFolder) != 0) {
            std::fprintf(stderr, "report_sample: cannot write game %d\n", (int)game->nGame);
            return 1;
        }
        rows.push_back(MakeIndexRow(*game));
    }
    if (WriteIndexPage(rows, szFolder) != 0) {
        std::fprintf(stderr, "report_sample: cannot write the index\n");
        return 1;
    }
    return 0;
}
