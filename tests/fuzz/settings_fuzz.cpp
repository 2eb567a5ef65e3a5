// The settings reader on any file named Vardeno.ini: every setting comes out
// within what the engine relies on.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "egtb/egtb.h"
#include "engine/config.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "engine/settings.h"
#include "search/search.h"

#define CHECK(condition) \
    if (!(condition)) abort()

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char szFolder[] = "/tmp/vardeno-fuzz-settings-XXXXXX";
    if (!mkdtemp(szFolder) || chdir(szFolder) != 0) abort();
    // the notice for a missing file and nothing else goes to standard output
    if (!freopen("/dev/null", "w", stdout)) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = fopen("Vardeno.ini", "wb");
    if (!file) abort();
    fwrite(data, 1, size, file);
    fclose(file);

    ResetSettings();
    ReadConfig();

    CHECK(bLog == 0 || bLog == 1);
    CHECK(settings.bKibitz == 0 || settings.bKibitz == 1);
    // a power of two of 16-byte slots, at most 2048 megabytes
    CHECK(nHashEntries != 0 && (nHashEntries & (nHashEntries - 1)) == 0 && nHashEntries <= (2048u << 16));
    CHECK(std::memchr(egtbFolder, 0, sizeof egtbFolder) != nullptr);
    CHECK(std::strchr(egtbFolder, ' ') == nullptr && std::strchr(egtbFolder, '\n') == nullptr);
    // every row within its range, every text ended within its buffer and without its line end
    for (int i = 0; i < nSettings; i++) {
        const Setting& s = settingTable[i];
        if (s.nKind == SETTING_CHECK || s.nKind == SETTING_SPIN) {
            const int value = SettingValue(s);
            CHECK(value >= s.nLow && value <= s.nHigh);
        } else if (s.nKind == SETTING_STRING && s.szText) {
            CHECK(std::memchr(s.szText, 0, s.nTextSize) != nullptr && std::strchr(s.szText, '\n') == nullptr);
        }
    }
    bLog = 0;
    return 0;
}
