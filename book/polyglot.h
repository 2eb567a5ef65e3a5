#pragma once

#include <cstdint>
#include <cstdio>

#include "board/board.h"

// A polyglot book: a file of 16-byte entries sorted by key, every number
// highest byte first: the position's key (8 bytes), a move (2), its weight
// (2) and a learning field (4) that the engine leaves alone. The keys come
// from the format's own table of random numbers; they know standard castling
// only, so the book is no use in Chess960.
const int POLYGLOT_RANDOM_COUNT = 781;
const int POLYGLOT_CASTLE = 768;        // the four castling rights, in CASTLE_* order
const int POLYGLOT_EN_PASSANT = 772;    // the eight files
const int POLYGLOT_TURN = 780;          // White to move
const int POLYGLOT_ENTRY_SIZE = 16;
const int POLYGLOT_PATH_SIZE = 1024;
const int MAX_POLYGLOT_ENTRIES = 64;    // entries read for one position; a book seldom has half as many
const int DEFAULT_POLYGLOT_DEPTH = 60;  // half-moves, as long as the engine's own book is asked
const int MAX_POLYGLOT_DEPTH = 200;

// What the check of a book file found.
enum {
    POLYGLOT_NONE,         // no file named: the engine's own book answers
    POLYGLOT_READY,        // a sound book
    POLYGLOT_MISSING,      // nothing of that name
    POLYGLOT_UNREACHABLE,  // the name cannot be followed
    POLYGLOT_NOT_FILE,     // a folder, a pipe, a device
    POLYGLOT_UNREADABLE,   // a file that cannot be opened or read
    POLYGLOT_EMPTY,
    POLYGLOT_TRUNCATED,    // a size that is no whole number of entries
    POLYGLOT_UNSORTED,     // an entry whose key is below the one before
};

struct PolyglotEntry {
    uint64_t key;
    uint16_t move;    // to file bits 0-2, to rank 3-5, from file 6-8, from rank 9-11, promotion 12-14
    uint16_t weight;  // how much the move is to be played; 0: never
    uint32_t learn;
};

extern const uint64_t polyglotRandom[POLYGLOT_RANDOM_COUNT];  // the format's published table
extern char szPolyglotFile[POLYGLOT_PATH_SIZE];  // the book named (BookFile); empty: the engine's own
extern int nPolyglotState;   // POLYGLOT_*: what the check of szPolyglotFile found
extern int bPolyglotBest;    // play the best-weighted move (BookBestMove), else one at random by weight
extern int nPolyglotDepth;   // the book is asked within this many half-moves of the game (BookDepth)

// The position's key as polyglot books write it.
uint64_t PolyglotKey(const Position& pos);

// Checks szPolyglotFile (once, when it is named) and sets nPolyglotState.
// A file refused is said through tell ("book file x refused (reason),
// playing without a book") and logged; a sound one is logged only.
void OpenPolyglotBook(void (*tell)(const char*));

// The check over an open stream: POLYGLOT_READY, EMPTY, TRUNCATED,
// UNSORTED or UNREADABLE; entries gets the entry count, bad the first
// entry out of order.
int CheckPolyglotStream(FILE* file, int64_t& entries, int64_t& bad);

// The entries of the key, in the file's order, at most max of them: 0 when
// the book has none or cannot be read. The file is not trusted: its size is
// taken again and every read is checked.
int FindPolyglotEntries(FILE* file, uint64_t key, PolyglotEntry entries[], int max);
int ReadPolyglotMoves(const char* szPath, uint64_t key, PolyglotEntry entries[], int max);

// The move of an entry as the engine's coordinate text: "e2e4", "e7e8q";
// castling, which the book writes as the king taking its own rook (e1h1),
// as the king's step (e1g1). Empty for a1a1, which marks no move.
void PolyglotMoveText(uint16_t move, const Position& pos, char szText[6]);

// The index of the weight chosen: the first of the highest when best, else
// one at random in proportion to the weights (random is any number drawn);
// -1 when every weight is 0.
int ChoosePolyglotWeight(const uint16_t weights[], int count, bool best, uint32_t random);
