/*
 * Reads the records of an EPD test suite, checks the engine's move against the moves a record asks
 * for or warns against, and writes the results as EPD and JSON. Reading rebuilds each record
 * without the operations the analyser adds, which lets a results file be analysed again without
 * piling them up. The solved state, 1, 0 or -1 when nothing was asked, passes from the result
 * lines into the suite's total, and it can be read back from a written line when shards are
 * joined.
 */
#include "analyse/epd.h"

#include <algorithm>
#include <cstring>

#include "analyse/annotate.h"
#include "board/castling.h"
#include "board/fen.h"
#include "board/pgn.h"
#include "board/san.h"

// The operations the analyser writes itself: taken out of a record that
// already had them, so a results file can be analysed again.
static const char* const ownOps[] = {"acd", "acn", "ce", "mate", "pm", "pv", "solved"};

static bool IsOwnOp(const std::string& op) {
    for (const char* own : ownOps)
        if (op == own) return true;
    return false;
}

// Runs of spaces and tabs count as one gap, and an empty string gives an empty list.
static std::vector<std::string> Words(const std::string& sz) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < sz.size()) {
        while (i < sz.size() && (sz[i] == ' ' || sz[i] == '\t')) i++;
        size_t j = i;
        while (j < sz.size() && sz[j] != ' ' && sz[j] != '\t') j++;
        if (j > i) words.push_back(sz.substr(i, j - i));
        i = j;
    }
    return words;
}

// Returns 0 for a record, 1 for a line to pass over and -1 with a message for a bad one.
int ReadEpdRecord(const std::string& szLineIn, EpdRecord& record, std::string& szError) {
    record = EpdRecord{};
    std::string line = szLineIn;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    // The total line of a results file begins with '#', so it is passed over here when such a file
    // is read again.
    if (start == std::string::npos || line[start] == '#' || line[start] == ';' || line[start] == '%') return 1;
    line = line.substr(start);
    for (unsigned char c : line)
        if (c < 0x20 && c != '\t') {
            szError = "not EPD text (control characters)";
            return -1;
        }

    // the four fields of the position
    size_t p = 0;
    std::string fields[4];
    for (int f = 0; f < 4; f++) {
        while (p < line.size() && line[p] == ' ') p++;
        size_t q = p;
        while (q < line.size() && line[q] != ' ' && line[q] != '\t') q++;
        fields[f] = line.substr(p, q - p);
        p = q;
        if (fields[f].empty()) {
            szError = "a record needs a position's four fields: placement, side, castling, en passant";
            return -1;
        }
    }
    // the operations: opcode operands... ; with quoted strings kept whole
    std::string hmvc = "0", fmvn = "1";
    std::string text = fields[0] + " " + fields[1] + " " + fields[2] + " " + fields[3];
    while (p < line.size()) {
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) p++;
        if (p >= line.size()) break;
        size_t q = p;
        while (q < line.size() && line[q] != ' ' && line[q] != ';' && line[q] != '\t') q++;
        std::string op = line.substr(p, q - p);
        if (op.empty() || !(std::isalpha((unsigned char)op[0]))) {
            szError = "an operation must begin with its opcode, not \"" + line.substr(p, 20) + "\"";
            return -1;
        }
        std::string operands;
        bool bQuoted = false, bEnded = false;
        for (; q < line.size(); q++) {
            const char c = line[q];
            // Tracks quotes so that a semicolon inside a string does not end the operation: c0 "a;
            // b"; is one operation.
            if (c == '"') bQuoted = !bQuoted;
            if (c == ';' && !bQuoted) {
                bEnded = true;
                q++;
                break;
            }
            operands += c;
        }
        if (!bEnded) {
            // the last operation may lack its semicolon; an open string may not
            if (bQuoted) {
                szError = "a string operand without its closing quote";
                return -1;
            }
        }
        size_t a = operands.find_first_not_of(" \t"), b = operands.find_last_not_of(" \t");
        operands = a == std::string::npos ? "" : operands.substr(a, b - a + 1);
        p = q;
        // The list keeps every operation as read, including the analyser's own that the text below
        // leaves out. Of a repeated bm, am or id the last one counts.
        record.ops.push_back({op, operands});
        if (op == "bm") record.bm = Words(operands);
        else if (op == "am") record.am = Words(operands);
        else if (op == "id") {
            record.szId = operands;
            if (record.szId.size() >= 2 && record.szId.front() == '"' && record.szId.back() == '"')
                record.szId = record.szId.substr(1, record.szId.size() - 2);
        } else if (op == "hmvc" && !operands.empty()) hmvc = operands;
        else if (op == "fmvn" && !operands.empty()) fmvn = operands;
        // With "bm Nf3; ce 35;" only " bm Nf3;" is added, so an old score cannot stand beside the
        // new one.
        if (!IsOwnOp(op)) text += " " + op + (operands.empty() ? "" : " " + operands) + ";";
    }
    record.szText = text;
    // Put together only now, because the counters may come anywhere among the operations.
    record.szFen = fields[0] + " " + fields[1] + " " + fields[2] + " " + fields[3] + " " + hmvc + " " + fmvn;
    Position pos;
    if (SetupEpdPosition(record, pos) != 0) {
        szError = "a position no game can have: " + fields[0] + " " + fields[1] + " " + fields[2] + " " + fields[3];
        return -1;
    }
    // the moves it names must be moves of the position
    for (const std::vector<std::string>* list : {&record.bm, &record.am})
        for (const std::string& text : *list) {
            Move move;
            if (ReadSan(pos, text.c_str(), move) != SAN_MOVE) {
                szError = "\"" + text + "\" is not a move of the position";
                return -1;
            }
        }
    return 0;
}

// Goes through the PGN start setup, so a record is held to the same position checks as a game's
// FEN. A result other than 0 means the position was refused.
int SetupEpdPosition(const EpdRecord& record, Position& pos) {
    PgnGame game{};
    game.szFen = record.szFen;
    game.bChess960 = 0;
    return SetupPgnStart(game, pos);
}

// Whether the move (SAN) is one of the list's, each read on the position.
static bool InList(const Position& pos, const std::vector<std::string>& list, const Move& move) {
    for (const std::string& text : list) {
        Move named;
        // Compared as moves, not as text, so the two spellings need not be the same.
        if (ReadSan(pos, text.c_str(), named) == SAN_MOVE && SameMove(named, move)) return true;
    }
    return false;
}

// A record with both bm and am must satisfy both. A failed answer, or one without a usable move,
// counts as not solved, but a record that asks nothing stays at -1 in any case.
static int Solved(const EpdRecord& record, const Position& pos, const EngineAnswer& answer, Move& best, bool bBest) {
    if (record.bm.empty() && record.am.empty()) return -1;
    if (answer.nStatus != ANSWER_OK || !bBest) return 0;
    if (!record.bm.empty() && !InList(pos, record.bm, best)) return 0;
    if (!record.am.empty() && InList(pos, record.am, best)) return 0;
    return 1;
}

// Results of 1, 0 and -1 give three records, two asked and one solved.
void CountRecord(SuiteTotal& total, int bSolved) {
    total.nRecords++;
    total.nAsked += bSolved >= 0;
    total.nSolved += bSolved == 1;
}

int EpdResultLines(const EpdRecord& record, uint64_t nNumber, const EngineAnswer& answer, std::string& szLine,
                   std::string& szJson) {
    Position pos;
    // The status is not looked at: the record must come from a successful ReadEpdRecord, which has
    // set up the same position.
    SetupEpdPosition(record, pos);
    std::vector<std::string> pv;
    if (answer.nStatus == ANSWER_OK) pv = SanLine(pos, answer.pv, 64);
    Move best{};
    const bool bBest = !pv.empty() && ReadSan(pos, pv[0].c_str(), best) == SAN_MOVE;
    const int bSolved = Solved(record, pos, answer, best, bBest);

    szLine = record.szText;
    if (answer.nStatus == ANSWER_OK) {
        szLine += " acd " + std::to_string(answer.nDepth) + "; acn " + std::to_string(answer.nNodes) + ";";
        // The score is written as the engine gave it, from the side to move's view.
        szLine += answer.bMate ? " mate " + std::to_string(answer.nScore) + ";" : " ce " + std::to_string(answer.nScore) + ";";
        if (bBest) {
            szLine += " pm " + pv[0] + "; pv";
            for (const std::string& move : pv) szLine += " " + move;
            szLine += ";";
        }
    }
    // EpdLineSolved searches for exactly these words, with the space and the semicolon, so the two
    // must change together.
    if (bSolved >= 0) szLine += bSolved ? " solved yes;" : " solved no;";
    szLine += "\n";

    // The record number must come first, since JsonLineNumber looks for it at the start of the
    // line when shards are joined.
    szJson = "{\"record\":" + std::to_string(nNumber) + ",\"id\":" + JsonString(record.szId) +
             ",\"fen\":" + JsonString(record.szFen) + JsonAnswer(answer, pv, "") + ",\"bm\":" + JsonList(record.bm) +
             ",\"am\":" + JsonList(record.am) + ",\"solved\":" + (bSolved < 0 ? "null" : bSolved ? "true" : "false") +
             "}\n";
    return bSolved;
}

// The leading '#' is what marks a finished suite for NextBlock, so it must stay the first
// character.
std::string EpdTotalLine(const SuiteTotal& total) {
    char sz[160];
    std::snprintf(sz, sizeof sz, "# solved %d of %d (%.1f %%), %d record%s analysed\n", total.nSolved, total.nAsked,
                  total.nAsked ? 100.0 * total.nSolved / total.nAsked : 0.0, total.nRecords,
                  total.nRecords == 1 ? "" : "s");
    return sz;
}

int EpdLineSolved(const std::string& szLine) {
    if (szLine.find(" solved yes;") != std::string::npos) return 1;
    if (szLine.find(" solved no;") != std::string::npos) return 0;
    return -1;
}
