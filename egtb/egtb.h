#pragma once

#include "board/board.h"

// A position as the probing code reads it. Squares run a1 = 0, b1 = 1 ... h8 = 63
// and 64 ends a square list; pieces are 1 pawn, 2 knight, 3 bishop, 4 rook,
// 5 queen, 6 king and 0 ends a piece list. Squares and pieces go in matching order.
struct ProbeLists {
    unsigned nSide;                  // 0 White to move, 1 Black
    unsigned nEpSquare;              // square the double-stepped pawn passed over (e3 = 20), else 64
    unsigned whiteSquares[17];
    unsigned blackSquares[17];
    unsigned char whitePieces[17];
    unsigned char blackPieces[17];
};

// The compression scheme most tablebase sets come in.
const int DEFAULT_EGTB_COMPRESSION = 4;

extern int nEgtbCompression;    // compression scheme of the tablebase files, from egtbcompressiontype=
extern char egtbFolder[256];    // tablebase folders separated by ";", from egtbfolder=; empty = none
extern int bEgtbFound;          // five-man tablebases answered at start-up

// Checks the tablebase files, sets the probing code up and decides with sample
// probes whether tablebases are usable. When a file is damaged the probing code
// is not started: the file and the reason go to the log and, as a "# " comment
// line, to standard output.
void InitTablebases();

// Side to move's score with the distance to mate: 32767 - plies when it mates,
// plies - 32767 when it is mated, 0 for a draw; -1 when tablebases are not in
// use, 1 when there is no answer (a missing file, a soft probe that misses the
// cache, an illegal position). soft asks the cache only.
int ProbeTablebases(const Position& pos, int soft);

// Releases the cache, the open files and the folder list; probes answer -1 afterwards.
void CloseTablebases();

// Fills the lists from the position; 0 when a side has more men than a list holds.
int MakeProbeLists(const Position& pos, ProbeLists& lists);
