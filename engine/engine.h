#pragma once

#include "board/board.h"
#include "board/game.h"
#include "core/control.h"

const int NO_SIDE = 15;

extern Game game;              // the game the engine plays
extern int nEngineSide;        // WHITE, BLACK or NO_SIDE
extern int bCommandPending;    // run szLine through HandleCommand again after the search unwinds
extern int bPost;              // print thinking lines
extern int bKibitz;            // kibitz lines, from the settings file
extern int bComputerOpponent;  // the computer command: kibitz as with bKibitz
extern int bBookMovePlayed;    // the last move came from the book; 1 after NewGame
extern Move ponderMove;        // expected reply the engine ponders on
extern int bPonderMoveOnBoard; // ponderMove is made on the game position and recorded
extern int nResign;            // resign at or below minus this many centipawns, from 500 on
extern int nResignCount;       // consecutive moves scored at or below -nResign
extern int nLastScore;         // score of the engine's last searched move
extern int bSmpFeatures;       // announce smp=1 and memory=1 to xboard (smp= in the settings)
extern int nPendingHashMb;     // a memory command's size, for when no search runs; 0: none
