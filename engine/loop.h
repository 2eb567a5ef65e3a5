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

// Around a change of the game position made while a search runs (from the
// poll inside it): the material counters then belong to the search.
void BeginGameChange();
void EndGameChange();
