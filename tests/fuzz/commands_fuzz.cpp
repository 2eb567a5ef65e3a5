// The engine loop and the command interpreter on any stream of command lines,
// with searches, pondering and analysis under way when lines arrive. The
// input comes in pieces, each after the polls its header asks for (see
// fuzz_platform.h), so the fuzzer chooses what arrives while the engine
// thinks. The debug checks watch the rest: the position record after every
// move made and taken back, the game position that every search iteration
// starts from, and the legality of every move the engine sends.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "core/log.h"
#include "engine/config.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "engine/loop.h"
#include "engine/startup.h"
#include "search/hash.h"
#include "search/search.h"
#include "tests/fuzz/fuzz_platform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitAttackTables();
    // thinking lines and moves go nowhere; writing them must still succeed
    if (!freopen("/dev/null", "w", stdout)) abort();
    return 0;
}

// Deep counts would run for minutes without a poll: perft and divide get at
// most depth 3, genfens at most 3 openings, and UCI's Hash option at most 3
// megabytes. Everything else
// reaches the engine as it is.
static void LimitCounts(uint8_t* text, size_t size) {
    // Wherever the word stands (a line may begin after a piece's header or
    // where a long line is cut), the first number after it on its line
    // becomes at most 3; the digits cut off become blanks.
    for (size_t i = 0; i < size; i++) {
        size_t word = 0;
        if (size - i >= 5 && std::memcmp(text + i, "perft", 5) == 0) word = 5;
        if (size - i >= 6 && std::memcmp(text + i, "divide", 6) == 0) word = 6;
        if (size - i >= 7 && std::memcmp(text + i, "genfens", 7) == 0) word = 7;
        if (size - i >= 4 && std::memcmp(text + i, "Hash", 4) == 0) word = 4;
        if (!word) continue;
        size_t at = i + word;
        while (at < size && text[at] != '\n' && text[at] != 0 && !(text[at] >= '0' && text[at] <= '9')) at++;
        if (at == size || !(text[at] >= '0' && text[at] <= '9')) continue;
        size_t end = at;
        while (end < size && text[end] >= '0' && text[end] <= '9') end++;
        if (end - at > 1 || text[at] > '3') {
            text[at] = '3';
            for (size_t k = at + 1; k < end; k++) text[k] = ' ';
        }
    }
}

// What the start-up and the engine start leave, before the loop runs; the
// settings file is not read, and what it sets stays at its defaults.
static void StartEngineAfresh() {
    // one megabyte, whatever size the last run's Hash option chose; the
    // other settings as no settings file sets them
    if (transTable == nullptr || nHashEntries != 65536) {
        if (transTable) ReleaseHashTables();
        nHashEntries = 65536;
        if (!AllocateHashTables()) abort();
    }
    ResetSettings();
    nHashEntries = 65536;
    SetStartSettings();
    ForgetInput();
    StartIdle();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    uint8_t text[4096];
    std::memcpy(text, data, size);
    LimitCounts(text, size);
    SetFuzzInput(text, size);
    StartEngineAfresh();
    RunUntilEnd(RunEngineLoop);
    return 0;
}
