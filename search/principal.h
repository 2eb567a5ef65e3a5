#pragma once

#include "search/search.h"

// Alpha-beta search of the thread's searchPosition to the remaining depth, fail-hard within
// [alpha, beta]; fills line when a move beats alpha. afterNull marks a node
// entered through the null move. The value means nothing once the thread is
// to leave its iteration: callers ask LeaveIteration after every call.
int Search(SearchThread& t, int depth, int alpha, int beta, PvLine& line, int afterNull);
