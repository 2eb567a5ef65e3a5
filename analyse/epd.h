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

// The record with the analysis: the predicted move and line, depth, nodes,
// the score (ce, or mate N for a mate in N moves, negative when mated), and
// for a record with bm or am whether it was solved. Sets bSolved to 1 or 0,
// or -1 when the record asks for nothing.
std::string EpdResultLine(const EpdRecord& record, const EngineAnswer& answer, int& bSolved);

// The JSON line of the record's analysis.
std::string EpdJsonLine(const EpdRecord& record, uint64_t nNumber, const EngineAnswer& answer, int bSolved);

// The line that ends a whole suite's results.
std::string EpdTotalLine(int nSolved, int nAsked, int nRecords);

// Whether a results line says solved: 1, 0, or -1 when it asked for nothing.
int EpdLineSolved(const std::string& szLine);
