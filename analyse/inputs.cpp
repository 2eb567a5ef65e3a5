/*
 * Turns a list of PGN or EPD files into one stream of items, handed out one at a time. StartInputs
 * settles on a single kind for the whole list; each NextInput call then opens files as needed,
 * reads a game or a line, and gives back what it cannot use as an item too, so that one bad file
 * does not end the run. The cursor carries the state between calls, with a number that runs on
 * across files. CountInputs works apart from it, reading the files by itself.
 */
#include "analyse/inputs.h"

#include <cerrno>
#include <cstring>

#include "analyse/options.h"
#include "core/platform.h"

// Only the name is lowercased, so szTail must be in lower case: "GAMES.PGN" matches ".pgn".
static bool EndsWith(const std::string& sz, const char* szTail) {
    const size_t n = std::strlen(szTail);
    if (sz.size() < n) return false;
    for (size_t i = 0; i < n; i++)
        if (std::tolower((unsigned char)sz[sz.size() - n + i]) != szTail[i]) return false;
    return true;
}

// What a file holds, by its name, else by its first line: INPUT_GUESS when
// it cannot be read (the reading tells why).
static int GuessInput(const std::string& szFile) {
    // A known ending decides without opening the file, so a missing "a.pgn" still counts as PGN
    // here.
    if (EndsWith(szFile, ".pgn")) return INPUT_PGN;
    if (EndsWith(szFile, ".epd")) return INPUT_EPD;
    FILE* file = OpenRegularFile(szFile.c_str(), "rb", nullptr);
    if (!file) return INPUT_GUESS;
    char head[4096];
    const size_t n = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    size_t i = 0;
    if (n >= 3 && (unsigned char)head[0] == 0xEF && (unsigned char)head[1] == 0xBB && (unsigned char)head[2] == 0xBF)
        i = 3;
    while (i < n && std::isspace((unsigned char)head[i])) i++;
    // a placement field: eight rows between seven slashes, then a side
    size_t slashes = 0, j = i;
    while (j < n && head[j] != ' ' && head[j] != '\n') slashes += head[j++] == '/';
    // "8/8/8/8/8/8/8/K1k5 w - -" has seven slashes before its first space, then "w" and a space,
    // so it is EPD. The bound on j keeps both lookups within the bytes read. Anything else, an
    // empty file included, counts as PGN.
    if (slashes == 7 && j + 2 < n && (head[j + 1] == 'w' || head[j + 1] == 'b') && head[j + 2] == ' ') return INPUT_EPD;
    return INPUT_PGN;
}

int StartInputs(InputCursor& cursor, const std::vector<std::string>& files, int nInput, std::string& szError) {
    cursor = InputCursor{};
    cursor.files = files;
    cursor.nInput = nInput;
    if (nInput == INPUT_GUESS) {
        // The first file that shows a kind sets it and each later one must agree; one that cannot
        // be read has no say.
        for (const std::string& szFile : files) {
            const int kind = GuessInput(szFile);
            if (kind == INPUT_GUESS) continue;
            if (cursor.nInput != INPUT_GUESS && kind != cursor.nInput) {
                szError = "the files mix PGN games and EPD records (" + szFile +
                          "): analyse them in two runs, or say --pgn or --epd";
                return -1;
            }
            cursor.nInput = kind;
        }
        // With no readable file the kind must still be definite, so that NextInput can go through
        // the list and report each.
        if (cursor.nInput == INPUT_GUESS) cursor.nInput = INPUT_PGN;
    }
    return 0;
}

// Names the file at nFile, so it must be called before CloseFile moves on.
static std::string Where(const InputCursor& cursor, uint32_t nLine) {
    return cursor.files[cursor.nFile] + ":" + std::to_string(nLine) + ": ";
}

// Opens the next file that can be opened; ITEM_FILE_PROBLEM for one that
// cannot, 0 when one is open, ITEM_END after the last.
static int OpenNext(InputCursor& cursor, InputItem& item) {
    while (!cursor.bOpen) {
        if (cursor.nFile >= cursor.files.size()) return ITEM_END;
        const std::string& szFile = cursor.files[cursor.nFile];
        int found = FILE_OPENED;
        // Cleared so that an older error is not reported as this file's; if it stays 0, EACCES
        // stands in.
        errno = 0;
        cursor.file = OpenRegularFile(szFile.c_str(), "rb", &found);
        if (!cursor.file) {
            const char* why = found == FILE_MISSING ? "no such file"
                              : found == FILE_NOT_REGULAR ? "not a regular file"
                                                          : std::strerror(errno ? errno : EACCES);
            item.nKind = ITEM_FILE_PROBLEM;
            item.szMessage = szFile + ": cannot be read: " + why + "; skipped";
            // Moves on before returning, or the next call would report the same file again.
            cursor.nFile++;
            return ITEM_FILE_PROBLEM;
        }
        cursor.bOpen = 1;
        cursor.nInFile = 0;
        cursor.nLine = 0;
        if (cursor.nInput == INPUT_PGN) StartPgnReader(cursor.reader, cursor.file, szFile.c_str());
    }
    return 0;
}

// The end of the open file: a file that held nothing is told.
static int CloseFile(InputCursor& cursor, InputItem& item) {
    std::fclose(cursor.file);
    cursor.file = nullptr;
    cursor.bOpen = 0;
    const std::string szFile = cursor.files[cursor.nFile++];
    // Bad items count in nInFile as well, so a file with nothing but unreadable records is not
    // called empty.
    if (cursor.nInFile == 0) {
        item.nKind = ITEM_FILE_PROBLEM;
        item.szMessage = szFile + (cursor.nInput == INPUT_PGN ? ": holds no games" : ": holds no records");
        return ITEM_FILE_PROBLEM;
    }
    return 0;
}

// Reads a line of at most MAX_EPD_LINE bytes; a longer one is read to its
// end and given as "" with bLong set. 0 at the end of the file.
static int ReadLine(FILE* file, std::string& line, bool& bLong) {
    line.clear();
    bLong = false;
    int c;
    // Tells a blank line from the end of the file, and lets a last line without a line end
    // through.
    bool bAny = false;
    while ((c = std::fgetc(file)) != EOF) {
        bAny = true;
        if (c == '\n') break;
        if (c == '\r') {
            // LF, CR LF and a lone CR each end a line; after a lone CR the byte read ahead is put
            // back.
            const int next = std::fgetc(file);
            if (next != '\n' && next != EOF) std::ungetc(next, file);
            break;
        }
        // Bytes past the limit are read but dropped, so the next call starts on the next line.
        // Callers go by bLong, not by the text kept.
        if (line.size() < MAX_EPD_LINE) line += (char)c;
        else bLong = true;
    }
    return bAny;
}

int NextInput(InputCursor& cursor, InputItem& item) {
    item = InputItem{};
    for (;;) {
        const int opened = OpenNext(cursor, item);
        if (opened) return item.nKind = opened;
        if (cursor.nInput == INPUT_PGN) {
            PgnError error;
            const int result = ReadPgnGame(cursor.reader, item.game, error);
            if (result == PGN_END) {
                // A file that gave items closes silently and the loop goes on to the next one.
                if (CloseFile(cursor, item)) return item.nKind;
                continue;
            }
            cursor.nInFile++;
            item.nNumber = ++cursor.nNumber;
            if (result == PGN_GAME) return item.nKind = ITEM_GAME;
            item.szMessage = Where(cursor, error.nLine) + "game " + std::to_string(error.nGame) + ": " +
                             error.szMessage + "; skipped";
            return item.nKind = ITEM_BAD;
        }
        std::string line;
        bool bLong;
        if (!ReadLine(cursor.file, line, bLong)) {
            if (CloseFile(cursor, item)) return item.nKind;
            continue;
        }
        // Blank and comment lines count here, so that messages give the line's true place in the
        // file.
        cursor.nLine++;
        if (cursor.nLine == 1 && line.size() >= 3 && (unsigned char)line[0] == 0xEF &&
            (unsigned char)line[1] == 0xBB && (unsigned char)line[2] == 0xBF)
            line.erase(0, 3);
        std::string szError;
        const int read = bLong ? -1 : ReadEpdRecord(line, item.record, szError);
        // A line without a record uses up no number.
        if (read == 1) continue;
        if (bLong) szError = "a line longer than " + std::to_string(MAX_EPD_LINE) + " bytes";
        cursor.nInFile++;
        item.nNumber = ++cursor.nNumber;
        if (read == 0) return item.nKind = ITEM_RECORD;
        item.szMessage = Where(cursor, cursor.nLine) + "record " + std::to_string(cursor.nInFile) + ": " + szError +
                         "; skipped";
        return item.nKind = ITEM_BAD;
    }
}

void CloseInputs(InputCursor& cursor) {
    if (cursor.bOpen) std::fclose(cursor.file);
    cursor.bOpen = 0;
}

uint64_t CountInputs(const std::vector<std::string>& files, int nInput) {
    uint64_t total = 0;
    for (const std::string& szFile : files) {
        FILE* file = OpenRegularFile(szFile.c_str(), "rb", nullptr);
        if (!file) continue;
        if (nInput == INPUT_PGN) total += CountPgnGames(file);
        else {
            std::string line;
            bool bLong;
            while (ReadLine(file, line, bLong)) {
                const size_t start = line.find_first_not_of(" \t");
                // An overlong line counts, since NextInput gives it a number as a bad item.
                if (bLong || (start != std::string::npos && line[start] != '#' && line[start] != ';' && line[start] != '%'))
                    total++;
            }
        }
        std::fclose(file);
    }
    return total;
}
