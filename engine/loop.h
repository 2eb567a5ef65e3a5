#pragma once

#include "board/board.h"

// Reads the settings, opens the log, sets the start values and prints the banner.
void StartUp();

// Builds the tables, starts a game and runs the engine loop; never returns.
void StartEngine();

// The settings a run starts with: posting, no pondering, the poll and target times.
void SetStartSettings();

// A new game with the engine idle, playing no side, no time or depth limit,
// and the search reading commands through the interpreter.
void StartIdle();

// The engine loop: plays, ponders, analyses and waits for commands; never returns.
void RunEngineLoop();

// Resizes the transposition table to the megabytes of a memory command (as
// UCI's Hash), saying so when the memory cannot be had.
void ApplyMemory(int megabytes);

// Starts a search of the game position: the clock, the main thread's root
// state and the node counts; the mode a pondering request asks for.
void StartSearch();

// Iterative deepening of the main thread, with the helpers beside it, until
// the clock, a command, a mate, the depth limit or a single legal move ends
// it; returns the last iteration's score. With allDepths, every depth up to
// nMaxDepth is searched and only a command ends it sooner (the bench, tests).
int Deepen(int rootMoves, int allDepths);

// The search of a move: StartSearch, the root moves counted into rootMoves,
// and Deepen.
int Think(int& rootMoves, int allDepths);

// Puts the start position into pos and forgets everything of the last game.
void NewGame(Position& pos);

// Stores a move just made on the game position in gameHistory. The caller
// makes sure nGameMove is below GAME_HISTORY_SIZE before making the move.
void RecordMove(Move& move);

// Prints (and logs) the first draw rule that holds after the last recorded
// move; true when one does.
bool AnnounceDraw();

// Asks the book about the game position; 1 with its move in bookFrom and bookTo.
int AskBook();

// Takes the last move of the game history back.
void TakeBackLastMove();

// Takes the expected reply back when it stands on the game position; does
// nothing the second time.
void TakeBackPonderMove();

