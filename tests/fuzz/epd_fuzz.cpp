// The analyser's EPD reader on any text, a line at a time. A record it
// accepts sets up a position a game can have; with an engine's answer made
// of the record's own words it is written out with the analysis, and that
// line reads back as the same record.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "analyse/epd.h"
#include "board/attacks.h"

#define CHECK(condition) \
    if (!(condition)) abort()

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitAttackTables();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        EpdRecord record;
        std::string szError;
        const int read = ReadEpdRecord(line, record, szError);
        CHECK(read == 0 || read == 1 || !szError.empty());
        if (read != 0) continue;
        Position pos;
        CHECK(SetupEpdPosition(record, pos) == 0);
        // an answer whose line is the record's words: most are no moves
        EngineAnswer answer{};
        answer.nStatus = ANSWER_OK;
        answer.nScore = (int)(size % 2001) - 1000;
        answer.bMate = size % 7 == 0;
        for (const auto& op : record.ops) answer.pv.push_back(op.second.substr(0, 8));
        for (const std::string& move : record.bm) answer.pv.insert(answer.pv.begin(), move);
        std::string result, json;
        EpdResultLines(record, 1, answer, result, json);
        EpdRecord again;
        CHECK(ReadEpdRecord(result, again, szError) == 0);
        CHECK(again.szText == record.szText && again.szFen == record.szFen);
    }
    return 0;
}
