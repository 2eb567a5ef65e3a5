#pragma once

#include <cstddef>

// Every setting of the engine is one row of one table (settings.cpp): its
// name under UCI, its option and its command under xboard, its key in
// Vardeno.ini, its kind, range and default, where its value lives, and what
// becomes of a value that comes while a search runs. The option lines of both
// protocols, setoption, option, memory, cores and egtpath, the settings file
// and the defaults are all read off the table: a new setting is a new row.

enum { SETTING_CHECK, SETTING_SPIN, SETTING_STRING, SETTING_BUTTON };

// What becomes of a front end's value that comes while a search runs.
enum {
    DURING_SEARCH_NOW,      // taken at once: only the output or the next search reads it
    DURING_SEARCH_AFTER,    // kept until the search has ended: the search or its helpers read it
    DURING_SEARCH_RESTART,  // an analysis stops and starts again with it; a game search keeps it until it has ended
};

// Row flags.
enum {
    SETTING_SMP_COMMAND = 1,  // xboard: the option is announced only where smp=1 does not announce the command
    SETTING_FILE_WORD = 2,    // Vardeno.ini: the value is cut at the first blank
    SETTING_FILE_DEFAULT = 4,  // Vardeno.ini: a number below the range gives the default
    SETTING_XBOARD_FILE = 8,   // xboard: the string names a file (-file), not a folder (-path)
    SETTING_UCI_UNANNOUNCED = 16, // UCI: not offered; a GUI's value is taken and dropped in silence
};

struct Setting {
    const char* szUci = nullptr;       // UCI's option name, matched without regard to case; nullptr: none
    const char* szXboard = nullptr;    // the option of xboard's engine dialog; nullptr: none
    const char* szCommand = nullptr;   // the xboard command that sets it, with its first word: "egtpath syzygy"
    const char* szIni = nullptr;       // the Vardeno.ini key a line starts with, case ignored; nullptr: none
    int nKind = SETTING_CHECK;         // SETTING_*
    int nLow = 0, nHigh = 1;           // a spin's range; a number from anywhere is brought into it
    int nDefault = 0;                  // a check's or a spin's value before Vardeno.ini
    int* pnValue = nullptr;            // where a check's or a spin's value lives; nullptr: Get and Put, or nowhere
    char* szText = nullptr;            // where a string lives,
    size_t nTextSize = 0;              //   in a buffer of this many bytes
    int (*Get)() = nullptr;            // a number kept another way (the table's megabytes): what it is,
    void (*Put)(int) = nullptr;        //   and how a value is stored there
    void (*Take)(int) = nullptr;       // a front end's number, where storing it is not enough: the table resized
    void (*Use)() = nullptr;           // takes a front end's new value into use (tables restarted); a button's action
    int nDuringSearch = DURING_SEARCH_NOW;  // what becomes of a front end's value while a search runs
    int nFlags = 0;                    // SETTING_SMP_COMMAND, SETTING_FILE_*, SETTING_UCI_UNANNOUNCED
};

extern const Setting settingTable[];  // in the order uci and protover announce them
extern const int nSettings;

// Every setting at its default, as a run starts before Vardeno.ini is read;
// nothing is kept for the end of a search any more.
void ResetSettingValues();

// A line of Vardeno.ini: the setting whose key starts it takes its value, and
// nothing is printed. False when no key starts the line.
bool ReadSettingLine(const char* szText);

// The value a check or a spin has now.
int SettingValue(const Setting& setting);

// The row of a UCI name (case ignored) or of an xboard option name; nullptr
// when there is none.
const Setting* FindUciSetting(const char* szName);
const Setting* FindXboardOption(const char* szName);

// The row of an xboard command: the word alone ("memory"), or the word and
// its first argument ("egtpath syzygy"); nullptr when there is none. known
// tells whether any row's command is the word.
const Setting* FindXboardCommand(const char* szWord, const char* szFirst, bool& known);

// A front end's value for the setting, named szName in the clear lines:
// read as the kind reads values, said in the front end's words when it is
// out of range or not a value at all, and taken into use now or, while a
// search runs, when the row's rule says.
void SetFromFrontEnd(const Setting& setting, const char* szName, const char* szValue);

// The values kept while a search ran, taken into use now that it has ended.
void ApplyHeldSettings();

// A number as every source reads it: leading blanks, an optional sign, then
// digits up to the first non-digit; values past the int range stop one past
// its ends, so that they are out of every row's range. False, with 0, when
// there are no digits.
bool ReadNumber(const char* szText, long long& value);

// The truth words, case ignored: true, on and 1, false, off and 0, with
// nothing before them and only blanks after. False for any other text.
bool ReadTruth(const char* szText, int& value);
