#pragma once

#include <cstdio>

#include "core/log.h"

#if VARDENO_BITS == 64
const char VERSION_NAME[] = "Vardeno 0.86-64-ZT";
const char BANNER_BITS_LINE[] = "# 64-bit version                  #\n";
#elif VARDENO_BITS == 32
const char VERSION_NAME[] = "Vardeno 0.86-32-ZT";
const char BANNER_BITS_LINE[] = "# 32-bit version                  #\n";
#else
#error "VARDENO_BITS must be 32 or 64"
#endif
const char BUILD_DATE[] = "(12/21/12)";

const int LINE_SIZE = 16384;  // room for a UCI position line of a long game

extern char szLine[LINE_SIZE];  // last line read, its newline included: at most 255 characters, in UCI 16383
extern char szCommand[256];  // first word of szLine
extern int bInputIsPipe;     // standard input is a pipe or file, not a terminal
extern int bXboard;          // a front end drives us: no prompts, at a terminal neither
extern int bUci;             // the front end speaks UCI: its first command was uci
extern int bFirstCommand;    // no command handled yet: the next one chooses the protocol

// Takes the terminal's typed-ahead input away and ignores the interrupt key.
void SetupConsole();

// Non-zero when ReadCommandLine(0) has something to tell: a line, or the end
// of input.
int InputAvailable();

// With wait 1 blocks until a line arrives; with wait 0 never blocks.
// Returns 1 with a line in szLine and its first word in szCommand, 0 when no
// whole line was waiting or the line holds no word, and -1 at the end of
// input (pipe, file or terminal alike), once the last line has been handed
// over, and at every call after it: the front end's way to let the engine go.
// Both end the process with status 255 when the front end has gone without
// that: standard input cannot be read, or writing to standard output has
// failed (a broken pipe).
int ReadCommandLine(int wait);

// Lines to read before standard input, as if they had come first on it (the
// program's arguments); 0, and nothing taken, when they do not fit.
int PutLinesBeforeInput(int count, const char* const* lines);

// Drops what is buffered of standard input and forgets that it ended, so that
// reading starts afresh (a fuzz target's next run).
void ForgetInput();

// "> " for a person at a terminal, while no front end has announced itself.
void PrintPrompt();

void PrintBanner();
