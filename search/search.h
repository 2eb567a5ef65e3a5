#pragma once

#include <cstdint>

const uint32_t DEFAULT_HASH_ENTRIES = 8388608;  // 128 megabytes of 16-byte slots

extern uint32_t nHashEntries;    // transposition-table slots, a power of two; from hashsize=

// clock settings
extern int nThinkTime;           // target per move: ms after time, s after st, -1 in analysis
extern uint32_t nLevelMoves;     // moves per time control; 0 = the whole game
extern uint32_t nFischerInc;     // increment per move in ms, less a tenth (seconds x 900)
extern int nRemainingClock;      // our clock from the last time command less 2000 ms, at least 0
extern int bFixedTime;           // st is in force: nThinkTime seconds per move
extern int nPollMask;            // poll input and clock when (nodes & nPollMask) == 0
