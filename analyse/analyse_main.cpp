/*
 * Builds the attack tables before anything else, reads the options, then either joins shard
 * outputs or runs an analysis and returns its status.
 */
#include <cstdio>

#include "analyse/blocks.h"
#include "analyse/options.h"
#include "analyse/run.h"
#include "board/attacks.h"

int main(int argc, char** argv) {
    InitAttackTables();
    AnalyseOptions options;
    std::string szError;
    const int parsed = ParseOptions(argc, argv, options, szError);
    // A result of 1 ends the run as a success, with no message.
    if (parsed == 1) return 0;
    if (parsed != 0) {
        std::fprintf(stderr, "vardeno-analyse: %s\n", szError.c_str());
        return 2;
    }
    if (options.bMerge) {
        if (MergeShards(options, szError) != 0) {
            std::fprintf(stderr, "vardeno-analyse: %s\n", szError.c_str());
            return 2;
        }
        return 0;
    }
    return RunAnalysis(options);
}
