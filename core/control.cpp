/*
 * Holds the engine's shared mode and command, both starting at rest.
 */
#include "core/control.h"

std::atomic<int> nEngineMode = ENGINE_IDLE;
std::atomic<int> nEngineCommand = COMMAND_NONE;
