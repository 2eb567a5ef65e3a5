#pragma once

#include <string>

// What the analyser asks of the system about itself, one file a system.

// The folder the running program lies in, empty when the system does not say.
std::string ProgramFolder();

// 1 when standard error is a terminal a person watches.
int ErrorIsTerminal();

// Has Ctrl-C (or a request to end) set the flag that InterruptRequested reads.
void CatchInterrupt();
int InterruptRequested();

// The engine program's file name on this system: "vardeno64", "vardeno64.exe".
std::string EngineFileName();
