#include "engine/xboard_analysis.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "board/movegen.h"
#include "board/notation.h"
#include "core/log.h"
#include "egtb/syzygy.h"
#include "engine/command.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "engine/settings.h"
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

// The settings table's options for a GUI's engine dialog, with the values in
// force. The protocol allows blanks in a name, but some front ends
// (python-chess) split the feature at blanks: the names hold none.
void PrintOptionFeatures() {
    for (int i = 0; i < nSettings; i++) {
        const Setting& s = settingTable[i];
        if (!s.szXboard) continue;
        // Where the GUI sends cores and memory, they set threads and hash.
        if ((s.nFlags & SETTING_SMP_COMMAND) && settings.bSmpFeatures) continue;
        const int value = SettingValue(s);
        if (s.nKind == SETTING_SPIN)
            printf("feature option=\"%s -spin %d %d %d\"\n", s.szXboard, value, s.nLow, s.nHigh);
        else if (s.nKind == SETTING_CHECK)
            printf("feature option=\"%s -check %d\"\n", s.szXboard, value);
        else if (s.nKind == SETTING_STRING)
            printf("feature option=\"%s %s %s\"\n", s.szXboard, (s.nFlags & SETTING_XBOARD_FILE) ? "-file" : "-path",
                   s.szText);
        else
            printf("feature option=\"%s -button\"\n", s.szXboard);
    }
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
    const Setting* setting = FindXboardOption(szName);
    if (!setting) {
        printf("Error (unknown option): %s\n", szName);
        WriteLog("< option %s unknown\n", szName);
        return;
    }
    SetFromFrontEnd(*setting, szName, szValue);
    WriteLog("< Finished option %s=%s\n", szName, szValue);
}

bool HandleSettingCommand() {
    // The word after the command: the kind of tablebase for egtpath.
    const char* p = strstr(szLine, szCommand) + strlen(szCommand);
    while (*p == ' ' || *p == '\t') p++;
    char szFirst[32];
    size_t length = strcspn(p, " \t\r\n");
    snprintf(szFirst, sizeof szFirst, "%.*s", (int)length, p);
    bool known;
    const Setting* setting = FindXboardCommand(szCommand, szFirst, known);
    if (!known) return false;
    if (!setting) {
        // A command of several settings whose first word names none of them: egtpath's.
        printf("Error (unknown tablebase kind): %s\n", szFirst);
        WriteLog("< %s %s unknown\n", szCommand, szFirst);
        return true;
    }

    char szValue[SYZYGY_PATH_SIZE];
    if (setting->nKind != SETTING_STRING) {
        // memory n, cores n: the number after the command.
        snprintf(szValue, sizeof szValue, "%s", p);
        szValue[strcspn(szValue, "\r\n")] = 0;
        SetFromFrontEnd(*setting, szCommand, szValue);
        WriteLog("< Finished %s %s\n", szCommand, szValue);
        PrintPrompt();
        return true;
    }
    // egtpath KIND PATH: the path is the rest of the line, blanks and all, but
    // for those at its end.
    p += length;
    while (*p == ' ' || *p == '\t') p++;
    snprintf(szValue, sizeof szValue, "%s", p);
    length = strcspn(szValue, "\r\n");
    while (length > 0 && (szValue[length - 1] == ' ' || szValue[length - 1] == '\t')) length--;
    szValue[length] = 0;
    if (strlen(szValue) >= setting->nTextSize) {
        printf("# %c%s folder too long, keeping %s\n", toupper((unsigned char)szFirst[0]), szFirst + 1,
               setting->szText);
        return true;
    }
    SetFromFrontEnd(*setting, setting->szCommand, szValue);
    WriteLog("< Finished %s %s\n", setting->szCommand, szValue);
    return true;
}
