#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analyse/workers.h"
#include "board/board.h"

// Extended Position Description: a test suite's records, one a line: the
// first four fields of a FEN, then operations such as bm Qg6; id "WAC.001";.

struct EpdRecord {
    std::string szFen;         // a whole FEN: the four fields and the half-move clock and move number
    std::string szText;        // the record as it is written out again, without the analyser's own operations
    std::vector<std::pair<std::string, std::string>> ops;  // opcode, operands as written
    std::vector<std::string> bm, am;  // the best and avoided moves in SAN, as the position writes them
    std::string szId;          // the id operation, without its quotes
};

// Reads the record on a line; 0, or -1 and the message. A line that holds
// no record (blank, or a comment) gives 1.
int ReadEpdRecord(const std::string& szLine, EpdRecord& record, std::string& szError);

// The position of a record, ready for its moves (bChess960 off): 0, or -1
// when it is not one a game can have.
int SetupEpdPosition(const EpdRecord& record, Position& pos);

// How a suite went so far.
struct SuiteTotal {
    int nSolved;               // records with bm or am solved
    int nAsked;                // records with bm or am
    int nRecords;              // records analysed
};

// Counts a record that was solved (1), not (0), or asked for nothing (-1).
void CountRecord(SuiteTotal& total, int bSolved);

// The record with the analysis, szLine: the predicted move and line, depth,
// nodes, the score (ce, or mate N for a mate in N moves, negative when
// mated), and for a record with bm or am whether it was solved; and szJson,
// its JSON line. Returns 1 or 0 for solved or not, -1 when the record asks
// for nothing.
int EpdResultLines(const EpdRecord& record, uint64_t nNumber, const EngineAnswer& answer, std::string& szLine,
                   std::string& szJson);

// The line that ends a whole suite's results.
std::string EpdTotalLine(const SuiteTotal& total);

// Whether a results line says solved: 1, 0, or -1 when it asked for nothing.
int EpdLineSolved(const std::string& szLine);
