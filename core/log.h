#pragma once

#include <cstdio>

// The log of a run: every layer writes its diagnostics here while bLog is set.
extern int bLog;       // write the log file (logfile= in the settings)
extern FILE* logFile;  // the log of this run, while bLog

// Creates logs/Vardeno-<seconds>.log, or with a suffix (-2, -3 ...) when
// that name is taken; clears bLog when no file can be made.
void OpenLog();
void CloseLog();

// printf into the log while bLog; each call reaches the file at once.
void WriteLog(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));
