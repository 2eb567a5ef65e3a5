#pragma once

#include <atomic>

// What the engine is doing and what it asks of a running search. Commands
// change the engine's course only through these two: the loop and the
// searches read them.
enum { ENGINE_IDLE, ENGINE_THINKING, ENGINE_PONDERING, ENGINE_ANALYZING };
enum { COMMAND_NONE, COMMAND_STOP, COMMAND_ABORT, COMMAND_PONDER };

// Both are written by the main thread (from commands inside its search)
// while the helper threads read them.
extern std::atomic<int> nEngineMode;     // ENGINE_*: what the engine is doing now
extern std::atomic<int> nEngineCommand;  // COMMAND_*: searches return at once on STOP or ABORT

// What a command asks of a running search, one question for each meaning.
// A stop: the search ends, and what it has found stands; its move is played,
// or sent as UCI's bestmove.
inline bool StopPending() { return nEngineCommand == COMMAND_STOP; }

// An abort: the search ends, and nothing of it is played; the game goes on
// without a move of it.
inline bool AbortPending() { return nEngineCommand == COMMAND_ABORT; }
