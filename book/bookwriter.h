#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The book-making side: line files in, book files and random files out.

const int BOOK_ERROR_SIZE = 256;  // room of every szError buffer below

// One move of the book tree; siblings keep the order of their first appearance.
struct BookNode {
    uint8_t from;        // book file squares, a1 = 0 ... h8 = 63
    uint8_t to;
    uint8_t bBookMove;   // some line through the move lets the engine play it
    int nFirstChild;     // index in the tree's nodes, -1 for none
    int nLastChild;
    int nNextSibling;
};

// Node 0 stands for the initial position and carries no move.
struct BookTree {
    std::vector<BookNode> nodes;
    int nLines;          // lines read, repeated ones included
};

// What the tool is asked to make.
struct BookJob {
    std::vector<const char*> mainFiles;  // line files for mainbook.bin; none: the file is not written
    std::vector<const char*> tourFiles;  // line files for tourbook.bin; none: the file is not written
    int nMaxDepth;                       // moves kept from each line; 0 keeps them all
    const char* szOutDir;                // where the four files go
};

struct BookSummary {
    int nMainLines, nMainRecords;
    int nTourLines, nTourRecords;
};

void ClearBookTree(BookTree& tree);

// Adds every line of a line file: moves in coordinate notation from the
// initial position, "?" after a move that the engine must not play itself,
// "#" before a comment line. Each move is checked with the move generator
// (the attack tables must be ready). 0, or -1 with the file, the line number
// and the fault in szError; the tree is then incomplete.
int AddBookLines(BookTree& tree, const char* szPath, int nMaxDepth, char* szError);

// The records of the tree, depth first.
void WriteBookRecords(const BookTree& tree, std::vector<uint8_t>& data);

// 0 when the data can be read back as it was meant, else -1 with the reason:
// a record that reads as the end mark, a tournament book over its buffer.
int CheckBookData(const std::vector<uint8_t>& data, int bTournament, const char* szName, char* szError);

// Writes a file whole or not at all (through a temporary file beside it).
int SaveBookFile(const char* szPath, const uint8_t* data, size_t nBytes, char* szError);

// The random tables, from a fixed seed, with the key of the initial position
// solved to the book's constants.
void MakeBookRandoms(uint32_t r1[], uint32_t r2[]);

// Reads and checks every line file first, then writes random1.bin,
// random2.bin and the books asked for; nothing is written when a check fails.
int MakeBookFiles(const BookJob& job, BookSummary& summary, char* szError);
