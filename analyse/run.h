#pragma once

#include "analyse/options.h"

// Analyses the inputs as the options say and writes the outputs; the exit
// status: 0, 1 when something was skipped, 2 when the run could not be
// made, 130 when it was interrupted.
int RunAnalysis(const AnalyseOptions& options);
