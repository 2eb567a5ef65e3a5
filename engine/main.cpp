/*
 * Chooses from the command line what the process does. With no arguments, or with a genfens line
 * to run first, it calls StartUp and then StartEngine, which stays in the engine loop. The help,
 * version and bench branches print their result and return 0 without StartUp, so they show no
 * banner. A command line that no branch accepts falls through to the usage text and status 2.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/platform.h"
#include "engine/console.h"
#include "engine/startup.h"
#include "search/bench.h"

// The two %d take their values in order: VARDENO_BITS completes the program name, BENCH_DEPTH the
// default depth in the bench entry.
static void PrintUsage(FILE* out) {
    fprintf(out,
            "Usage: vardeno%d [--help | --version | bench [depth]]\n"
            "\n"
            "Vardeno is a chess engine. A graphical front end (xboard, WinBoard, any UCI\n"
            "GUI) or a chess-server client starts it and talks with it on standard input\n"
            "and output: in the xboard protocol, or in UCI when its first command is uci.\n"
            "Started by hand, it prompts with \"> \" and takes commands typed at the\n"
            "console:\n"
            "  new, go, force, moves such as e2e4 or e7e8q, undo, remove, setboard <FEN>,\n"
            "  sd <depth>, st <seconds>, level <moves> <base> <increment>, time <centiseconds>,\n"
            "  hard, easy, post, nopost, analyze, exit, eval, perft <depth>, divide <depth>, quit\n"
            "\n"
            "It reads its settings from Vardeno.ini and its opening book from mainbook.bin,\n"
            "tourbook.bin, random1.bin and random2.bin in the directory it runs in, and\n"
            "with logfile=1 writes logs/Vardeno-<seconds>.log there.\n"
            "\n"
            "  --help         this text\n"
            "  --version      the version\n"
            "  bench [depth]  searches the bench positions (depth %d unless given), prints\n"
            "                 the total node count and ends\n"
            "  \"genfens N seed S book <file|None>\" [\"command\" ...]\n"
            "                 starts the engine with these lines before its input, each\n"
            "                 argument one: N openings from the seed, for testing frameworks\n",
            VARDENO_BITS, BENCH_DEPTH);
}

int main(int argc, char** argv) {
    if (argc == 1) {
        StartUp();
        RunWithLargeStack(StartEngine);
        return 0;
    }
    // The count is part of the test: "--help x" matches nothing below either and ends with status
    // 2.
    if (strcmp(argv[1], "--help") == 0 && argc == 2) {
        PrintUsage(stdout);
        return 0;
    }
    if (strcmp(argv[1], "--version") == 0 && argc == 2) {
        printf("%s\n", VERSION_NAME);
        return 0;
    }
    // A testing framework's command lines, genfens first: read before the input.
    if (strncmp(argv[1], "genfens", 7) == 0 && (argv[1][7] == 0 || argv[1][7] == ' ') &&
        PutLinesBeforeInput(argc - 1, argv + 1)) {
        // Reached only if PutLinesBeforeInput returned true; otherwise the genfens word fails the
        // bench test too and the usage text follows.
        StartUp();
        RunWithLargeStack(StartEngine);
        return 0;
    }
    if (strcmp(argv[1], "bench") == 0 && argc <= 3) {
        if (argc == 3) nBenchDepth = atoi(argv[2]);
        // Without a depth argument nBenchDepth keeps BENCH_DEPTH. atoi gives 0 for text such as
        // "abc", which is out of range and so ends in the usage text, while "12x" runs at depth
        // 12.
        if (nBenchDepth >= 1 && nBenchDepth <= 64) {
            RunWithLargeStack(PrintBench);
            return 0;
        }
    }
    PrintUsage(stderr);
    return 2;
}
