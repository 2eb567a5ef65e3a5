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

// A stop or an abort waits: every search node returns at once.
inline bool StopRequested() {
    const int command = nEngineCommand;
    return command == COMMAND_STOP || command == COMMAND_ABORT;
}
