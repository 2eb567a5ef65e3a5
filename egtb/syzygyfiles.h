#pragma once

#include <cstddef>
#include <cstdint>

// What a Syzygy table file holds.
enum { SYZYGY_WDL, SYZYGY_DTZ };

// 1 when the bytes hold what the probing code reads from the table of this
// material ("KRPvKR": the White men, 'v', the Black men, kings first, then
// Q R B N P) and kind; 0 with the reason (a static text) in szReason.
int CheckSyzygyData(const uint8_t* data, size_t size, const char* szTable, int nKind, const char*& szReason);

// The same for the file at szPath: a regular file, read whole or in the parts the check needs.
int CheckSyzygyFile(const char* szPath, const char* szTable, int nKind, const char*& szReason);
