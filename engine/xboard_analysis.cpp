#include "engine/xboard_analysis.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/movegen.h"
#include "board/notation.h"
#include "core/log.h"
#include "egtb/egtb.h"
#include "egtb/syzygy.h"
#include "engine/command.h"
#include "engine/config.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "search/hash.h"
#include "search/level.h"
#include "search/search.h"

// The root moves left by exclude and include, and the position they belong to.
struct Exclusions {
    int bActive;          // 0: every move
    uint64_t sig;         // the game position they were given in
    uint32_t nGameMove;
    RootMoves allowed;
};

static Exclusions exclusions;

static bool ForThisPosition() {
    return exclusions.bActive && exclusions.sig == game.position.sig && exclusions.nGameMove == game.nGameMove;
}

static int FindAllowed(const Move& move) {
    for (int i = 0; i < exclusions.allowed.nCount; i++) {
        if (SameMove(exclusions.allowed.moves[i], move)) return i;
    }
    return -1;
}

// A running analysis starts again on the new set; with no move left it goes
// on with the old one until a move is included again.
static void RestartAnalysis() {
    if (nEngineMode != ENGINE_ANALYZING) return;
    if (exclusions.bActive && exclusions.allowed.nCount == 0) return;
    nEngineCommand = COMMAND_STOP;
}

// The move named after the command word, or the word "all".
static const char* Argument() {
    static char szWord[256];
    szWord[0] = 0;
    sscanf(szLine, "%*s %255s", szWord);
    return szWord;
}

static void ChangeExclusions(bool include) {
    const char* szMove = Argument();
    if (strcmp(szMove, "all") == 0) {
        exclusions.bActive = !include;
        exclusions.sig = game.position.sig;
        exclusions.nGameMove = game.nGameMove;
        exclusions.allowed.nCount = 0;
        WriteLog("< Finished %s all\n", szCommand);
        RestartAnalysis();
        return;
    }
    Move move;
    if (!MatchInputMove(game.position, szMove, move)) {
        WriteLog("< %s: no move %s here\n", szCommand, szMove);
        return;
    }
    if (!ForThisPosition()) {
        if (include) return;  // every move is in already
        // Every move of the position, less the one excluded below.
        exclusions.bActive = 1;
        exclusions.sig = game.position.sig;
        exclusions.nGameMove = game.nGameMove;
        uint16_t count;
        GenerateMoves(game.position, exclusions.allowed.moves, count, 0);
        exclusions.allowed.nCount = count;
    }
    const int index = FindAllowed(move);
    if (include && index < 0) {
        exclusions.allowed.moves[exclusions.allowed.nCount++] = move;
    } else if (!include && index >= 0) {
        exclusions.allowed.moves[index] = exclusions.allowed.moves[--exclusions.allowed.nCount];
    } else {
        return;
    }
    WriteLog("< Finished %s %s\n", szCommand, szMove);
    RestartAnalysis();
}

void HandleExclude() { ChangeExclusions(false); }

void HandleInclude() { ChangeExclusions(true); }

void ForgetExclusions() { exclusions.bActive = 0; }

void ChooseXboardRootMoves() {
    if (ForThisPosition())
        rootMoves = exclusions.allowed;
    else
        rootMoves.nCount = 0;
}

// The names a GUI shows in its engine dialog. The protocol allows blanks in
// a name, but some front ends (python-chess) split the feature at blanks.
const char OPTION_MULTI_PV[] = "MultiPV";
const char OPTION_THREADS[] = "Threads";
const char OPTION_HASH[] = "Hash";
const char OPTION_CLEAR_HASH[] = "Clear_Hash";
const char OPTION_BOOK[] = "Book";
const char OPTION_EGTB_FOLDER[] = "EGTB_Folder";
const char OPTION_EGTB_COMPRESSION[] = "EGTB_Compression";
const char OPTION_MOVER_SCORES[] = "Side_To_Move_Scores";
const char OPTION_PROTOCOL_MATES[] = "Mates_As_100000_Plus_Moves";
const char OPTION_SYZYGY_PROBE_DEPTH[] = "SyzygyProbeDepth";
const char OPTION_SYZYGY_50_MOVE_RULE[] = "Syzygy50MoveRule";
const char OPTION_SYZYGY_PROBE_LIMIT[] = "SyzygyProbeLimit";
const char OPTION_LIMIT_STRENGTH[] = "UCI_LimitStrength";
const char OPTION_ELO[] = "UCI_Elo";
const char OPTION_LEVEL_SEED[] = "LevelSeed";

void PrintOptionFeatures() {
    printf("feature option=\"%s -spin %d 1 %d\"\n", OPTION_MULTI_PV, nMultiPv, MAX_LINES);
    // Where the GUI sends cores and memory, they set threads and hash.
    if (!settings.bSmpFeatures) {
        printf("feature option=\"%s -spin %d 1 %d\"\n", OPTION_THREADS, nThreads, MAX_THREADS);
        printf("feature option=\"%s -spin %u %d %d\"\n", OPTION_HASH, nHashEntries / 65536, MIN_HASH_MB, MAX_HASH_MB);
    }
    printf("feature option=\"%s -button\"\n", OPTION_CLEAR_HASH);
    printf("feature option=\"%s -check %d\"\n", OPTION_BOOK, settings.bOwnBook);
    printf("feature option=\"%s -path %s\"\n", OPTION_EGTB_FOLDER, egtbFolder);
    printf("feature option=\"%s -spin %d 0 9\"\n", OPTION_EGTB_COMPRESSION, nEgtbCompression);
    printf("feature option=\"%s -check %d\"\n", OPTION_MOVER_SCORES, settings.bMoverScores);
    printf("feature option=\"%s -check %d\"\n", OPTION_PROTOCOL_MATES, settings.bProtocolMates);
    printf("feature option=\"%s -spin %d 1 %d\"\n", OPTION_SYZYGY_PROBE_DEPTH, nSyzygyProbeDepth,
           MAX_SYZYGY_PROBE_DEPTH);
    printf("feature option=\"%s -check %d\"\n", OPTION_SYZYGY_50_MOVE_RULE, bSyzygy50MoveRule);
    printf("feature option=\"%s -spin %d 0 %d\"\n", OPTION_SYZYGY_PROBE_LIMIT, nSyzygyProbeLimit, MAX_SYZYGY_MEN);
    printf("feature option=\"%s -check %d\"\n", OPTION_LIMIT_STRENGTH, bLimitStrength);
    printf("feature option=\"%s -spin %d %d %d\"\n", OPTION_ELO, nLevelElo, MIN_LEVEL_ELO, FULL_STRENGTH_ELO);
    printf("feature option=\"%s -spin %u 0 %d\"\n", OPTION_LEVEL_SEED, nLevelSeed, INT32_MAX);
}

void HandleOption() {
    // The name runs from after the command word to the "=", the value to the line end.
    char szName[256], szValue[256] = "";
    const char* p = strstr(szLine, szCommand) + strlen(szCommand);
    while (*p == ' ' || *p == '\t') p++;
    snprintf(szName, sizeof szName, "%s", p);
    szName[strcspn(szName, "\r\n")] = 0;
    char* szEquals = strchr(szName, '=');
    if (szEquals) {
        *szEquals = 0;
        snprintf(szValue, sizeof szValue, "%s", szEquals + 1);
    }

    // The tables and the tablebases change only while no search reads them.
    // A running search keeps its table, which is resized before the next one.
    const bool tablebases = strcmp(szName, OPTION_EGTB_FOLDER) == 0 || strcmp(szName, OPTION_EGTB_COMPRESSION) == 0;
    if (tablebases && DeferToLoop(COMMAND_STOP)) return;

    if (strcmp(szName, OPTION_MULTI_PV) == 0) {
        // A GUI's more and fewer buttons: the analysis shows the new count at once.
        const int lines = ClampedNumber(szValue, 1, MAX_LINES);
        if (lines != nMultiPv && nEngineMode == ENGINE_ANALYZING) nEngineCommand = COMMAND_STOP;
        nMultiPv = lines;
    } else if (strcmp(szName, OPTION_THREADS) == 0) {
        nThreads = ThreadCount(atoi(szValue));
    } else if (strcmp(szName, OPTION_HASH) == 0) {
        const int megabytes = ClampedNumber(szValue, MIN_HASH_MB, MAX_HASH_MB);
        if (nEngineMode == ENGINE_IDLE)
            ResizeHash(megabytes);
        else
            engine.nPendingHashMb = megabytes;
    } else if (strcmp(szName, OPTION_CLEAR_HASH) == 0) {
        ClearHashTables(1);
    } else if (strcmp(szName, OPTION_BOOK) == 0) {
        settings.bOwnBook = atoi(szValue) != 0;
    } else if (strcmp(szName, OPTION_EGTB_FOLDER) == 0) {
        snprintf(egtbFolder, sizeof egtbFolder, "%s", szValue);
        RestartTablebases();
    } else if (strcmp(szName, OPTION_EGTB_COMPRESSION) == 0) {
        nEgtbCompression = ClampedNumber(szValue, 0, 9);
        RestartTablebases();
    } else if (strcmp(szName, OPTION_SYZYGY_PROBE_DEPTH) == 0) {
        nSyzygyProbeDepth = ClampedNumber(szValue, 1, MAX_SYZYGY_PROBE_DEPTH);
    } else if (strcmp(szName, OPTION_SYZYGY_50_MOVE_RULE) == 0) {
        bSyzygy50MoveRule = atoi(szValue) != 0;
    } else if (strcmp(szName, OPTION_SYZYGY_PROBE_LIMIT) == 0) {
        nSyzygyProbeLimit = ClampedNumber(szValue, 0, MAX_SYZYGY_MEN);
        LimitSyzygyMen();
    } else if (strcmp(szName, OPTION_LIMIT_STRENGTH) == 0) {
        bLimitStrength = atoi(szValue) != 0;
    } else if (strcmp(szName, OPTION_ELO) == 0) {
        nLevelElo = ClampedNumber(szValue, MIN_LEVEL_ELO, FULL_STRENGTH_ELO);
    } else if (strcmp(szName, OPTION_LEVEL_SEED) == 0) {
        nLevelSeed = (uint32_t)ClampedNumber(szValue, 0, INT32_MAX);
        SeedLevel();
    } else if (strcmp(szName, OPTION_MOVER_SCORES) == 0) {
        settings.bMoverScores = atoi(szValue) != 0;
    } else if (strcmp(szName, OPTION_PROTOCOL_MATES) == 0) {
        settings.bProtocolMates = atoi(szValue) != 0;
    } else {
        printf("Error (unknown option): %s\n", szName);
        WriteLog("< option %s unknown\n", szName);
        return;
    }
    WriteLog("< Finished option %s=%s\n", szName, szValue);
}

void HandleEgtpath() {
    // egtpath KIND PATH: the path is the rest of the line, blanks and all.
    char szKind[32] = "", szPath[SYZYGY_PATH_SIZE] = "";
    const char* p = strstr(szLine, szCommand) + strlen(szCommand);
    while (*p == ' ' || *p == '\t') p++;
    size_t length = strcspn(p, " \t\r\n");
    snprintf(szKind, sizeof szKind, "%.*s", (int)length, p);
    p += length;
    while (*p == ' ' || *p == '\t') p++;
    snprintf(szPath, sizeof szPath, "%s", p);
    length = strcspn(szPath, "\r\n");
    while (length > 0 && (szPath[length - 1] == ' ' || szPath[length - 1] == '\t')) length--;
    szPath[length] = 0;

    const bool syzygy = strcmp(szKind, "syzygy") == 0;
    if (!syzygy && strcmp(szKind, "gaviota") != 0) {
        printf("Error (unknown tablebase kind): %s\n", szKind);
        WriteLog("< egtpath %s unknown\n", szKind);
        return;
    }
    // The helpers probe the tables: a search stops first, and an analysis
    // starts again with the new ones.
    if (DeferToLoop(COMMAND_STOP)) return;
    if (syzygy) {
        snprintf(syzygyPath, sizeof syzygyPath, "%s", szPath);
        RestartSyzygy();
    } else if (strlen(szPath) >= sizeof egtbFolder) {
        printf("# Gaviota folder too long, keeping %s\n", egtbFolder);
        return;
    } else {
        snprintf(egtbFolder, sizeof egtbFolder, "%s", szPath);
        RestartTablebases();
    }
    WriteLog("< Finished egtpath %s %s\n", szKind, szPath);
}
