#pragma once

// What a GUI's analysis window and engine dialog use under xboard: the root
// moves to search (exclude and include) and the engine's settings (the option
// features, the option command, and memory, cores and egtpath), as the
// settings table (engine/settings.h) has them.

// exclude MOVE, include MOVE, exclude all, include all: the root moves of the
// game position. They hold until the position changes; an analysis starts
// again with the new set.
void HandleExclude();
void HandleInclude();

// new and setboard: every move allowed again.
void ForgetExclusions();

// The root moves the next search may choose from: what exclude and include
// left of the game position's moves, or every move.
void ChooseXboardRootMoves();

// The option features, one line each.
void PrintOptionFeatures();

// option NAME=VALUE, or option NAME for a button.
void HandleOption();

// The xboard commands of the settings table: memory n, cores n, and egtpath
// syzygy PATH or egtpath gaviota PATH, after which the tablebases start
// afresh there. False when szCommand is none of them.
bool HandleSettingCommand();
