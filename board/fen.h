#pragma once

#include "board/board.h"

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

void SetupStartPosition(Position& pos);

// 0 when the text is accepted, -1 when it is malformed; a rejected text leaves
// the record, its material counters included, as it was. The caller completes an accepted
// position with CompletePosition.
int ReadFen(const char* szFen, Position& pos);

// Sets bInCheck and sig of a position that ReadFen has filled.
void CompletePosition(Position& pos);

// Writes at most 85 characters and the NUL; returns szFen.
char* WriteFen(const Position& pos, char* szFen);

int CastleRightsFromPlacement(const Position& pos);

// 1 when the only pieces besides the kings are one bishop or one knight.
int InsufficientMaterial(const Position& pos);
