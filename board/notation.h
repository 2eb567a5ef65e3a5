#pragma once

#include "board/board.h"

// Writes "e4" and the NUL into a 3-character buffer.
void SquareName(int sq, char* szName);

// "e7e8Q", or "move e7e8Q" with the prefix; at most 10 characters and the NUL.
char* MoveToText(char* szText, const Move& move, int withPrefix);

// The same as UCI writes it: "e7e8q", the promotion letter in lower case.
char* UciMoveText(char* szText, const Move& move);

// Finds the first legal move whose text begins the input, case ignored.
// Returns 1 and the move in result, or 0 when none fits.
int MatchInputMove(const Position& pos, const char* szInput, Move& result);
