#include "engine/settings.h"

#include <cassert>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "board/castling.h"
#include "book/polyglot.h"
#include "core/log.h"
#include "egtb/egtb.h"
#include "egtb/syzygy.h"
#include "engine/command.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "search/hash.h"
#include "search/level.h"
#include "search/search.h"

const int MAX_MOVE_OVERHEAD = 5000;
const int DEFAULT_MOVE_OVERHEAD = 50;  // ms kept back for the GUI and the pipes
const int MB_ENTRIES = 65536;          // 16-byte slots in a megabyte

// The table's size in megabytes, and the size the next allocation takes.
static int HashMegabytes() { return (int)(nHashEntries / MB_ENTRIES); }
static void PutHashSize(int megabytes) { nHashEntries = HashEntriesForMegabytes(megabytes); }

static void ClearHash() { ClearHashTables(1); }

// Chess960 under UCI: castling from the position's own squares, written as
// the king taking its rook.
static int Chess960() { return bChess960; }
static void PutChess960(int on) {
    bChess960 = on;
    nCastlingText = on ? CASTLING_KING_TAKES_ROOK : CASTLING_KING_STEP;
}

static int LevelSeed() { return (int)nLevelSeed; }
static void PutLevelSeed(int seed) { nLevelSeed = (uint32_t)seed; }

const Setting settingTable[] = {
    {.szUci = "Hash", .szXboard = "Hash", .szCommand = "memory", .szIni = "hashsize=", .nKind = SETTING_SPIN,
     .nLow = MIN_HASH_MB, .nHigh = MAX_HASH_MB, .nDefault = (int)(DEFAULT_HASH_ENTRIES / MB_ENTRIES),
     .Get = HashMegabytes, .Put = PutHashSize, .Take = ResizeHash, .nDuringSearch = DURING_SEARCH_AFTER,
     .nFlags = SETTING_SMP_COMMAND | SETTING_FILE_DEFAULT},
    {.szUci = "Threads", .szXboard = "Threads", .szCommand = "cores", .szIni = "cores=", .nKind = SETTING_SPIN,
     .nLow = 1, .nHigh = MAX_THREADS, .nDefault = 1, .pnValue = &nThreads, .nDuringSearch = DURING_SEARCH_AFTER,
     .nFlags = SETTING_SMP_COMMAND},
    {.szUci = "Clear Hash", .szXboard = "Clear_Hash", .nKind = SETTING_BUTTON, .Use = ClearHash,
     .nDuringSearch = DURING_SEARCH_NOW},
    {.szUci = "Ponder", .nKind = SETTING_CHECK, .nDefault = 0, .pnValue = &limits.bPonder,
     .nDuringSearch = DURING_SEARCH_NOW},
    {.szUci = "OwnBook", .szXboard = "Book", .nKind = SETTING_CHECK, .nDefault = 1,
     .pnValue = &settings.bOwnBook, .nDuringSearch = DURING_SEARCH_NOW},
    // A polyglot book in place of the engine's own, checked once as it is named.
    {.szUci = "BookFile", .szXboard = "BookFile", .szIni = "bookfile=", .nKind = SETTING_STRING,
     .szText = szPolyglotFile, .nTextSize = sizeof szPolyglotFile, .Use = RestartPolyglotBook,
     .nDuringSearch = DURING_SEARCH_AFTER, .nFlags = SETTING_XBOARD_FILE},
    {.szUci = "BookBestMove", .szXboard = "BookBestMove", .nKind = SETTING_CHECK, .nDefault = 0,
     .pnValue = &bPolyglotBest, .nDuringSearch = DURING_SEARCH_NOW},
    {.szUci = "BookDepth", .szXboard = "BookDepth", .nKind = SETTING_SPIN, .nLow = 1, .nHigh = MAX_POLYGLOT_DEPTH,
     .nDefault = DEFAULT_POLYGLOT_DEPTH, .pnValue = &nPolyglotDepth, .nDuringSearch = DURING_SEARCH_NOW},
    {.szUci = "EGTB Folder", .szXboard = "EGTB_Folder", .szCommand = "egtpath gaviota", .szIni = "egtbfolder",
     .nKind = SETTING_STRING, .szText = egtbFolder, .nTextSize = sizeof egtbFolder, .Use = RestartTablebases,
     .nDuringSearch = DURING_SEARCH_RESTART, .nFlags = SETTING_FILE_WORD},
    {.szUci = "EGTB Compression", .szXboard = "EGTB_Compression", .szIni = "egtbcompressiontype=",
     .nKind = SETTING_SPIN, .nLow = 0, .nHigh = 9, .nDefault = DEFAULT_EGTB_COMPRESSION, .pnValue = &nEgtbCompression,
     .Use = RestartTablebases, .nDuringSearch = DURING_SEARCH_RESTART},
    {.szUci = "SyzygyPath", .szCommand = "egtpath syzygy", .szIni = "syzygypath=", .nKind = SETTING_STRING,
     .szText = syzygyPath, .nTextSize = sizeof syzygyPath, .Use = RestartSyzygy,
     .nDuringSearch = DURING_SEARCH_RESTART},
    {.szUci = "SyzygyProbeDepth", .szXboard = "SyzygyProbeDepth", .szIni = "syzygyprobedepth=", .nKind = SETTING_SPIN,
     .nLow = 1, .nHigh = MAX_SYZYGY_PROBE_DEPTH, .nDefault = DEFAULT_SYZYGY_PROBE_DEPTH,
     .pnValue = &nSyzygyProbeDepth, .nDuringSearch = DURING_SEARCH_RESTART},
    {.szUci = "Syzygy50MoveRule", .szXboard = "Syzygy50MoveRule", .szIni = "syzygy50moverule=",
     .nKind = SETTING_CHECK, .nDefault = 1, .pnValue = &bSyzygy50MoveRule,
     .nDuringSearch = DURING_SEARCH_RESTART},
    {.szUci = "SyzygyProbeLimit", .szXboard = "SyzygyProbeLimit", .szIni = "syzygyprobelimit=", .nKind = SETTING_SPIN,
     .nLow = 0, .nHigh = MAX_SYZYGY_MEN, .nDefault = DEFAULT_SYZYGY_PROBE_LIMIT, .pnValue = &nSyzygyProbeLimit,
     .Use = LimitSyzygyMen, .nDuringSearch = DURING_SEARCH_RESTART},
    {.szUci = "Move Overhead", .nKind = SETTING_SPIN, .nLow = 0, .nHigh = MAX_MOVE_OVERHEAD,
     .nDefault = DEFAULT_MOVE_OVERHEAD, .pnValue = &settings.nMoveOverhead, .nDuringSearch = DURING_SEARCH_NOW},
    {.szUci = "MultiPV", .szXboard = "MultiPV", .nKind = SETTING_SPIN, .nLow = 1, .nHigh = MAX_LINES, .nDefault = 1,
     .pnValue = &nMultiPv, .nDuringSearch = DURING_SEARCH_RESTART},
    // xboard's analysis shows White's score unless asked for the mover's, as UCI always does.
    {.szXboard = "Side_To_Move_Scores", .nKind = SETTING_CHECK, .nDefault = 0,
     .pnValue = &settings.bMoverScores, .nDuringSearch = DURING_SEARCH_NOW},
    {.szXboard = "Mates_As_100000_Plus_Moves", .nKind = SETTING_CHECK, .nDefault = 0,
     .pnValue = &settings.bProtocolMates, .nDuringSearch = DURING_SEARCH_NOW},
    // A GUI's analysis: no book move and no level while it is on.
    {.szUci = "UCI_AnalyseMode", .nKind = SETTING_CHECK, .nDefault = 0, .pnValue = &settings.bAnalyseMode,
     .nDuringSearch = DURING_SEARCH_NOW},
    {.szUci = "UCI_ShowWDL", .nKind = SETTING_CHECK, .nDefault = 0, .pnValue = &settings.bShowWdl,
     .nDuringSearch = DURING_SEARCH_NOW},
    // Who the opponent is changes nothing in how the engine plays.
    {.szUci = "UCI_Opponent", .nKind = SETTING_STRING, .nFlags = SETTING_UCI_UNANNOUNCED},
    {.szUci = "UCI_Chess960", .nKind = SETTING_CHECK, .nDefault = 0, .Get = Chess960,
     .Put = PutChess960, .nDuringSearch = DURING_SEARCH_AFTER},
    {.szUci = "UCI_LimitStrength", .szXboard = "UCI_LimitStrength", .szIni = "limitstrength=", .nKind = SETTING_CHECK,
     .nDefault = 0, .pnValue = &bLimitStrength, .nDuringSearch = DURING_SEARCH_AFTER},
    {.szUci = "UCI_Elo", .szXboard = "UCI_Elo", .szIni = "elo=", .nKind = SETTING_SPIN, .nLow = MIN_LEVEL_ELO,
     .nHigh = FULL_STRENGTH_ELO, .nDefault = FULL_STRENGTH_ELO, .pnValue = &nLevelElo,
     .nDuringSearch = DURING_SEARCH_AFTER},
    {.szUci = "LevelSeed", .szXboard = "LevelSeed", .nKind = SETTING_SPIN, .nLow = 0, .nHigh = INT32_MAX,
     .nDefault = 0, .Get = LevelSeed, .Put = PutLevelSeed, .Use = SeedLevel, .nDuringSearch = DURING_SEARCH_AFTER},
    // Vardeno.ini's own: the log, kibitzing, resigning and xboard's smp features.
    {.szIni = "logfile=", .nKind = SETTING_CHECK, .nDefault = 0, .pnValue = &bLog},
    {.szIni = "kibitz=", .nKind = SETTING_CHECK, .nDefault = 0, .pnValue = &settings.bKibitz},
    {.szIni = "resign=", .nKind = SETTING_SPIN, .nLow = INT_MIN, .nHigh = INT_MAX, .nDefault = 0,
     .pnValue = &settings.nResign},
    {.szIni = "smp=", .nKind = SETTING_CHECK, .nDefault = 0,
     .pnValue = &settings.bSmpFeatures},
};

const int nSettings = (int)(sizeof settingTable / sizeof settingTable[0]);

// A value that came while a search ran, for ApplyHeldSettings.
struct HeldSetting {
    int bHeld;
    int nValue;                      // a check's or a spin's
    char szText[SYZYGY_PATH_SIZE];   // a string's
};

static HeldSetting held[sizeof settingTable / sizeof settingTable[0]];

bool ReadNumber(const char* p, long long& value) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
    int sign = 1;
    if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
    const bool digits = *p >= '0' && *p <= '9';
    value = 0;
    for (; *p >= '0' && *p <= '9'; p++)
        if (value <= INT_MAX) value = value * 10 + (*p - '0');
    if (value > INT_MAX) value = INT_MAX + 1LL;
    value *= sign;
    return digits;
}

bool ReadTruth(const char* szText, int& value) {
    static const struct {
        const char* szWord;
        int bValue;
    } words[] = {{"true", 1}, {"on", 1}, {"1", 1}, {"false", 0}, {"off", 0}, {"0", 0}};
    size_t length = strlen(szText);
    while (length > 0 && (szText[length - 1] == ' ' || (szText[length - 1] >= '\t' && szText[length - 1] <= '\r')))
        length--;
    for (const auto& word : words)
        if (length == strlen(word.szWord) && strncasecmp(szText, word.szWord, length) == 0) {
            value = word.bValue;
            return true;
        }
    return false;
}

int SettingValue(const Setting& s) { return s.pnValue ? *s.pnValue : s.Get ? s.Get() : s.nDefault; }

static void StoreNumber(const Setting& s, int value) {
    if (s.pnValue)
        *s.pnValue = value;
    else if (s.Put)
        s.Put(value);
}

static int Clamped(const Setting& s, long long value) {
    return value < s.nLow ? s.nLow : value > s.nHigh ? s.nHigh : (int)value;
}

void ResetSettingValues() {
    for (int i = 0; i < nSettings; i++) {
        const Setting& s = settingTable[i];
        if (s.szText) s.szText[0] = 0;
        if (s.nKind == SETTING_CHECK || s.nKind == SETTING_SPIN) StoreNumber(s, s.nDefault);
        held[i].bHeld = 0;
    }
}

// The settings file's reading: a truth word right after the "=" (a blank
// before it makes it none, and the line changes nothing), a number as
// ReadNumber reads it, none read as 0, then brought into the range; a
// string to the line end, blanks at its end left out.
static void ReadFileValue(const Setting& s, const char* szValue) {
    int truth = 0;
    long long number = 0;
    switch (s.nKind) {
    case SETTING_CHECK:
        if (ReadTruth(szValue, truth)) StoreNumber(s, truth);
        break;
    case SETTING_SPIN:
        ReadNumber(szValue, number);
        StoreNumber(s, (s.nFlags & SETTING_FILE_DEFAULT) && number < s.nLow ? s.nDefault : Clamped(s, number));
        break;
    case SETTING_STRING: {
        snprintf(s.szText, s.nTextSize, "%s", szValue);
        size_t length = strcspn(s.szText, (s.nFlags & SETTING_FILE_WORD) ? " \n" : "\n");
        while (!(s.nFlags & SETTING_FILE_WORD) && length > 0 &&
               (s.szText[length - 1] == ' ' || s.szText[length - 1] == '\t' || s.szText[length - 1] == '\r'))
            length--;
        s.szText[length] = 0;
        break;
    }
    }
}

bool ReadSettingLine(const char* szText) {
    for (const Setting& s : settingTable) {
        if (!s.szIni) continue;
        const size_t length = strlen(s.szIni);
        if (strncasecmp(szText, s.szIni, length) != 0) continue;
        // A key written without its "=" is known by its letters alone: the
        // character after them is taken for the "=".
        const char* szValue = szText + length;
        if (s.szIni[length - 1] != '=' && *szValue) szValue++;
        ReadFileValue(s, szValue);
        return true;
    }
    return false;
}

const Setting* FindUciSetting(const char* szName) {
    for (const Setting& s : settingTable)
        if (s.szUci && strcasecmp(szName, s.szUci) == 0) return &s;
    return nullptr;
}

const Setting* FindXboardOption(const char* szName) {
    for (const Setting& s : settingTable)
        if (s.szXboard && strcmp(szName, s.szXboard) == 0) return &s;
    return nullptr;
}

const Setting* FindXboardCommand(const char* szWord, const char* szFirst, bool& known) {
    const size_t length = strlen(szWord);
    known = false;
    for (const Setting& s : settingTable) {
        if (!s.szCommand || strncmp(s.szCommand, szWord, length) != 0) continue;
        const char* szRest = s.szCommand + length;
        if (*szRest != 0 && *szRest != ' ') continue;
        known = true;
        if (*szRest == 0 || strcmp(szRest + 1, szFirst) == 0) return &s;
    }
    return nullptr;
}

// A line in the front end's words: a UCI info string, else an xboard comment.
static void Tell(const char* szFormat, ...) {
    char szText[REPORT_TEXT_SIZE];
    va_list args;
    va_start(args, szFormat);
    vsnprintf(szText, sizeof szText, szFormat, args);
    va_end(args);
    if (bUci)
        printf("info string %s\n", szText);
    else
        TellComment(szText);
    WriteLog("< %s\n", szText);
}

// A front end's value read as the row's kind reads it into value, or szText
// for a string; false, with a clear line, when it is no value of that kind.
// A number out of range is brought into it, and said so.
static bool ReadFrontEndValue(const Setting& s, const char* szName, const char* szValue, int& value) {
    if (s.nKind == SETTING_CHECK && !ReadTruth(szValue, value)) {
        Tell("%s: \"%s\" is not true, false, on, off, 1 or 0; kept %s", szName, szValue,
             SettingValue(s) ? "true" : "false");
        return false;
    }
    if (s.nKind != SETTING_SPIN) return true;
    long long number;
    if (!ReadNumber(szValue, number)) {
        Tell("%s: \"%s\" is not a number, kept %d", szName, szValue, SettingValue(s));
        return false;
    }
    value = Clamped(s, number);
    if (value != number) Tell("%s: \"%s\" is out of range %d to %d, set to %d", szName, szValue, s.nLow, s.nHigh, value);
    return true;
}

static void UseValue(const Setting& s, int value, const char* szText) {
    // What the helpers read changes only while none runs.
    assert(s.nDuringSearch == DURING_SEARCH_NOW || !HelpersRunning());
    if (s.nKind == SETTING_STRING)
        snprintf(s.szText, s.nTextSize, "%s", szText);
    else if (s.Take)
        s.Take(value);
    else
        StoreNumber(s, value);
    if (s.Use) s.Use();
}

void SetFromFrontEnd(const Setting& s, const char* szName, const char* szValue) {
    int value = 0;
    if (!ReadFrontEndValue(s, szName, szValue, value)) return;
    // UCI's way of saying "no path".
    if (s.nKind == SETTING_STRING && bUci && strcmp(szValue, "<empty>") == 0) szValue = "";

    const int rule = nEngineMode == ENGINE_IDLE ? DURING_SEARCH_NOW : s.nDuringSearch;
    if (rule == DURING_SEARCH_NOW || s.nKind == SETTING_BUTTON) {
        UseValue(s, value, szValue);
        return;
    }
    // Kept for the end of the search; an analysis ends now for it, and starts
    // again with it on the same position, unless it would see no change or
    // something else has stopped it already.
    HeldSetting& h = held[&s - settingTable];
    const bool change = s.nKind == SETTING_STRING || value != SettingValue(s);
    h.bHeld = 1;
    h.nValue = value;
    snprintf(h.szText, sizeof h.szText, "%s", szValue);
    WriteLog("%s held until the search has ended\n", szName);
    if (rule == DURING_SEARCH_RESTART && change && nEngineMode == ENGINE_ANALYZING && !SearchEnded()) {
        nEngineCommand = COMMAND_STOP;
        engine.bRestartAnalysis = 1;
    }
}

void ApplyHeldSettings() {
    for (int i = 0; i < nSettings; i++) {
        if (!held[i].bHeld) continue;
        held[i].bHeld = 0;
        UseValue(settingTable[i], held[i].nValue, held[i].szText);
    }
}
