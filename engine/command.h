#pragma once

// Handles the line in szLine whose first word is szCommand: a protocol or
// test command, or else a move. Returns after every command but quit and
// exit, which end the process.
void HandleCommand();

// Handles a command line that waits on the input, if a whole one does; the
// search calls it at its polls.
void HandleWaitingCommand();

// Ends the process: statistics into the log, tables freed, log and
// tablebases closed, status 0.
[[noreturn]] void ShutDown();
