#include <cstring>

#include "search/search.h"

Position searchPosition;
Move searchPath[GAME_HISTORY_SIZE + MAX_PLY + 2];
int nPathLength;
int nPly;
uint64_t nNodes;
int nExtensions;
int nQPly;
int historyTable[64][64];
KillerSlot killerMoves[KILLER_PLIES][2];

PvLine rootLine;
PvLine savedLine;
int nIterationDepth;
int nLastIterationScore = NO_SCORE;
int nIterationScore = NO_SCORE;
int bRootFailLow;
int bRootFailHigh;
int bSearchRunning;
void (*inputHook)();

void ClearKillers() {
    for (auto& ply : killerMoves)
        for (KillerSlot& slot : ply) {
            slot.move = Move{};
            slot.nScore = -INFINITE_SCORE;
        }
}

void ClearSearchTables() {
    std::memset(historyTable, 0, sizeof historyTable);
    ClearKillers();
}
