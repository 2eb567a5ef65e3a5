// The polyglot book reader on any bytes as a book file. The file is checked
// as the engine checks a book it is given, then read as the engine reads one
// at every probe, whether the check passed or not: the moves of the initial
// position and of the positions its own moves lead to, and the moves of keys
// the file holds, each made into the engine's text and played where it is
// legal.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "book/polyglot.h"

#define CHECK(condition) \
    if (!(condition)) abort()

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char szFolder[] = "/tmp/vardeno-fuzz-polyglot-XXXXXX";
    if (!mkdtemp(szFolder) || chdir(szFolder) != 0) abort();
    InitAttackTables();
    snprintf(szPolyglotFile, sizeof szPolyglotFile, "book.bin");
    return 0;
}

// The entries of the key, checked for what the reader promises; the index
// of the one chosen by weight, or -1.
static int ProbeKey(uint64_t key, const Position& pos, Move& move, bool best, uint32_t random) {
    PolyglotEntry entries[MAX_POLYGLOT_ENTRIES];
    const int count = ReadPolyglotMoves(szPolyglotFile, key, entries, MAX_POLYGLOT_ENTRIES);
    CHECK(count >= 0 && count <= MAX_POLYGLOT_ENTRIES);
    Move moves[MAX_POLYGLOT_ENTRIES];
    uint16_t weights[MAX_POLYGLOT_ENTRIES];
    int legal = 0;
    for (int i = 0; i < count; i++) {
        CHECK(entries[i].key == key);
        char szText[6];
        PolyglotMoveText(entries[i].move, pos, szText);
        const size_t length = strlen(szText);
        CHECK(length == 0 || length == 4 || length == 5);
        if (length == 0 || !MatchInputMove(pos, szText, moves[legal])) continue;
        weights[legal++] = entries[i].weight;
    }
    const int chosen = ChoosePolyglotWeight(weights, legal, best, random);
    CHECK(chosen >= -1 && chosen < legal);
    if (chosen >= 0) {
        CHECK(weights[chosen] > 0);
        move = moves[chosen];
    }
    return chosen;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = fopen(szPolyglotFile, "wb");
    if (!file) abort();
    if (size && fwrite(data, 1, size, file) != size) abort();
    fclose(file);
    OpenPolyglotBook(nullptr);
    CHECK(nPolyglotState == POLYGLOT_READY ? size > 0 && size % POLYGLOT_ENTRY_SIZE == 0 : true);

    // the book's own answers, played one after another
    for (int best = 0; best < 2; best++) {
        Position pos;
        SetupStartPosition(pos);
        for (int ply = 0; ply < 24; ply++) {
            Move move;
            if (ProbeKey(PolyglotKey(pos), pos, move, best, (uint32_t)ply * 2654435761u) < 0) break;
            MakeMove(move, pos);
        }
    }
    // the keys the file holds, every 16 bytes, against the initial position
    Position start;
    SetupStartPosition(start);
    for (size_t at = 0; at + 8 <= size && at < 64 * POLYGLOT_ENTRY_SIZE; at += POLYGLOT_ENTRY_SIZE) {
        uint64_t key = 0;
        for (int i = 0; i < 8; i++) key = key << 8 | data[at + i];
        Move move;
        ProbeKey(key, start, move, false, (uint32_t)at);
    }
    return 0;
}
