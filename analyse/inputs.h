#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "analyse/epd.h"
#include "board/pgn.h"

// The games or records of all the input files, one after another, each
// with its number in the whole collection.

enum { ITEM_GAME, ITEM_RECORD, ITEM_BAD, ITEM_FILE_PROBLEM, ITEM_END };

struct InputItem {
    int nKind;                 // ITEM_*
    uint64_t nNumber;          // in the whole collection, from 1, unreadable ones counted
    PgnGame game;              // ITEM_GAME
    EpdRecord record;          // ITEM_RECORD
    std::string szMessage;     // ITEM_BAD, ITEM_FILE_PROBLEM: "games.pgn:120: game 7: illegal move ..."
};

// The longest EPD line read; a longer one is a bad record.
const size_t MAX_EPD_LINE = 1 << 16;

struct InputCursor {
    std::vector<std::string> files;
    int nInput;                // INPUT_PGN or INPUT_EPD
    size_t nFile;              // the file being read
    FILE* file;
    PgnReader reader;
    uint32_t nLine;            // EPD: the line last read
    uint64_t nNumber;          // items given so far
    uint64_t nInFile;          // of them, in the file being read
    int bOpen;
};

// Decides what the files hold (nInput INPUT_GUESS: by their names, else by
// their first lines; all must be alike): 0, or -1 and the message.
int StartInputs(InputCursor& cursor, const std::vector<std::string>& files, int nInput, std::string& szError);

// The next item; ITEM_END after the last file.
int NextInput(InputCursor& cursor, InputItem& item);

void CloseInputs(InputCursor& cursor);

// How many items the files hold, quickly, for the progress line.
uint64_t CountInputs(const std::vector<std::string>& files, int nInput);
