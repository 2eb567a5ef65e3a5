#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "board/board.h"

// Portable Game Notation: the game collections people keep. The reader
// streams, one game at a time, from a file of any size; the writer gives the
// export form (tags, then movetext in lines of at most 80 characters).

struct PgnTag {
    std::string szName;   // "White"
    std::string szValue;  // without the quotes and the escapes: Kasparov, "Gary"
};

struct PgnMove;

// A line of moves from a position: the game's main line, or a variation.
// A comment's text is kept with its blanks and line ends made single spaces
// and none at either end, as the writer, which breaks long comments into
// lines at their spaces, gives it back.
struct PgnLine {
    std::vector<std::string> comments;  // before its first move, text between the braces or after ';'
    std::vector<PgnMove> moves;
};

struct PgnMove {
    Move move;                          // legal in the position before it
    std::vector<int> nags;              // $1 $2 ..., in the order read; !? and the like as their NAGs
    std::vector<std::string> comments;  // after the move, in the order read
    std::vector<PgnLine> variations;    // instead of this move, each from the position before it
};

struct PgnGame {
    std::vector<PgnTag> tags;  // in the order read; the writer puts them out in this order
    std::string szFen;         // the FEN tag's position, empty for the standard start
    int bChess960;             // the Variant tag says Chess960 (or the FEN's castling letters do)
    PgnLine moves;             // the main line; its comments are the game's comment
    std::string szResult;      // the movetext's result: "1-0", "0-1", "1/2-1/2" or "*"
    uint64_t nGame;            // its number in the file, from 1, unreadable games counted
    uint32_t nLine;            // the line of the file it begins on, from 1
};

// What went wrong with a game that could not be read.
struct PgnError {
    uint64_t nGame;            // as PgnGame's
    uint32_t nLine;            // the line of the fault
    std::string szMessage;     // "illegal move Nf6 at move 12 for White"
};

// Reading state over one open file.
struct PgnReader {
    FILE* file;
    std::string szFileName;    // for the messages
    uint32_t nLine;            // the line being read, from 1
    uint64_t nGame;            // games begun so far
    // the rest belongs to the reader
    std::vector<char> buffer;  // a chunk of the file
    size_t nStart, nEnd;       // the bytes of buffer not read yet
    int bEnd;                  // the file has no more to give
    int bFirst;                // the next chunk is the file's first (it may begin with a byte-order mark)
    int bColumnZero;           // the next character begins a line
    int bLineBlank;            // nothing but blanks before the next character on its line
};

// The longest comment a game may hold, and the longest tag value: a longer
// one makes the game unreadable (it is reported and the reader goes on).
const size_t PGN_MAX_COMMENT = 1 << 20;

// What else makes a game unreadable, so that no input holds the reader for
// long or fills the memory: a main line of more half-moves, more moves in
// all its lines, variations nested deeper, more text in its comments and
// tags (and annotations, 4 bytes each) than these.
const size_t PGN_MAX_PLIES = 10000;
const size_t PGN_MAX_MOVES = 100000;
const int PGN_MAX_DEPTH = 100;
const size_t PGN_MAX_GAME_TEXT = 16 * PGN_MAX_COMMENT;

// Readies reader for the open file (a byte-order mark at its start is passed
// over); szFileName is kept for the messages.
void StartPgnReader(PgnReader& reader, FILE* file, const char* szFileName);

enum { PGN_GAME = 1, PGN_END = 0, PGN_BAD_GAME = -1 };

// Reads the next game. PGN_GAME and the game; PGN_END when the file holds no
// more; PGN_BAD_GAME and the error when the game cannot be read (an illegal
// or ambiguous move, a broken tag, a FEN no game can have, a truncated
// game, text that is not PGN), the reader then standing at the next game.
// Sets bChess960 for the game as it reads it.
int ReadPgnGame(PgnReader& reader, PgnGame& game, PgnError& error);

// The position a game starts from, ready for its moves: sets bChess960 and
// the castling squares for it. -1 when the FEN is not one a game can have.
int SetupPgnStart(const PgnGame& game, Position& pos);

// Appends the game in export form and the blank line after it: the tags as
// stored, then the movetext, in SAN from the game's own positions (it sets
// bChess960 and the castling squares for the game, as SetupPgnStart does). A
// move that is not legal where it stands ends its line.
void WritePgnGame(const PgnGame& game, std::string& out);

// Counts the games of a file without reading their moves, quickly: how many
// PGN_GAME and PGN_BAD_GAME results the reader would give. For progress only.
uint64_t CountPgnGames(FILE* file);
