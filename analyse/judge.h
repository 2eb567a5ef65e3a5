#pragma once

#include "analyse/report.h"
#include "analyse/workers.h"

// How a move is judged: by the expected score (win chance plus half the
// draw chance) its mover lost against the engine's move.

// Losses of expected score, 0 to 1, from which a move is an inaccuracy, a
// mistake, a blunder.
const double INACCURACY_LOSS = 0.05;
const double MISTAKE_LOSS = 0.10;
const double BLUNDER_LOSS = 0.15;

// The side to move's expected score in an answer: from the engine's
// win/draw/loss figures where it gave them, else from the score alone.
double ExpectedScore(const EngineAnswer& answer);

// The judgement of a loss of expected score (JUDGED_*).
int JudgeLoss(double dLoss);
