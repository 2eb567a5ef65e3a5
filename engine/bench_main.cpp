// bench [depth [threads [syzygy-path]]]: searches the bench positions and
// prints the total node count, the signature of the engine's behaviour (on
// one thread; with more, the count varies from run to run and the time to
// depth is what counts). With Syzygy tables the search probes them as it
// plays: what that costs where no table applies.
#include <cstdio>
#include <cstdlib>

#include "core/platform.h"
#include "egtb/syzygy.h"
#include "engine/startup.h"
#include "search/bench.h"
#include "search/search.h"

int main(int argc, char** argv) {
    if (argc > 1) nBenchDepth = std::atoi(argv[1]);
    if (argc > 2) nThreads = std::atoi(argv[2]);
    if (argc > 3) std::snprintf(syzygyPath, sizeof syzygyPath, "%s", argv[3]);
    if (argc > 4 || nBenchDepth < 1 || nBenchDepth > 64 || nThreads < 1 || nThreads > MAX_THREADS) {
        std::fprintf(stderr, "usage: bench [depth 1 to 64 [threads 1 to %d [syzygy-path]]]\n", MAX_THREADS);
        return 2;
    }
    RunWithLargeStack(PrintBench);
    return 0;
}
