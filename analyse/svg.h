#pragma once

#include <string>
#include <vector>

#include "analyse/report.h"

// The report's drawings, inline SVG that the page carries itself: the
// evaluation graph of a game and the board diagrams. No scripts, no fonts
// but the generic families, nothing fetched.

// The graph's size in its own units; the page scales it to its width.
const int GRAPH_WIDTH = 960;
const int GRAPH_HEIGHT = 240;

// The diagram's size: eight squares and the margins of the coordinates.
const int DIAGRAM_SQUARE = 40;
const int DIAGRAM_MARGIN = 18;

// The colours the pages and the drawings share (the browser test looks for
// the squares' and the blunder marker's in its screenshots).
const char* const LIGHT_SQUARE_COLOUR = "#f0d9b5";
const char* const DARK_SQUARE_COLOUR = "#b58863";
const char* const PLAYED_ARROW_COLOUR = "#d62828";
const char* const BEST_ARROW_COLOUR = "#1f9d3a";

// An arrow's squares are a8 = 0 ... h1 = 63; NO_ARROW leaves it out.
const int NO_ARROW = -1;

// A judgement's colour (JUDGED_*): the markers, the marks in the move list.
const char* JudgementColour(int nJudgement);

// Appends text from a game (tags, names, moves) as HTML and SVG both read
// it: & < > " ' as references, control characters as U+FFFD, bytes that
// are not UTF-8 read as Latin-1 (PGN files of old are often in it).
void AppendEscaped(std::string& out, const std::string& szText);

// Appends the evaluation graph of the plies: x the ply, y White's expected
// score (a mate is at the edge); the area below the line is White's share.
// Markers at the inaccuracies, mistakes and blunders link to the move's
// place on the page, "#ply-N" (N the ply's index from 1); plies without a
// score leave a gap.
void DrawEvalGraph(const std::vector<PlyReport>& plies, std::string& out);

// Appends the diagram of the FEN's position from White's side, with the
// move played in red and the engine's move in green. szId names the
// drawing's own shapes, unique on the page ("d12"). -1, and nothing
// appended, when the FEN's placement cannot be read.
int DrawBoardDiagram(const std::string& szFen, int nPlayedFrom, int nPlayedTo, int nBestFrom, int nBestTo,
                     const std::string& szId, std::string& out);
