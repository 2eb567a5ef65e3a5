#pragma once

#include "search/search.h"

// Handles the xboard command in szLine whose first word is szCommand, or
// else a move. Returns after every command but quit and exit.
void HandleXboardCommand();

// The refusal of a command that does not fit what the engine is doing.
void PrintNotHandled();

// Commands that have no meaning in analysis (force, white, post, hint ...):
// true, with the refusal and the prompt printed, when the engine analyses.
bool RefusedInAnalysis();

// The thinking line of the report for the score shown (White's view in
// analysis), line end included: depth, score, centiseconds, nodes, the
// expected reply while pondering, the line with "!" after a fail high and
// "?" after a fail low on its first move, the speed.
void FormatThinkingLine(char* szText, const SearchReport& report, int score);

// Prints (while posting), logs and, with kibitz allowed and wanted, kibitzes
// the thinking line of the report.
void PrintThinkingLine(const SearchReport& report, int kibitz);
