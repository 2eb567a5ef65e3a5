#pragma once

#include <cstdint>

// Sets the remaining clock, the target time per move and the poll mask from
// our clock in centiseconds (the time command) at the game's half-move
// gameMove. Under st the fixed time per move stays in force and only the
// remaining clock is recorded.
void SetClock(int centiseconds, uint32_t gameMove);

// The increment the clock plans with: nine tenths of increment (ms, as the
// front end gave it), to the nearest ms, at most what an int holds.
uint32_t PlannedIncrement(uint32_t increment);

// 1 while the search may go on, 0 when the time is up.
int CheckClock();

// The same at the tick now.
int CheckClockAt(uint32_t now);

// The expected reply was played: the pondering search goes on as the search
// for our move, on our clock from now.
void PonderHit();
