#include "engine/engine.h"

Game game;
int nEngineSide = NO_SIDE;
int bCommandPending;
int bPost = 1;
int bKibitz;
int bComputerOpponent;
int bBookMovePlayed;
Move ponderMove;
int bPonderMoveOnBoard;
int nResign;
int nResignCount;
int nLastScore;
int bSmpFeatures;
int nPendingHashMb;
