#pragma once

#include "board/board.h"

extern int nEgtbCompression;    // compression scheme of the tablebase files, from egtbcompressiontype=
extern char egtbFolder[256];    // tablebase folders separated by ";", from egtbfolder=; empty = none
extern int bEgtbFound;          // five-man tablebases answered at start-up

// Sets the probing code up and decides with sample probes whether tablebases are usable.
void InitTablebases();

// Side to move's score with the distance to mate: 32767 - plies when it mates,
// plies - 32767 when it is mated, 0 for a draw; -1 when tablebases are not in
// use, 1 when there is no answer. soft asks the cache only.
int ProbeTablebases(const Position& pos, int soft);

void CloseTablebases();
