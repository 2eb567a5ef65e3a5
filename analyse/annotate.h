#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analyse/report.h"
#include "analyse/workers.h"
#include "board/pgn.h"

// Turns the engine's answers for every position of a game into the game
// annotated as GUIs read it, the report's record of it and its JSON lines.

struct AnnotateSettings {
    double dLineLoss;          // the engine's line goes in where a move loses this much expected score
    std::string szAnnotator;   // the Annotator tag given to a game without one
    std::string szBudget;      // "1000000 nodes a position", for the game's comment
};

// The engine's longest line shown as a variation, in half-moves.
const int MAX_LINE_PLIES = 12;

// answers holds one answer for each position of the main line, the start
// first and the final position last (moves + 1).
void AnnotateGame(const PgnGame& game, const std::vector<EngineAnswer>& answers, uint64_t nNumber,
                  const AnnotateSettings& settings, PgnGame& annotated, GameReport& report, std::string& szJson);

// An evaluation as [%eval] writes it, White's view: "0.35", "-1.20", "#3", "#-2".
std::string EvalText(const EngineAnswer& answer, int nSideToMove);

// JSON helpers the other outputs share: a string, a list of strings, and
// an answer's fields (the engine's move, score, the eval text where given,
// wdl, depth, nodes and its line in SAN), or its error.
std::string JsonString(const std::string& sz);
std::string JsonList(const std::vector<std::string>& list);
std::string JsonAnswer(const EngineAnswer& answer, const std::vector<std::string>& line, const std::string& szEval);

// The answer's line in SAN from the position, at most nPlies half-moves,
// stopping at the first move that is not legal there.
std::vector<std::string> SanLine(const Position& pos, const std::vector<std::string>& pv, int nPlies);
