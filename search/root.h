#pragma once

#include "search/search.h"

// Forgets the thread's last result and its killers: a new search, which
// depth 1 starts by itself.
void NewSearch(SearchThread& t);

// One iteration of the thread at the root inside an aspiration window around
// the last score; returns the iteration's score, or the last good result's
// when the iteration found none, whose line rootLine then holds again (none
// when there is no result at all).
int SearchRoot(SearchThread& t, int depth);

// Called by the search whenever a root move becomes best: keeps the marks the
// clock reads and, on the main thread, reports the line, a lower bound after a
// fail high, an upper bound after a fail low.
void ReportRootMove(SearchThread& t, int v, int alpha, int beta);
