#include "core/log.h"

#include <cerrno>
#include <cstdarg>
#include <ctime>

#include "core/platform.h"

int bLog;
FILE* logFile;

// Engines started in the same second in one folder (a front end's probe, two
// engines of one match) each get a file of their own: a name that is taken
// gets a suffix, and no existing file is ever opened.
const int MAX_LOG_SUFFIX = 99;

void OpenLog() {
    logFile = nullptr;
    if (CreateFolder("logs") == 0) {
        const long long seconds = (long long)time(nullptr);
        for (int suffix = 1; suffix <= MAX_LOG_SUFFIX && !logFile; suffix++) {
            char szName[64];
            if (suffix == 1)
                snprintf(szName, sizeof szName, "logs" PATH_SEPARATOR "Vardeno-%lld.log", seconds);
            else
                snprintf(szName, sizeof szName, "logs" PATH_SEPARATOR "Vardeno-%lld-%d.log", seconds, suffix);
            logFile = CreateNewFile(szName);
            if (!logFile && errno != EEXIST) break;
        }
    }
    if (!logFile) bLog = 0;
}

void CloseLog() {
    if (logFile) fclose(logFile);
    logFile = nullptr;
    bLog = 0;
}

void WriteLog(const char* szFormat, ...) {
    if (!bLog || !logFile) return;
    va_list args;
    va_start(args, szFormat);
    vfprintf(logFile, szFormat, args);
    va_end(args);
    // Flushed at once, so a crash leaves the lines that led to it.
    fflush(logFile);
}
