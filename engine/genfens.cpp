#include "engine/genfens.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "board/fen.h"
#include "core/log.h"
#include "core/platform.h"
#include "engine/command.h"
#include "engine/console.h"
#include "search/bench.h"
#include "search/genfens.h"
#include "search/hash.h"
#include "search/search.h"

const int MAX_OPENINGS = 1000000;  // the most one genfens makes

// The next word of the text, ended in place; null at its end.
static char* TakeWord(char** pRest) {
    char* p = *pRest + strspn(*pRest, " \t\r\n");
    if (!*p) return nullptr;
    char* word = p;
    p += strcspn(p, " \t\r\n");
    if (*p) *p++ = 0;
    *pRest = p;
    return word;
}

// Keys of the openings handed out by this command, for their distinctness.
static std::set<uint64_t> openingKeys;

// The opening's FEN with its own counters: the fifty-move count and the
// move number of the plies played after its start.
static int PrintOpening(const Game& game) {
    if (!openingKeys.insert(game.position.sig).second) return 0;
    char szFen[128];
    WriteFen(game.position, szFen);
    // The four fields of the position; the counters follow.
    char* p = szFen;
    for (int blanks = 0; *p && (*p != ' ' || ++blanks < 4); p++) {
    }
    *p = 0;
    const uint32_t ply = game.nStartPly + game.nGameMove;
    printf("info string genfens %s %d %u\n", szFen, game.position.nFifty, ply / 2 + 1);
    return 1;
}

// The book's positions, one a line (FEN, or EPD with its operations after
// the four fields); blank lines, comments (#) and lines that are no position
// are left out. 0 when the file cannot be read.
static int ReadOpeningBook(const char* szPath, std::vector<std::string>& positions) {
    FILE* file = OpenRegularFile(szPath, "r", nullptr);
    if (!file) return 0;
    char szBookLine[512];
    while (fgets(szBookLine, sizeof szBookLine, file)) {
        szBookLine[strcspn(szBookLine, "\r\n")] = 0;
        const char* p = szBookLine + strspn(szBookLine, " \t");
        if (*p == 0 || *p == '#') continue;
        Position pos;
        if (ReadFen(p, pos) != 0) continue;
        CompletePosition(pos);
        positions.push_back(p);
    }
    fclose(file);
    return 1;
}

void HandleGenfens() {
    if (DeferToLoop(COMMAND_STOP)) return;
    // No line but an opening starts with "info string genfens", which
    // frameworks read for the openings.
    const char* szUsage = "info string usage: genfens N seed S book <file|None>";
    char szWords[LINE_SIZE];
    snprintf(szWords, sizeof szWords, "%s", szLine);
    char* rest = szWords;
    TakeWord(&rest);
    const char* szCount = TakeWord(&rest);
    char* end = nullptr;
    const long count = szCount ? strtol(szCount, &end, 10) : -1;
    if (!szCount || *end || count < 0 || count > MAX_OPENINGS) {
        printf("%s: a count of 0 to %d openings first\n", szUsage, MAX_OPENINGS);
        return;
    }
    uint64_t seed = 0;
    const char* szBook = nullptr;
    for (char* szWord; (szWord = TakeWord(&rest)) != nullptr;) {
        char* szValue = TakeWord(&rest);
        if (szValue && strcmp(szWord, "seed") == 0) {
            seed = strtoull(szValue, &end, 10);
            if (*end == 0) continue;
        } else if (szValue && strcmp(szWord, "book") == 0) {
            szBook = strcasecmp(szValue, "None") == 0 ? nullptr : szValue;
            continue;
        }
        printf("%s: \"%s%s%s\" is none of its words\n", szUsage, szWord, szValue ? " " : "", szValue ? szValue : "");
        return;
    }

    std::vector<std::string> positions;
    if (szBook && !ReadOpeningBook(szBook, positions)) {
        printf("info string no book file %s for genfens\n", szBook);
        return;
    }
    if (szBook && positions.empty()) {
        printf("info string no position in %s for genfens\n", szBook);
        return;
    }
    std::vector<const char*> starts;
    for (const std::string& position : positions) starts.push_back(position.c_str());

    // The openings' searches run on the bench's table, emptied, whatever the
    // Hash setting: the same words give the same openings.
    const int megabytes = (int)(nHashEntries / 65536);
    ResizeHash((int)(BENCH_HASH_ENTRIES / 65536));
    ForgetGame();
    openingKeys.clear();
    const int made = GenerateOpenings((int)count, seed, starts.data(), (int)starts.size(), PrintOpening);
    if (made < count) printf("info string only %d of %ld openings found for genfens\n", made, count);
    openingKeys.clear();
    ResizeHash(megabytes);
    ForgetGame();
    WriteLog("< Finished genfens: %d openings from seed %" PRIu64 "\n", made, seed);
}
