#pragma once

// Reads the settings, opens the log, sets the start values and prints the banner.
void StartUp();

// Builds the tables, starts a game and runs the engine loop; never returns.
void StartEngine();

// The state a run starts with: the engine's control (posting, no side), the
// search limits (no pondering, the poll and target times), no protocol
// chosen yet, the UCI options' defaults.
void SetStartSettings();

// A new game with the engine idle, and the search reading commands through
// the interpreter and reporting to the front end.
void StartIdle();

extern int nBenchDepth;  // depth of PrintBench, BENCH_DEPTH unless a command line says otherwise

// The bench as a program runs it: every position at nBenchDepth, one line
// each, the time, the signature line "Bench: <nodes>", and last
// "<nodes> nodes <speed> nps".
void PrintBench();
