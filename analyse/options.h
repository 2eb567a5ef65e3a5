#pragma once

#include <string>
#include <vector>

// What one run of the analyser is asked to do, from its command line.

enum { BUDGET_NODES, BUDGET_DEPTH, BUDGET_MOVETIME };
enum { INPUT_GUESS, INPUT_PGN, INPUT_EPD };

struct AnalyseOptions {
    std::vector<std::string> files;     // the inputs, or with bMerge the shards' outputs
    int nBudget;                        // BUDGET_*
    long long nBudgetValue;             // nodes, plies or milliseconds a position
    std::string szOut;                  // the annotated games or the suite's results; empty: standard output
    std::string szJson;                 // JSON lines, one object a position; empty: none
    std::string szHtml;                 // the report's folder; empty: none
    int nWorkers;                       // engine processes
    int nHashMb;                        // each one's hash table
    std::string szEngine;               // the engine program; empty: ours, beside the analyser
    std::vector<std::string> engineOptions;  // "Name=Value", sent as setoption
    int nShard, nShards;                // this run's share of the games: the K-th of every N
    int bMerge;                         // join the shards' outputs instead of analysing
    double dLineLoss;                   // the engine's line is shown where a move loses this much expected score
    int nInput;                         // INPUT_*
    int bQuiet;                         // no progress
    int nProgressSeconds;               // between two progress lines when standard error is no terminal
    int nAttempts;                      // tries of a position before it is skipped
};

// 0 and the options; -1 and the message on a wrong command line; 1 when
// the line asked for --help or --version (already answered on standard
// output).
int ParseOptions(int argc, char** argv, AnalyseOptions& options, std::string& szError);

// The usage text.
void PrintUsage(FILE* out);
