/*
 * Turns the command line into an AnalyseOptions and holds the usage text. ParseOptions sets the
 * defaults, walks the words once from left to right, and afterwards checks what only the whole
 * line can show, such as two budgets or a merge without an output. Engine options and files pile
 * up, while for the other valued options, budgets aside, a later value replaces an earlier one.
 * Errors go back to the caller as a message; only the answers to --help and --version are printed
 * here.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "analyse/judge.h"
#include "analyse/options.h"

#if VARDENO_BITS == 64
// VARDENO_BITS has to be defined by an include above: an undefined macro counts as 0 in #if and
// would choose the other name.
static const char ENGINE_NAME[] = "vardeno64";
#else
static const char ENGINE_NAME[] = "vardeno32";
#endif

void PrintUsage(FILE* out) {
    std::fprintf(out,
                 "Usage: vardeno-analyse [options] FILE...\n"
                 "       vardeno-analyse --merge [--out FILE] [--json FILE] [--html DIR] SHARD...\n"
                 "\n"
                 "Analyses every position of PGN game collections or EPD test suites with the\n"
                 "engine (%s, started beside this program and spoken to in UCI), on every\n"
                 "core, and writes the games again with the engine's evaluations, judgements\n"
                 "and lines, or the suite's results.\n"
                 "\n"
                 "A budget for each position (one of):\n"
                 "  --nodes N        search N nodes (the default, 1000000): the same output on\n"
                 "                   any machine and with any number of workers\n"
                 "  --depth N        search N plies\n"
                 "  --movetime MS    search MS milliseconds\n"
                 "Outputs:\n"
                 "  --out FILE       the annotated games or the results (default: standard output);\n"
                 "                   a second run with the same FILE goes on after its last game\n"
                 "  --json FILE      one JSON object a position, a line each\n"
                 "  --html DIR       a report: an index page and a page a game\n"
                 "Work:\n"
                 "  --workers N      engine processes (default: the machine's cores)\n"
                 "  --hash MB        each engine's hash table (default 16)\n"
                 "  --engine PATH    another UCI engine instead of ours\n"
                 "  --option N=V     sets the engine's option N to V (again for more)\n"
                 "  --shard K/N      only games K, K+N, K+2N ... (for many machines; join the\n"
                 "                   shards' outputs with --merge)\n"
                 "  --merge          joins shards' outputs (files given with --out and --json,\n"
                 "                   folders with --html) into the bytes of one whole run\n"
                 "Judgement:\n"
                 "  --line PERCENT   show the engine's line where a move loses at least this\n"
                 "                   much of its expected score (default %.0f); inaccuracies lose\n"
                 "                   %.0f, mistakes %.0f, blunders %.0f\n"
                 "Input:\n"
                 "  --pgn, --epd     read the files as PGN or EPD (default: by their names and\n"
                 "                   their first lines)\n"
                 "Progress:\n"
                 "  --quiet          no progress on standard error\n"
                 "  --progress S     seconds between progress lines when standard error is not\n"
                 "                   a terminal (default 30)\n"
                 "  --help, --version\n"
                 "\n"
                 "Exit status: 0 when everything was analysed; 1 when a file, a game or a\n"
                 "position could not be read or analysed and was skipped (each told on\n"
                 "standard error); 2 on a wrong command line or unusable outputs; 130 after\n"
                 "Ctrl-C (the finished games are kept: run the same command to go on).\n",
                 ENGINE_NAME, INACCURACY_LOSS * 100, INACCURACY_LOSS * 100, MISTAKE_LOSS * 100,
                 BLUNDER_LOSS * 100);
}

// A whole number within the range, or -1 with the message.
static int ReadCount(const char* szOption, const char* szText, long long nLow, long long nHigh, long long& value,
                     std::string& szError) {
    char* end;
    value = std::strtoll(szText, &end, 10);
    // The whole text must be the number: "abc" leaves end at the start and "1e6" stops at the "e",
    // so both are refused. A number too big for long long comes back from strtoll as the largest
    // one, which the range check then refuses.
    if (end == szText || *end != 0 || value < nLow || value > nHigh) {
        szError = std::string(szOption) + " needs a whole number from " + std::to_string(nLow) + " to " +
                  std::to_string(nHigh) + ", not \"" + szText + "\"";
        return -1;
    }
    return 0;
}

int ParseOptions(int argc, char** argv, AnalyseOptions& options, std::string& szError) {
    // Zeroes what is not set below: the strings are empty, the flags off, and nInput is
    // INPUT_GUESS, the first of its enum.
    options = AnalyseOptions{};
    options.nBudget = BUDGET_NODES;
    options.nBudgetValue = 1000000;
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may give 0 when the count is not known, and a run needs at least one
    // worker.
    options.nWorkers = cores ? (int)cores : 1;
    options.nHashMb = 16;
    options.nShard = 1;
    options.nShards = 1;
    options.dLineLoss = INACCURACY_LOSS;
    options.nProgressSeconds = 30;
    options.nAttempts = 3;
    // Counts the budget options given, not their kinds, so --nodes twice is refused as well.
    int nBudgets = 0;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        // Answered as soon as it is reached: words after it are not looked at, but an error in a
        // word before it wins.
        if (std::strcmp(arg, "--help") == 0) {
            PrintUsage(stdout);
            return 1;
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::printf("vardeno-analyse, of the engine %s\n", ENGINE_NAME);
            return 1;
        }
        // The flags match as whole words, so "--quiet=1" falls through to the valued options and
        // is refused as unknown. Of --pgn and --epd the last one given holds.
        if (std::strcmp(arg, "--merge") == 0) { options.bMerge = 1; continue; }
        if (std::strcmp(arg, "--quiet") == 0) { options.bQuiet = 1; continue; }
        if (std::strcmp(arg, "--pgn") == 0) { options.nInput = INPUT_PGN; continue; }
        if (std::strcmp(arg, "--epd") == 0) { options.nInput = INPUT_EPD; continue; }
        if (std::strcmp(arg, "--") == 0) {
            // After a bare "--" each word is a file, which lets in names that begin with two
            // dashes.
            for (i++; i < argc; i++) options.files.push_back(argv[i]);
            break;
        }
        // A word with a single dash, such as "-x", is not an option and ends up among the files.
        if (arg[0] == '-' && arg[1] == '-') {
            // Keep this list in step with the chain below: a name missing here is refused as
            // unknown, and one that is only here would take its value and do nothing with it.
            static const char* const valued[] = {"--nodes", "--depth", "--movetime", "--out", "--json", "--html",
                                                 "--workers", "--hash", "--engine", "--option", "--shard",
                                                 "--line", "--progress"};
            // --name=value and --name value alike
            std::string name = arg, value;
            // Splits at the first "=" only, so "--option=Hash=32" gives the name "--option" and
            // the value "Hash=32".
            const size_t eq = name.find('=');
            bool bInline = eq != std::string::npos;
            if (bInline) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
            }
            bool bKnown = false;
            for (const char* v : valued) bKnown = bKnown || name == v;
            if (!bKnown) {
                szError = "unknown option " + name + " (vardeno-analyse --help lists them)";
                return -1;
            }
            if (!bInline) {
                if (i + 1 >= argc) {
                    szError = name + " needs a value";
                    return -1;
                }
                // Takes the next word whatever it looks like, and steps i past it so that the loop
                // does not read it as a file.
                value = argv[++i];
            }
            long long n;
            const char* sz = value.c_str();
            if (name == "--nodes" || name == "--depth" || name == "--movetime") {
                // The ceilings are 100 plies, a million million nodes, and 86400000 ms, which is
                // 24 hours.
                const long long high = name == "--depth" ? 100 : name == "--nodes" ? 1000000000000LL : 86400000;
                if (ReadCount(name.c_str(), sz, 1, high, n, szError)) return -1;
                options.nBudget = name == "--nodes" ? BUDGET_NODES : name == "--depth" ? BUDGET_DEPTH : BUDGET_MOVETIME;
                options.nBudgetValue = n;
                nBudgets++;
            } else if (name == "--out") options.szOut = value;
            else if (name == "--json") options.szJson = value;
            else if (name == "--html") options.szHtml = value;
            else if (name == "--engine") options.szEngine = value;
            else if (name == "--option") {
                // The name may not be empty but the value may: "Hash=" passes, "=32" does not.
                if (value.find('=') == std::string::npos || value[0] == '=') {
                    szError = "--option needs NAME=VALUE, not \"" + value + "\"";
                    return -1;
                }
                options.engineOptions.push_back(value);
            } else if (name == "--workers") {
                if (ReadCount("--workers", sz, 1, 1024, n, szError)) return -1;
                // The range check has already made sure that the number fits an int.
                options.nWorkers = (int)n;
            } else if (name == "--hash") {
                if (ReadCount("--hash", sz, 1, 65536, n, szError)) return -1;
                options.nHashMb = (int)n;
            } else if (name == "--progress") {
                if (ReadCount("--progress", sz, 1, 86400, n, szError)) return -1;
                options.nProgressSeconds = (int)n;
            } else if (name == "--line") {
                char* end;
                const double d = std::strtod(sz, &end);
                // Written as a negated range so that "nan", which strtod accepts, is refused too:
                // each comparison with it is false.
                if (end == sz || *end != 0 || !(d >= 0 && d <= 100)) {
                    szError = "--line needs a percentage from 0 to 100, not \"" + value + "\"";
                    return -1;
                }
                // Kept as a fraction, like the loss thresholds: 7.5 becomes 0.075.
                options.dLineLoss = d / 100;
            } else if (name == "--shard") {
                int k = 0, nShards = 0;
                char tail;
                // The extra %c catches trailing text: "2/4" converts two items and passes, "2/4x"
                // converts three and "2" only one, and both are refused.
                if (std::sscanf(sz, "%d/%d%c", &k, &nShards, &tail) != 2 || nShards < 1 || k < 1 || k > nShards) {
                    szError = "--shard needs K/N with K from 1 to N, not \"" + value + "\"";
                    return -1;
                }
                options.nShard = k;
                options.nShards = nShards;
            }
            continue;
        }
        options.files.push_back(arg);
    }
    // These checks wait until all the words are read because options and files may come in any
    // order.
    if (nBudgets > 1) {
        szError = "give one budget: --nodes, --depth or --movetime";
        return -1;
    }
    if (options.files.empty()) {
        szError = options.bMerge ? "--merge needs the shards' outputs" : "no input files (vardeno-analyse --help)";
        return -1;
    }
    if (options.bMerge && options.szOut.empty() && options.szJson.empty() && options.szHtml.empty()) {
        szError = "--merge needs --out, --json or --html for what it joins";
        return -1;
    }
    // "--shard 1/1" gets through, being the same as the default of one whole run.
    if (options.bMerge && options.nShards > 1) {
        szError = "--merge joins shards; it takes no --shard";
        return -1;
    }
    return 0;
}
