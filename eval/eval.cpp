#include "eval/eval.h"

int bEvalTrace;

int Evaluate(const Position&, int lower, int upper) { return 0 < lower ? lower : 0 > upper ? upper : 0; }
