// The Syzygy file check on arbitrary bytes, as a table of a few materials of
// either kind; the input is checked as it is and cut to the 64n + 16 bytes a
// table has. Whatever the check accepts is then set up as the probing code
// sets a table up, through pointers and without bounds checks, from a buffer
// of exactly its size: AddressSanitizer reports a read outside it, a symbol
// that contains itself recurses until the stack runs out, and the sanitizer
// of undefined behaviour reports a shift of 64 bits or more. Codes at the
// edges of each length are then decoded down to a leaf as a probe decodes
// them, and the leaf's value and its DTZ map entries read.
//
// An input without a zero byte is a path text as well, as a front end or
// Vardeno.ini may give one: the path the library would be handed must name
// the text's folders with no empty part, and some texts start the tables as
// the engine starts them, so that AddressSanitizer sees the library split it.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "egtb/syzygy.h"
#include "egtb/syzygyfiles.h"

#define CHECK(condition) \
    if (!(condition)) abort()

struct FuzzTable {
    const char* szName;
    int nMen;
    int bPawns;      // four parts instead of one
    int bBothPawns;  // a second byte of orders
};

static const FuzzTable fuzzTables[] = {
    {"KRvK", 3, 0, 0}, {"KQQvK", 4, 0, 0}, {"KQvKR", 4, 0, 0}, {"KPvK", 3, 1, 0}, {"KRvKP", 4, 1, 0}, {"KPvKP", 4, 1, 1},
};

const uint32_t MAX_SYMBOLS = 4096;

// One part's pairs data as the set-up keeps it.
struct Pairs {
    const uint8_t* symbols;       // three bytes a symbol
    const uint8_t* offsets;       // first symbol of each length, from the shortest
    int nMinLength;
    uint32_t nSymbols;
    std::vector<uint8_t> length;  // values a symbol stands for, less one, in a byte
    std::vector<uint64_t> base;   // smallest code of each length, aligned to the top
};

static uint32_t Read16(const uint8_t* p) { return p[0] | (uint32_t)p[1] << 8; }

// The lengths of a symbol's parts first, recursively.
static void SymbolLength(Pairs& d, uint32_t s, char* done) {
    const uint8_t* w = d.symbols + 3 * s;
    uint32_t right = (uint32_t)w[2] << 4 | w[1] >> 4;
    if (right == 0xfff) {
        d.length[s] = 0;
    } else {
        uint32_t left = (w[1] & 0x0f) << 8 | w[0];
        if (!done[left]) SymbolLength(d, left, done);
        if (!done[right]) SymbolLength(d, right, done);
        d.length[s] = (uint8_t)(d.length[left] + d.length[right] + 1);
    }
    done[s] = 1;
}

// Decodes a code down to a leaf, taking the parts the bits of choice say;
// returns the leaf's value (12 bits), after checking its WDL byte.
static uint32_t Decode(const Pairs& d, uint64_t code, uint64_t choice, int nKind) {
    int l = 0;
    while (code < d.base[l]) l++;
    uint32_t sym = Read16(d.offsets + 2 * l) + (uint32_t)((code - d.base[l]) >> (64 - (d.nMinLength + l)));
    CHECK(sym < d.nSymbols);
    while (d.length[sym] != 0) {
        const uint8_t* w = d.symbols + 3 * sym;
        sym = choice & 1 ? (w[1] & 0x0f) << 8 | w[0] : (uint32_t)w[2] << 4 | w[1] >> 4;
        choice = choice >> 1 | choice << 63;
    }
    const uint8_t* w = d.symbols + 3 * sym;
    if (nKind == SYZYGY_WDL) CHECK(w[0] <= 4);
    return w[0] | (w[1] & 0x0f) << 8;
}

// Sets up the pairs data at p, decodes the codes at the edges of each length,
// and returns where the next part starts; nMaxValue gets the largest value found.
static const uint8_t* SetUpPairs(const uint8_t* p, int nKind, uint8_t& flags, uint32_t& nMaxValue) {
    flags = p[0];
    nMaxValue = 0;
    if (p[0] & 0x80) {
        if (nKind == SYZYGY_WDL) CHECK(p[1] <= 4);
        return p + 2;
    }
    int nMaxLength = p[8], nMinLength = p[9];
    int h = nMaxLength - nMinLength + 1;
    CHECK(h >= 1);
    Pairs d;
    d.offsets = p + 10;
    d.nMinLength = nMinLength;
    d.nSymbols = Read16(p + 10 + 2 * h);
    CHECK(d.nSymbols < MAX_SYMBOLS);
    d.symbols = p + 12 + 2 * h;
    d.length.resize(d.nSymbols);
    char done[MAX_SYMBOLS] = {};
    for (uint32_t s = 0; s < d.nSymbols; s++)
        if (!done[s]) SymbolLength(d, s, done);

    d.base.resize(h);
    d.base[h - 1] = 0;
    for (int i = h - 2; i >= 0; i--) d.base[i] = (d.base[i + 1] + Read16(d.offsets + 2 * i) - Read16(d.offsets + 2 * i + 2)) / 2;
    for (int i = 0; i < h; i++) d.base[i] <<= 64 - (nMinLength + i);

    std::vector<uint64_t> codes = {0, UINT64_MAX};
    for (uint64_t b : d.base) codes.insert(codes.end(), {b, b - 1});
    for (uint64_t code : codes)
        for (uint64_t choice : {(uint64_t)0, UINT64_MAX, code}) {
            uint32_t value = Decode(d, code, choice, nKind);
            if (value > nMaxValue) nMaxValue = value;
        }
    return p + 12 + 2 * h + 3 * d.nSymbols + (d.nSymbols & 1);
}

// The set-up of a table the check accepted, up to its maps; each map entry
// the largest decoded value picks is read as a probe reads it.
static void SetUp(const uint8_t* data, size_t size, const FuzzTable& table, int nKind) {
    int bSplit = nKind == SYZYGY_WDL && (data[4] & 1);
    int nParts = table.bPawns ? 4 : 1;
    const uint8_t* p = data + 5 + nParts * (table.nMen + 1 + table.bBothPawns);
    p += (p - data) & 1;
    uint8_t flags[4];
    uint32_t nMaxValue[4];
    for (int t = 0; t < nParts; t++) {
        p = SetUpPairs(p, nKind, flags[t], nMaxValue[t]);
        if (bSplit) {
            uint8_t otherFlags;
            uint32_t nOtherMax;
            p = SetUpPairs(p, nKind, otherFlags, nOtherMax);
        }
    }
    if (nKind == SYZYGY_DTZ) {
        const uint8_t* map = p;
        uint16_t mapIndex[4][4];
        for (int t = 0; t < nParts; t++) {
            if (!(flags[t] & 2)) continue;
            if (flags[t] & 16) p += (p - data) & 1;
            for (int i = 0; i < 4; i++) {
                mapIndex[t][i] = (uint16_t)(p + 1 - map);
                p += flags[t] & 16 ? 2 + 2 * Read16(p) : 1 + p[0];
            }
        }
        p += (p - data) & 1;
        volatile uint32_t nSum = 0;
        for (int t = 0; t < nParts; t++) {
            if (!(flags[t] & 2)) continue;
            for (int i = 0; i < 4; i++) {
                if (flags[t] & 16) nSum = nSum + Read16(map + 2 * (mapIndex[t][i] + nMaxValue[t]));
                else nSum = nSum + map[mapIndex[t][i] + nMaxValue[t]];
            }
        }
    }
    CHECK(p <= data + size);
}

static void CheckAll(const std::vector<uint8_t>& bytes) {
    for (const FuzzTable& table : fuzzTables)
        for (int nKind : {SYZYGY_WDL, SYZYGY_DTZ}) {
            const char* szReason = nullptr;
            int bAccepted = CheckSyzygyData(bytes.data(), bytes.size(), table.szName, nKind, szReason);
            CHECK(bAccepted == (szReason == nullptr));
            if (bAccepted) SetUp(bytes.data(), bytes.size(), table, nKind);
        }
}

// The path with every run of separators made one and those at its ends dropped.
static std::string JoinedFolders(const std::string& path) {
    std::string joined;
    bool bSeparator = false;
    for (char c : path) {
        if (c == SYZYGY_PATH_SEPARATOR) {
            bSeparator = !joined.empty();
            continue;
        }
        if (bSeparator) joined += SYZYGY_PATH_SEPARATOR;
        bSeparator = false;
        joined += c;
    }
    return joined;
}

// A start tries every table's name in every folder, each folder as long as
// some hundred table checks: a text naming a few folders is started when a
// hash of its bytes falls in one PATH_SAMPLE-th of its range (so that a
// finding replays on its own); every text has its path prepared.
const uint32_t PATH_SAMPLE = 64;
const size_t MAX_STARTED_FOLDERS = 4;

static uint32_t Fnv1a(const uint8_t* data, size_t size) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; i++) hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

static void StartOnPath(const uint8_t* data, size_t size) {
    if (size >= SYZYGY_PATH_SIZE || std::memchr(data, 0, size)) return;
    std::memcpy(syzygyPath, data, size);
    syzygyPath[size] = 0;
    const std::string library = SyzygyLibraryPath(syzygyPath);
    CHECK(library == JoinedFolders(syzygyPath));
    const size_t nFolders = library.empty() ? 0 : 1 + std::count(library.begin(), library.end(), SYZYGY_PATH_SEPARATOR);
    if (nFolders <= MAX_STARTED_FOLDERS && Fnv1a(data, size) < UINT32_MAX / PATH_SAMPLE) {
        InitSyzygy(nullptr);
        CloseSyzygy();
    }
    syzygyPath[0] = 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A folder of its own, empty: the folders a path names are looked for, not found.
    char szFolder[] = "/tmp/vardeno-fuzz-syzygy-XXXXXX";
    if (!mkdtemp(szFolder) || chdir(szFolder) != 0) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Buffers of their exact size, so that a read past the end is reported.
    CheckAll(std::vector<uint8_t>(data, data + size));
    if (size >= 16 && (size & 63) != 16) CheckAll(std::vector<uint8_t>(data, data + ((size - 16) & ~(size_t)63) + 16));
    StartOnPath(data, size);
    return 0;
}
