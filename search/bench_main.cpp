// bench [depth]: searches the bench positions and prints the total node count,
// the signature of the engine's behaviour.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "board/attacks.h"
#include "engine/platform.h"
#include "search/bench.h"

static int depth = BENCH_DEPTH;

static void Bench() {
    InitAttackTables();
    uint32_t start = GetTickCount();
    uint64_t nodes = RunBench(depth, 1);
    uint32_t elapsed = GetTickCount() - start;
    std::printf("Time: %u ms, %" PRIu64 " nodes per second\n", elapsed, elapsed ? nodes * 1000 / elapsed : 0);
    std::printf("Bench: %" PRIu64 "\n", nodes);
}

int main(int argc, char** argv) {
    if (argc > 1) depth = std::atoi(argv[1]);
    if (depth < 1 || depth > 64) {
        std::fprintf(stderr, "usage: bench [depth 1 to 64]\n");
        return 2;
    }
    RunWithLargeStack(Bench);
    return 0;
}
