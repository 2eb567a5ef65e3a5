/*
 * Holds the engine's global state; ResetControl restores the control part, leaving game and
 * settings alone.
 */
#include "engine/engine.h"

static const EngineControl START_CONTROL = {NO_SIDE, 0, 1, 0, 0, 0, Move{}, 0, 0, 0, 0, {}};

Game game;
EngineControl engine = START_CONTROL;
EngineSettings settings;

void ResetControl() { engine = START_CONTROL; }
