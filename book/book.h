#pragma once

#include <cstdint>

// The book keeps a board of its own: cell = file * 10 + rank, file 0..7 for
// a..h, rank 1..8, so a1 = 1, a8 = 8, b1 = 11, h8 = 78. Cells whose rank part
// is 0 or 9 are border. Book files number squares a1 = 0, b1 = 1 ... h8 = 63.
const int BOOK_CELLS = 80;
const int BOOK_RANDOM_COUNT = 1120;       // piece code * 80 + cell, codes 0..13
const int TOUR_BUFFER_SIZE = 100000;      // the tournament book and its end mark
const int MAX_TOUR_BYTES = TOUR_BUFFER_SIZE - 2;
const int MAX_BOOK_LINE = 200;            // moves in one line of a book file
const int MAX_BOOK_CANDIDATES = 100;      // moves collected in one probe

// Book board codes.
enum {
    BOOK_BORDER = 0, BOOK_EMPTY = 1,
    BOOK_WP = 2, BOOK_WN, BOOK_WB, BOOK_WR, BOOK_WQ, BOOK_WK,
    BOOK_BP = 8, BOOK_BN, BOOK_BB, BOOK_BR, BOOK_BQ, BOOK_BK
};

// The key of the initial position; the random files are made to give it.
const uint32_t BOOK_START_KEY1 = 0x05035C45;
const uint32_t BOOK_START_KEY2 = 0xF1B92B1F;

// A book file is a depth-first list of 2-byte records: origin byte, destination byte.
const uint8_t BOOK_SQUARE_MASK = 0x3F;
const uint8_t BOOK_LAST_ALTERNATIVE = 0x40;  // origin byte: the last move at its ply
const uint8_t BOOK_END_OF_LINE = 0x80;       // origin byte: the line ends with this move
const uint8_t BOOK_MOVE = 0x40;              // destination byte: the engine may play the move
const uint8_t BOOK_END_MARK = 0xFF;          // 0xFF 0xFF ends the tournament book in memory

extern char bookFrom[3];  // origin of the book's move, "E2"; empty when the book has none
extern char bookTo[3];    // destination of the book's move, "E4"; empty when the book has none
extern uint32_t bookRandom1[BOOK_RANDOM_COUNT];  // from random1.bin, for the first half of the key
extern uint32_t bookRandom2[BOOK_RANDOM_COUNT];  // from random2.bin, for the second half
extern int nFixedBookRandom;  // -1: the choice draws from the clock; 0 or more: the value drawn
extern const int8_t bookStartBoard[BOOK_CELLS];  // the initial position on the book board

// Loads the random tables and the tournament book from the working directory.
void InitBook();

// Proposes a move for the position of the FEN text in bookFrom and bookTo,
// or leaves them empty. Only the placement and the side to move are read.
void ProbeBook(const char* szFen);

// XOR of the tables' entries for every piece on a book board.
void ComputeBookKey(const int8_t board[], const uint32_t r1[], const uint32_t r2[], uint32_t& key1, uint32_t& key2);

// The book board cell of a book file square.
inline int BookCell(int square) { return (square & 7) * 10 + (square >> 3) + 1; }
