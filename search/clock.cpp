#include "search/search.h"

int nThinkTime = 1000;
uint32_t nLevelMoves;
uint32_t nFischerInc;
int nRemainingClock;
int bFixedTime;
int nPollMask = 8191;
