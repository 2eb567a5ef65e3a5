#include "board/perft.h"

#include "board/makemove.h"
#include "board/movegen.h"

uint64_t Perft(int depth, Position& pos, void (*onRootMove)(const Move& move, uint64_t leaves)) {
    if (depth < 1) return 1;
    // The last ply is counted, not played: the number of legal moves is the answer.
    if (depth == 1) return (uint64_t)CountMoves(pos);

    Move list[MAX_MOVES];
    uint16_t count;
    GenerateMoves(pos, list, count, 0);

    uint64_t total = 0;
    for (int i = 0; i < count; i++) {
        MakeMove(list[i], pos);
        uint64_t leaves = Perft(depth - 1, pos, nullptr);
        UnmakeMove(list[i], pos);
        if (onRootMove) onRootMove(list[i], leaves);
        total += leaves;
    }
    return total;
}
