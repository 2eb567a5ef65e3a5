#pragma once

#include "board/board.h"
#include "board/game.h"
#include "core/control.h"

const int NO_SIDE = 15;
const int MAX_HELD_PONGS = 8;

// The engine's control state beside the mode and the command (core/control.h):
// what the loop and the commands tell each other between and around searches.
struct EngineControl {
    int nEngineSide;           // WHITE, BLACK or NO_SIDE
    int bCommandPending;       // run szLine through HandleCommand again after the search unwinds
    int bPost;                 // print thinking lines
    int bComputerOpponent;     // the computer command: kibitz as with bKibitz
    int bBookMovePlayed;       // the last move came from the book; 1 after NewGame
    int bNoKings;              // the board set up lacks a king: nothing is searched or played until another comes
    Move ponderMove;           // expected reply the engine ponders on
    int bPonderMoveOnBoard;    // ponderMove is made on the game position and recorded
    int nResignCount;          // consecutive moves scored at or below -nResign
    int bRestartAnalysis;      // the analysis was stopped to start again with a new setting: no bestmove
    int nHeldPongs;            // pings that came while the engine thought on its move
    char heldPongs[MAX_HELD_PONGS][16];  // their numbers, answered after the move
};

// The settings of the engine's own part (the other layers keep theirs:
// bLog, nHashEntries, nThreads, the tablebases'), rows of the settings table.
struct EngineSettings {
    int bKibitz;               // kibitz lines
    int nResign;               // resign at or below minus this many centipawns, from 500 on
    int bSmpFeatures;          // announce smp=1 and memory=1 to xboard
    int bMoverScores;          // xboard analysis shows the side to move's score, not White's
    int bProtocolMates;        // xboard thinking lines write a mate in n as 100000 + n, mated as -100000 - n
    int bOwnBook;              // the engine's own book may answer (a GUI's book option), 1 by default
    int nMoveOverhead;         // UCI: ms of the clock kept back for the GUI and the pipes
    int bShowWdl;              // UCI: score lines carry the chances of a win, a draw and a loss
    int bAnalyseMode;          // UCI_AnalyseMode: the GUI analyses, so no book move and no level
};

extern Game game;              // the game the engine plays
extern EngineControl engine;
extern EngineSettings settings;

// The control state a run starts with: no side, nothing pending, posting on.
void ResetControl();
