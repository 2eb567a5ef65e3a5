#pragma once

// The settings a run starts with before Vardeno.ini is read: no log, no
// kibitz, no resigning, 128 megabytes of table, one thread, no tablebase
// folder, compression scheme 4.
void ResetSettings();

// Reads Vardeno.ini from the current directory into bLog, bKibitz, nResign,
// nHashEntries, nEgtbCompression, egtbFolder, nThreads and bSmpFeatures. Settings without a line keep
// their values; a missing file is reported on standard output.
void ReadConfig();

// A thread count within 1 to MAX_THREADS.
int ThreadCount(int requested);
