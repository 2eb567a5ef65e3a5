#include "engine/config.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/platform.h"
#include "egtb/egtb.h"
#include "egtb/syzygy.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "search/hash.h"
#include "search/level.h"
#include "search/search.h"

// Leading blanks, an optional sign, then digits up to the first non-digit;
// no digits give 0, and values past the int range stop at its ends.
static int ReadInteger(const char* p) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
    int sign = 1;
    if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; p++)
        if (value <= INT_MAX) value = value * 10 + (*p - '0');
    value *= sign;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return (int)value;
}

// A size without a table (no digits, 0 or less) keeps the default.
static uint32_t HashEntriesFromSetting(int megabytes) {
    return megabytes > 0 ? HashEntriesForMegabytes(megabytes) : DEFAULT_HASH_ENTRIES;
}

static int KeyMatches(const char* szText, const char* szKey) {
    return strncasecmp(szText, szKey, strlen(szKey)) == 0;
}

static void ReadFolder(const char* szText) {
    // The key is known by its first ten letters; the eleventh is taken for the "=".
    egtbFolder[0] = 0;
    if (strlen(szText) > 11) snprintf(egtbFolder, sizeof egtbFolder, "%s", szText + 11);
    char* cut = strrchr(egtbFolder, '\n');
    if (cut) *cut = 0;
    cut = strchr(egtbFolder, ' ');
    if (cut) *cut = 0;
}

// The rest of the line is the path, blanks and all, but for the blanks and
// line end at its end.
static void ReadSyzygyPath(const char* szValue) {
    snprintf(syzygyPath, sizeof syzygyPath, "%s", szValue);
    size_t length = strlen(syzygyPath);
    while (length > 0 && (syzygyPath[length - 1] == '\n' || syzygyPath[length - 1] == ' ' ||
                          syzygyPath[length - 1] == '\t' || syzygyPath[length - 1] == '\r'))
        syzygyPath[--length] = 0;
}

static int Clamped(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

void ResetSettings() {
    bLog = 0;
    settings = EngineSettings{};
    settings.bOwnBook = 1;
    nHashEntries = DEFAULT_HASH_ENTRIES;
    nThreads = 1;
    nEgtbCompression = DEFAULT_EGTB_COMPRESSION;
    egtbFolder[0] = 0;
    syzygyPath[0] = 0;
    nSyzygyProbeDepth = DEFAULT_SYZYGY_PROBE_DEPTH;
    bSyzygy50MoveRule = 1;
    nSyzygyProbeLimit = DEFAULT_SYZYGY_PROBE_LIMIT;
    bLimitStrength = 0;
    nLevelElo = FULL_STRENGTH_ELO;
    nLevelSeed = 0;
}

int ThreadCount(int requested) { return requested < 1 ? 1 : requested > MAX_THREADS ? MAX_THREADS : requested; }

void ReadConfig() {
    // Only a regular file is read: anything else of that name (a folder, a
    // named pipe, which would hold the start for ever) counts as missing.
    FILE* file = OpenRegularFile("Vardeno.ini", "r", nullptr);
    if (!file) {
        // A comment line, so that a front end reading it before the features is not put off.
        printf("# Vardeno.ini initialization file not found!\n");
        return;
    }
    char szText[256];
    while (fgets(szText, sizeof szText, file) && szText[0] != 0) {
        // Text mode on Windows drops the CR of a CR LF line end; do the same here.
        size_t length = strlen(szText);
        if (length >= 2 && szText[length - 2] == '\r' && szText[length - 1] == '\n') {
            szText[length - 2] = '\n';
            szText[length - 1] = 0;
        }

        if (KeyMatches(szText, "logfile="))
            bLog = szText[8] == '1';
        else if (KeyMatches(szText, "kibitz="))
            settings.bKibitz = szText[7] == '1';
        else if (KeyMatches(szText, "resign="))
            settings.nResign = ReadInteger(szText + 7);
        else if (KeyMatches(szText, "hashsize="))
            nHashEntries = HashEntriesFromSetting(ReadInteger(szText + 9));
        else if (KeyMatches(szText, "egtbcompressiontype="))
            nEgtbCompression = ReadInteger(szText + 20);
        else if (KeyMatches(szText, "egtbfolder"))
            ReadFolder(szText);
        else if (KeyMatches(szText, "syzygypath="))
            ReadSyzygyPath(szText + 11);
        else if (KeyMatches(szText, "syzygyprobedepth="))
            nSyzygyProbeDepth = Clamped(ReadInteger(szText + 17), 1, MAX_SYZYGY_PROBE_DEPTH);
        else if (KeyMatches(szText, "syzygy50moverule="))
            bSyzygy50MoveRule = szText[17] != '0';
        else if (KeyMatches(szText, "syzygyprobelimit="))
            nSyzygyProbeLimit = Clamped(ReadInteger(szText + 17), 0, MAX_SYZYGY_MEN);
        else if (KeyMatches(szText, "limitstrength="))
            bLimitStrength = szText[14] == '1';
        else if (KeyMatches(szText, "elo="))
            nLevelElo = Clamped(ReadInteger(szText + 4), MIN_LEVEL_ELO, FULL_STRENGTH_ELO);
        else if (KeyMatches(szText, "cores="))
            nThreads = ThreadCount(ReadInteger(szText + 6));
        else if (KeyMatches(szText, "smp="))
            settings.bSmpFeatures = szText[4] == '1';
    }
    fclose(file);
}
