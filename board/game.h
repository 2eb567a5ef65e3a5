#pragma once

#include <cstdint>

#include "board/board.h"

// A game: the position as played so far, the moves that led to it and the
// key of the position it was set up from. The engine plays one; the bench
// and the tests set up their own.
struct Game {
    Position position;                    // the game as played so far
    Move gameHistory[GAME_HISTORY_SIZE];  // moves of the game, sigAfter filled in
    uint32_t nGameMove;                   // half-moves in gameHistory
    uint64_t startSig;                    // key of the position of the last set-up, a repetition too
    uint32_t nStartPly;                   // half-moves played before the set-up position: by a FEN's move number, else 0
};

// The draw rules that end a game, in the order they are checked.
enum { DRAW_NONE, DRAW_REPETITION, DRAW_FIFTY_MOVES, DRAW_MATERIAL };

// The start position without moves. startSig is left as it is: it belongs to
// the last position set up.
void ResetGame(Game& game);

// The game begins at start (a completed position) without moves.
void SetupGame(Game& game, const Position& start);

// The same from a FEN, the half-moves before it counted from its move number
// and side to move; -1 when the text is malformed, and the game is left as
// it was.
int SetupGameFromFen(Game& game, const char* szFen);

// Stores a move just made on the game's position in its history. The caller
// makes sure nGameMove is below GAME_HISTORY_SIZE before making the move.
void RecordMove(Game& game, Move& move);

// Makes and records the legal move the text names (as MatchInputMove reads
// it); 0 when there is none or the history is full.
int PlayMoveText(Game& game, const char* szMove);

// Takes the last move of the history back.
void TakeBackLastMove(Game& game);

// The first draw rule that holds after the last move, or DRAW_NONE.
int DrawRule(const Game& game);
