#pragma once

// Reading the engine's thinking lines: depth, score, time and nodes in fixed
// columns; the expected reply in parentheses while pondering; the moves with
// a blank after each and the mark after the first; the speed once any time
// has passed.
//
//    5    34    123     45678 (e7e5) g1f3! b8c6 (37 KNPS)

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace front_end {

struct ThinkingLine {
    int nDepth;
    int nScore;                      // centipawns for the side to move; for White in analysis
    unsigned nCentiseconds;          // since the search began
    unsigned long long nNodes;
    std::string ponder;              // the expected reply while pondering, else empty
    char mark;                       // after the first move: '!' fail high, '?' fail low, else 0
    std::vector<std::string> moves;  // the line, never empty
    std::string first;               // its first move
};

// What keeps the line from being a thinking line in form; null when it is one.
inline const char* ReadThinkingLine(const std::string& line, ThinkingLine& thought) {
    static const std::string move = "[a-h][1-8][a-h][1-8][QRBN]?";
    static const std::regex movesPart("(?:\\((" + move + ")\\) )?(" + move + ")([!?]?)((?: " + move +
                                      ")*) (?:\\([0-9]+ KNPS\\))?");
    ThinkingLine t{};
    if (std::sscanf(line.c_str(), "%d %d %u %llu", &t.nDepth, &t.nScore, &t.nCentiseconds, &t.nNodes) != 4)
        return "not a thinking line";
    char szColumns[64];
    std::snprintf(szColumns, sizeof szColumns, "%2d %5d %6u %9llu ", t.nDepth, t.nScore, t.nCentiseconds, t.nNodes);
    const size_t width = std::strlen(szColumns);
    std::smatch parts;
    const std::string rest = line.substr(std::min(line.size(), width));
    if (line.compare(0, width, szColumns) != 0 || !std::regex_match(rest, parts, movesPart))
        return "thinking line out of form";
    t.ponder = parts[1];
    t.first = parts[2];
    t.mark = parts[3].length() ? parts[3].str()[0] : 0;
    t.moves.push_back(t.first);
    std::istringstream more(parts[4]);
    std::string text;
    while (more >> text) t.moves.push_back(text);
    thought = t;
    return nullptr;
}

// Asks quietly: false, and the thought as it was, when the line is no
// thinking line in form.
inline bool IsThinkingLine(const std::string& line, ThinkingLine* pThought = nullptr) {
    ThinkingLine thought;
    if (ReadThinkingLine(line, thought)) return false;
    if (pThought) *pThought = thought;
    return true;
}

// For a line that must be a thinking line: false with a failure when it is
// none or out of form.
inline bool ParseThinkingLine(const std::string& line, ThinkingLine& thought) {
    const char* szFault = ReadThinkingLine(line, thought);
    if (szFault) ADD_FAILURE() << szFault << ": \"" << line << "\"";
    return !szFault;
}

// The depth of a thinking line; 0 for any other line.
inline int Depth(const std::string& line) {
    ThinkingLine thought;
    return IsThinkingLine(line, &thought) ? thought.nDepth : 0;
}

// The lines that must all be thinking lines, read; a failure for each one
// that is none or out of form, and it is left out.
inline std::vector<ThinkingLine> ParseThinkingLines(const std::vector<std::string>& lines) {
    std::vector<ThinkingLine> thinking;
    for (const std::string& line : lines) {
        ThinkingLine t;
        if (ParseThinkingLine(line, t)) thinking.push_back(t);
    }
    return thinking;
}

}  // namespace front_end
