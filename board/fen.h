#pragma once

#include <cstdint>

#include "board/board.h"

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

void SetupStartPosition(Position& pos);

// 0 when the text is accepted, -1 when it is malformed; a rejected text leaves
// the record, its material counters included, as it was. The caller completes an accepted
// position with CompletePosition.
int ReadFen(const char* szFen, Position& pos);

// The move number of a FEN, its sixth field: 1 when it is missing or no
// number above 0, at most MAX_FEN_MOVE_NUMBER.
const uint32_t MAX_FEN_MOVE_NUMBER = 100000;
uint32_t FenMoveNumber(const char* szFen);

// Sets bInCheck and sig of a position that ReadFen has filled.
void CompletePosition(Position& pos);

// Writes at most 85 characters and the NUL; returns szFen.
char* WriteFen(const Position& pos, char* szFen);

int CastleRightsFromPlacement(const Position& pos);

// 1 when the only pieces besides the kings are one bishop or one knight.
int InsufficientMaterial(const Position& pos);
