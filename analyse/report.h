#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/pgn.h"

// What the analysis found in one game, as the report pages show it.

// How bad a move was, by the win chance it lost.
enum { JUDGED_GOOD, JUDGED_INACCURACY, JUDGED_MISTAKE, JUDGED_BLUNDER };

struct PlyReport {
    int nMoveNumber;           // 1, 1, 2, 2 ... for White's and Black's moves
    int nSide;                 // WHITE or BLACK: who played it
    std::string szSan;         // the move played, "Nf3"
    std::string szFenBefore;   // the position it was played in
    int nFrom, nTo;            // its squares, for the diagram's arrow (castling: the king's)
    int bAnalysed;             // the position after it has a score
    int bMateAfter;            // nScoreAfter is a mate in moves
    int nScoreAfter;           // the position after the move, White's view: cp or moves to mate (negative: Black mates)
    double dWhiteChance;       // White's expected score after the move, 0 to 1
    double dLoss;              // expected score the mover lost with it, 0 to 1
    int nJudgement;            // JUDGED_*
    std::string szBestSan;     // the engine's move in the position before, empty when the same as played
    int nBestFrom, nBestTo;
    std::string szBestLine;    // the engine's line from there in SAN with move numbers: "23. Rxe6 fxe6 24. Qg6"
};

struct SideSummary {
    int nMoves;                // moves judged
    double dAverageLoss;       // average centipawn loss
    int nInaccuracies, nMistakes, nBlunders;
};

struct GameReport {
    uint64_t nGame;            // its number in the whole collection, from 1
    std::vector<PgnTag> tags;  // the game's tags as read
    std::string szResult;
    std::vector<PlyReport> plies;
    SideSummary sides[2];      // White's, Black's
};

// One game's line of the index page, as the game's own page keeps it too.
struct IndexRow {
    uint64_t nGame;
    std::string szWhite, szBlack, szEvent, szDate, szResult;
    int nPlies;
    SideSummary sides[2];
};

// The name of a game's page in the report's folder: "game-000042.html".
std::string GamePageName(uint64_t nGame);

// Writes the game's page into the folder: the evaluation graph, the moves
// with their judgements, a diagram at every mistake and blunder, the
// summary; 0, or -1 when it cannot be written.
int WriteGamePage(const GameReport& game, const std::string& szFolder);

// The index row a game's page was written with, the same in every field
// (the averages are the same doubles); 0, or -1 when the folder holds no
// page of that game (or a broken one).
int ReadGamePageRow(const std::string& szFolder, uint64_t nGame, IndexRow& row);

// Writes index.html: every game's row and a link to its page.
int WriteIndexPage(const std::vector<IndexRow>& rows, const std::string& szFolder);

// The row of a game report.
IndexRow MakeIndexRow(const GameReport& game);
