#pragma once

// Handles the UCI command in szLine whose first word is szCommand. Words the
// protocol does not know are ignored. Returns after every command but quit.
void HandleUciCommand();

// The engine's own book may answer: the OwnBook option is on, the game came
// from the start position and go plays a game move (a clock or a move time).
int BookAllowed();

// The options as a run starts with them.
void SetUciDefaults();
