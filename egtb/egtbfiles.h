#pragma once

// A tablebase file kept from the probing code, and why.
struct RefusedFile {
    char szPath[512];      // as the probing code would open it, e.g. "/tb/kpk.gtb.cp4"
    const char* szReason;  // e.g. "index runs past the end of the file"
};

// 1 when every tablebase file that the probing code could open for these
// folders (separated by ";") and this compression scheme (0 to 9) holds what
// the probing code reads from it; 0 with the first file that does not in refused.
int CheckTablebaseFiles(const char* szFolders, int nScheme, RefusedFile& refused);
