#include "engine/engine.h"

int nEngineSide = NO_SIDE;
int bCommandPending;
int bPonder;
int bPost = 1;
int bKibitz;
int bComputerOpponent;
int bBookMovePlayed;
int bFixedDepth;
int nMaxDepth;
uint32_t nGameMove;
Move bestMove;
Move ponderMove;
int bPonderMoveOnBoard;
int nStartTime;
int nPonderTime;
int nResign;
int nResignCount;
int nLastScore;
int bSmpFeatures;
int nPendingHashMb;

Position gamePosition;
