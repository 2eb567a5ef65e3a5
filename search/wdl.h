#pragma once

#include "search/search.h"

// The chances of a win, a draw and a loss for the side to move, in per mille;
// the three add up to 1000.
struct WinDrawLoss {
    int nWin;
    int nDraw;
    int nLoss;
};

// The chances a score gives with this much material on the board (Material's
// count), as the engine's own games at fast node-limited searches scored
// them (scripts/fit-wdl): a mate or a tablebase win is certain, either way.
WinDrawLoss ScoreWinDrawLoss(int score, int material);

// The chances a report's line of the search just made gives: a draw by the
// Syzygy or the Gaviota tables is certain, any other line goes by its score
// and the root's material.
WinDrawLoss ReportWinDrawLoss(const SearchReport& report);
