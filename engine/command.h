#pragma once

#include <cstddef>
#include <cstdint>

#include "search/search.h"

// The command interpreter: the first command chooses the protocol, and each
// line goes to the xboard or the UCI front end. What both front ends do is
// written here once.

// Handles the line in szLine whose first word is szCommand: a protocol or
// test command, or else a move. Returns after every command but quit and
// exit, which end the process.
void HandleCommand();

// Reads the next line, waiting for one with wait 1, and handles it. At the
// end of input the engine ends with status 0, as on quit; a running UCI
// search first ends as on stop and gives its bestmove.
void HandleNextLine(int wait);

// Handles a command line that waits on the input, if a whole one does, or
// the end of input; the search calls it at its polls.
void HandleWaitingCommand();

// Room of a thinking line or an info line, its line end included.
const int REPORT_TEXT_SIZE = 512;

// Appends to a text of size bytes what fits of szMore; false when it did not fit.
bool AppendText(char* szText, size_t size, const char* szMore);

// Hands a report of the search to the front end in use.
void ReportSearch(const SearchReport& report);

// Tells the front end in use which root move the search starts on.
void ReportCurrentMove(const Move& move, int number);

// Stops a running search with the request. A pondering search first gives
// its expected reply back, so that the game position is the real one again.
void StopSearch(int command);

// A command that would change the game under a running search stops the
// search with the given request and asks the loop for the same line again,
// which the loop hands over once the search has unwound. Returns 1 when the
// command has to wait for that; on its second pass it runs.
int DeferToLoop(int command);

// Gives the transposition table the megabytes asked for (xboard's memory,
// UCI's Hash), saying so in the front end's words when the memory cannot be
// had; ends the program when no table is left at all.
void ResizeHash(int megabytes);

// Starts the tablebases afresh on egtbFolder and nEgtbCompression.
void RestartTablebases();

// Starts the Syzygy tables afresh on syzygyPath, telling the front end what
// was found and refused.
void RestartSyzygy();

// Checks the polyglot book just named, saying in the front end's words why it
// is refused.
void RestartPolyglotBook();

// Prints the text as a comment line of the xboard protocol ("# ").
void TellComment(const char* szText);

// Ends the process: the pongs still held answered, statistics into the log,
// tables freed, log and tablebases closed, status 0.
[[noreturn]] void ShutDown();

// Ends the process when the hash table cannot be had: status 0.
[[noreturn]] void EndWithoutHashTable();
