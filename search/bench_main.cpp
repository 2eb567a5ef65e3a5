// bench [depth]: searches the bench positions and prints the total node count,
// the signature of the engine's behaviour.
#include <cstdio>
#include <cstdlib>

#include "engine/platform.h"
#include "search/bench.h"

int main(int argc, char** argv) {
    if (argc > 1) nBenchDepth = std::atoi(argv[1]);
    if (nBenchDepth < 1 || nBenchDepth > 64) {
        std::fprintf(stderr, "usage: bench [depth 1 to 64]\n");
        return 2;
    }
    RunWithLargeStack(PrintBench);
    return 0;
}
