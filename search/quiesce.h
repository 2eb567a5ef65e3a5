#pragma once

#include "board/board.h"
#include "search/search.h"

// Captures and queen promotions (every evasion in check) below the principal
// search's leaves; the score lies within [alpha, beta].
int Quiesce(SearchThread& t, int alpha, int beta, PvLine& line);

// What side gains on pos by taking the piece of capturedType on sq and going
// on recapturing with its least valuable piece while that pays; never
// negative. The position is as it was afterwards.
int SeeRecapture(Position& pos, int sq, int capturedType, int side);

// Lets the engine handle a waiting command (inputHook), then asks the clock; 0 when
// the search must stop. The principal and quiescence searches of the main
// thread call it when its node count meets the poll mask.
int PollInputAndClock();

// The move, then the child's line.
void ExtendLine(PvLine& line, const Move& move, const PvLine& child);
