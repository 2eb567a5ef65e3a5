#include "board/perft.h"

#include <cinttypes>
#include <cstdio>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"

uint64_t Perft(int depth, Position& pos, int divide) {
    if (depth < 1) return 1;

    Move list[MAX_MOVES];
    uint16_t count;
    GenerateMoves(pos, list, count, 0);

    // The last ply is counted, not played: the legal list is already the answer.
    if (depth == 1) return count;

    uint64_t total = 0;
    for (int i = 0; i < count; i++) {
        if (divide) {
            char szFrom[3], szTo[3];
            SquareName(list[i].from, szFrom);
            SquareName(list[i].to, szTo);
            std::printf("    %s to %s ", szFrom, szTo);
        }
        MakeMove(list[i], pos);
        uint64_t leaves = Perft(depth - 1, pos, 0);
        UnmakeMove(list[i], pos);
        if (divide) std::printf("= %" PRIu64 " nodes\n", leaves);
        total += leaves;
    }
    return total;
}
