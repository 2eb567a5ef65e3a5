#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "egtb/syzygyfiles.h"
#include "tests/engine_process.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

using front_end::FromEnvironment;
using front_end::MakeTempDir;
using front_end::ReadFile;

// The complete 3- and 4-man set, 35 tables of both kinds as published,
// shared beside the sources; SYZYGY_TABLES names another folder.
fs::path TablesFolder() { return FromEnvironment("SYZYGY_TABLES", VARDENO_SOURCE_DIR "/../shared/syzygy"); }

Bytes ReadBytes(const fs::path& path) {
    std::string text = ReadFile(path);
    return Bytes(text.begin(), text.end());
}

// A table without pawns of three or four men: where its first part's pairs
// data starts, after the magic, the flags, the orders and four men, and
// where the fields of a Huffman code lie from there.
const size_t PAIRS = 10;
const size_t INDEX_BITS = PAIRS + 2, BLOCKS = PAIRS + 4, MAX_LENGTH = PAIRS + 8, MIN_LENGTH = PAIRS + 9;
const size_t OFFSETS = PAIRS + 10;

size_t Lengths(const Bytes& v) { return v[MAX_LENGTH] - v[MIN_LENGTH] + 1; }
size_t SymbolCount(const Bytes& v) { return OFFSETS + 2 * Lengths(v); }
size_t Symbols(const Bytes& v) { return SymbolCount(v) + 2; }
unsigned CountOfSymbols(const Bytes& v) { return v[SymbolCount(v)] | v[SymbolCount(v) + 1] << 8; }

// Where the first symbol that is (or is not) a leaf starts.
size_t FirstSymbol(const Bytes& v, bool bLeaf) {
    for (unsigned s = 0; s < CountOfSymbols(v); s++) {
        size_t at = Symbols(v) + 3 * s;
        bool bIsLeaf = (v[at + 2] << 4 | v[at + 1] >> 4) == 0xfff;
        if (bIsLeaf == bLeaf) return at;
    }
    ADD_FAILURE() << "no such symbol";
    return Symbols(v);
}

void WriteLe16(Bytes& v, size_t at, unsigned n) {
    v[at] = n & 0xff;
    v[at + 1] = n >> 8 & 0xff;
}

// Sets a symbol's first part (12 bits) to symbol s.
void SetLeftPart(Bytes& v, size_t at, unsigned s) {
    v[at] = s & 0xff;
    v[at + 1] = (v[at + 1] & 0xf0) | (s >> 8);
}

// Sets a symbol's second part.
void SetRightPart(Bytes& v, size_t at, unsigned s) {
    v[at + 1] = (v[at + 1] & 0x0f) | (s & 0x0f) << 4;
    v[at + 2] = s >> 4;
}

// ---------------------------------------------------------------------------
// The published tables

TEST(SyzygyFiles, EverySharedTablePasses) {
    fs::path folder = TablesFolder();
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no Syzygy tables in " << folder;
    int nFiles = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::string suffix = entry.path().extension().string();
        if (suffix != ".rtbw" && suffix != ".rtbz") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::string table = entry.path().stem().string();
        int kind = suffix == ".rtbw" ? SYZYGY_WDL : SYZYGY_DTZ;
        const char* szReason = nullptr;
        EXPECT_EQ(CheckSyzygyFile(entry.path().string().c_str(), table.c_str(), kind, szReason), 1) << szReason;
        Bytes bytes = ReadBytes(entry.path());
        EXPECT_EQ(CheckSyzygyData(bytes.data(), bytes.size(), table.c_str(), kind, szReason), 1) << szReason;
        nFiles++;
    }
    EXPECT_EQ(nFiles, 70);
}

// ---------------------------------------------------------------------------
// Damaged copies, made in memory from a published file

struct DamageCase {
    const char* szWhat;
    const char* szFile;   // in the shared folder
    const char* szTable;  // what it is checked as
    int nKind;
    void (*damage)(Bytes& v);
    const char* szReason;
};

const DamageCase damageCases[] = {
    // size, magic, kind, name
    {"1 byte short", "KQvKR.rtbw", "KQvKR", SYZYGY_WDL, [](Bytes& v) { v.pop_back(); }, "size is not 64n + 16 bytes"},
    {"64 bytes short", "KQvKR.rtbw", "KQvKR", SYZYGY_WDL, [](Bytes& v) { v.resize(v.size() - 64); },
     "blocks run past the end of the file"},
    {"empty", "KQvKR.rtbw", "KQvKR", SYZYGY_WDL, [](Bytes& v) { v.clear(); }, "size is not 64n + 16 bytes"},
    {"64 bytes more", "KQvKR.rtbw", "KQvKR", SYZYGY_WDL, [](Bytes& v) { v.resize(v.size() + 64); },
     "bytes left over after the blocks"},
    {"wrong magic", "KQvKR.rtbw", "KQvKR", SYZYGY_WDL, [](Bytes& v) { v[0] ^= 1; }, "no WDL magic"},
    {"WDL checked as DTZ", "KQvKR.rtbw", "KQvKR", SYZYGY_DTZ, [](Bytes&) {}, "a WDL table, not DTZ"},
    {"DTZ checked as WDL", "KQvKR.rtbz", "KQvKR", SYZYGY_WDL, [](Bytes&) {}, "a DTZ table, not WDL"},
    {"another material", "KQvKR.rtbw", "KQvKB", SYZYGY_WDL, [](Bytes&) {}, "men differ from the material"},

    // flags, men and orders
    {"pawn flag set", "KQvKR.rtbw", "KQvKR", SYZYGY_WDL, [](Bytes& v) { v[4] |= 2; },
     "the pawn flag disagrees with the material"},
    {"one side where they differ", "KQvKR.rtbw", "KQvKR", SYZYGY_WDL, [](Bytes& v) { v[4] &= ~1; },
     "one side to move where the sides' men differ"},
    {"a man of no kind", "KQvKR.rtbw", "KQvKR", SYZYGY_WDL, [](Bytes& v) { v[6] = (v[6] & 0xf0) | 7; },
     "men differ from the material"},
    {"a group order out of range", "KQvKR.rtbw", "KQvKR", SYZYGY_WDL, [](Bytes& v) { v[5] = (v[5] & 0xf0) | 9; },
     "a group order out of range"},
    // KPvKP: the leading pawn first, the other side's pawns past the last group
    {"other pawns' order out of range", "KPvKP.rtbw", "KPvKP", SYZYGY_WDL,
     [](Bytes& v) {
         v[5] &= 0xf0;
         v[6] = (v[6] & 0xf0) | 9;
     },
     "a group order out of range"},
    // KRRvK: the kings lead, then the two rooks; here the rooks lead
    {"kings behind", "KRRvK.rtbw", "KRRvK", SYZYGY_WDL,
     [](Bytes& v) {
         std::swap(v[6], v[8]);
         std::swap(v[7], v[9]);
     },
     "kings do not lead the men"},
    // KPvKP: six bytes a part; the second part's men swapped, Black's pawn first
    {"leading pawns differ", "KPvKP.rtbw", "KPvKP", SYZYGY_WDL, [](Bytes& v) { std::swap(v[13], v[14]); },
     "the leading pawns differ between parts"},

    // pairs data
    {"constant value no WDL value", "KRvK.rtbw", "KRvK", SYZYGY_WDL, [](Bytes& v) { v[PAIRS + 1] = 5; },
     "the constant value is no WDL value"},
    {"index bits 0", "KQvKR.rtbw", "KQvKR", SYZYGY_WDL, [](Bytes& v) { v[INDEX_BITS] = 0; },
     "index bits out of range"},
    {"shortest code 0", "KQvKR.rtbw", "KQvKR", SYZYGY_WDL, [](Bytes& v) { v[MIN_LENGTH] = 0; },
     "code lengths out of range"},
    {"longest code 33", "KQvKR.rtbw", "KQvKR", SYZYGY_WDL, [](Bytes& v) { v[MAX_LENGTH] = 33; },
     "code lengths out of range"},
    {"4096 symbols", "KQvKR.rtbw", "KQvKR", SYZYGY_WDL, [](Bytes& v) { WriteLe16(v, SymbolCount(v), 4096); },
     "4096 symbols or more"},
    {"a symbol contains itself", "KQvKR.rtbw", "KQvKR", SYZYGY_WDL,
     [](Bytes& v) {
         size_t at = FirstSymbol(v, false);
         SetLeftPart(v, at, (unsigned)(at - Symbols(v)) / 3);
     },
     "a symbol contains itself"},
    {"a part past the last symbol", "KQvKR.rtbw", "KQvKR", SYZYGY_WDL,
     [](Bytes& v) { SetRightPart(v, FirstSymbol(v, false), CountOfSymbols(v)); },
     "a symbol's part lies past the last symbol"},
    {"a leaf of no WDL value", "KQvKR.rtbw", "KQvKR", SYZYGY_WDL, [](Bytes& v) { v[FirstSymbol(v, true)] = 5; },
     "a symbol's value is no WDL value"},
    {"longest codes past the last symbol", "KQvKR.rtbw", "KQvKR", SYZYGY_WDL,
     [](Bytes& v) { WriteLe16(v, OFFSETS + 2 * (Lengths(v) - 1), CountOfSymbols(v)); },
     "a code decodes past the last symbol"},

    // where the parts lie
    {"1024 blocks more", "KQvKR.rtbw", "KQvKR", SYZYGY_WDL, [](Bytes& v) { v[BLOCKS + 1] += 4; },
     "blocks run past the end of the file"},
    {"4 blocks fewer", "KQvKR.rtbw", "KQvKR", SYZYGY_WDL, [](Bytes& v) { v[BLOCKS] -= 4; },
     "bytes left over after the blocks"},
};

TEST(SyzygyFiles, DamagedCopiesAreRefused) {
    fs::path folder = TablesFolder();
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no Syzygy tables in " << folder;
    fs::path temp = MakeTempDir("vardeno-syzygy");
    for (const DamageCase& c : damageCases) {
        SCOPED_TRACE(c.szWhat);
        Bytes bytes = ReadBytes(folder / c.szFile);
        ASSERT_FALSE(bytes.empty());
        c.damage(bytes);
        const char* szReason = nullptr;
        EXPECT_EQ(CheckSyzygyData(bytes.data(), bytes.size(), c.szTable, c.nKind, szReason), 0);
        EXPECT_STREQ(szReason, c.szReason);

        // the same from a file, read a part at a time
        fs::path path = temp / "damaged";
        std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
        szReason = nullptr;
        EXPECT_EQ(CheckSyzygyFile(path.string().c_str(), c.szTable, c.nKind, szReason), 0);
        EXPECT_STREQ(szReason, c.szReason);
    }
    fs::remove_all(temp);
}

// ---------------------------------------------------------------------------
// Made-up tables: the men of every part, and the DTZ maps

// A WDL table of the material, drawn throughout: every part has the men
// given (piece codes, alike for both sides to move) and one value.
Bytes DrawnTable(const char* szTable, const std::vector<uint8_t>& men) {
    const char* szBlack = strchr(szTable, 'v');
    bool bPawns = strchr(szTable, 'P') != nullptr;
    bool bBothPawns = bPawns && strchr(szTable, 'P') < szBlack && strchr(szBlack, 'P');
    Bytes v = {0x71, 0xe8, 0x23, 0x5d, (uint8_t)(bPawns ? 3 : 1)};  // magic; both sides, pawns
    int nParts = bPawns ? 4 : 1;
    for (int t = 0; t < nParts; t++) {
        v.push_back(0x00);                  // the leading men first,
        if (bBothPawns) v.push_back(0x11);  // then the other side's pawns
        for (uint8_t code : men) v.push_back(code | code << 4);
    }
    if (v.size() & 1) v.push_back(0);
    for (int i = 0; i < 2 * nParts; i++) v.insert(v.end(), {0x80, 2});
    v.resize((v.size() + 63) / 64 * 64 + 16);
    return v;
}

struct MenCase {
    const char* szTable;
    std::vector<uint8_t> men;  // 1 to 6 White pawn to king, 9 to 14 Black
    const char* szReason;      // null when the table passes
};

const MenCase menCases[] = {
    // any three men lead where a piece other than the kings stands alone
    {"KRvK", {6, 14, 4}, nullptr},
    {"KRvK", {4, 6, 14}, nullptr},
    {"KRvK", {6, 14, 12}, "men differ from the material"},
    {"KRRvKR", {4, 4, 6, 14, 12}, nullptr},
    // otherwise the kings lead
    {"KQQvK", {6, 14, 5, 5}, nullptr},
    {"KQQvK", {14, 6, 5, 5}, nullptr},
    {"KQQvK", {5, 5, 6, 14}, "kings do not lead the men"},
    {"KQQvK", {6, 5, 14, 5}, "men differ from the material"},
    // the pawns of the side with fewer lead, White's when equal, then the others
    {"KPvK", {1, 6, 14}, nullptr},
    {"KPvK", {6, 1, 14}, "pawns do not lead the men"},
    {"KvKP", {9, 6, 14}, nullptr},
    {"KPvKP", {1, 9, 6, 14}, nullptr},
    {"KPvKP", {9, 1, 6, 14}, nullptr},
    {"KPPvKP", {9, 1, 1, 6, 14}, nullptr},
    {"KPPvKP", {1, 1, 9, 6, 14}, "pawns do not lead the men"},
    {"KPPvKP", {9, 6, 1, 1, 14}, "pawns do not lead the men"},
    {"KPvKPP", {1, 9, 9, 6, 14}, nullptr},
    {"KQRBNvKP", {9, 6, 5, 4, 3, 2, 14}, nullptr},
};

TEST(SyzygyFiles, MenAsTheIndexTakesThem) {
    for (const MenCase& c : menCases) {
        SCOPED_TRACE(c.szTable + std::string(" ") + testing::PrintToString(c.men));
        Bytes bytes = DrawnTable(c.szTable, c.men);
        const char* szReason = nullptr;
        EXPECT_EQ(CheckSyzygyData(bytes.data(), bytes.size(), c.szTable, SYZYGY_WDL, szReason), c.szReason == nullptr);
        EXPECT_STREQ(szReason, c.szReason);
    }
}

// A KRvK DTZ table of one Huffman code: two symbols, leaves of the values 0
// and nValue; four maps of one entry, of 8 bits or of 16 when bWide; one
// index entry, one block of 32 bytes from offset 64; 144 bytes in all.
Bytes MadeUpDtz(bool bWide, unsigned nValue) {
    Bytes v = {0xd7, 0x66, 0x0c, 0xa5, 0x00,                 // magic, flags
               0x00, 0x06, 0x0e, 0x04, 0x00,                 // orders, men K k R, to an even offset
               (uint8_t)(bWide ? 0x12 : 0x02), 5, 31, 0,     // maps; block size, index bits, extra blocks
               1, 0, 0, 0, 1, 1, 0, 0, 2, 0,                 // blocks, longest and shortest code, offset, symbols
               0x00, 0xf0, 0xff,                             // leaves
               (uint8_t)(nValue & 0xff), (uint8_t)(0xf0 | nValue >> 8), 0xff};
    for (int i = 0; i < 4; i++) {
        if (bWide) v.insert(v.end(), {1, 0, 0, 0});
        else v.insert(v.end(), {1, 0});
    }
    v.resize(v.size() + 6 + 2);  // the index entry and the block's size
    v.resize(64 + 32 + 48);
    return v;
}

// A probe reads entry (map offset + 1 + value) of a map from where the maps
// start, in entries of the map's width: the last map's entries end the file.
struct MapCase {
    bool bWide;
    unsigned nValue;
    const char* szReason;
};

const MapCase mapCases[] = {
    {false, 0, nullptr},
    {false, 106, nullptr},  // 30 + 6 + 1 + 106 = 143, the last byte
    {false, 107, "a DTZ value maps past the end of the file"},
    {true, 43, nullptr},  // 30 + 2 * (12 + 1 + 43) = 142, the last two bytes
    {true, 44, "a DTZ value maps past the end of the file"},
};

TEST(SyzygyFiles, DtzValuesWithinTheirMaps) {
    for (const MapCase& c : mapCases) {
        SCOPED_TRACE(testing::Message() << (c.bWide ? "16-bit maps, value " : "8-bit maps, value ") << c.nValue);
        Bytes bytes = MadeUpDtz(c.bWide, c.nValue);
        const char* szReason = nullptr;
        EXPECT_EQ(CheckSyzygyData(bytes.data(), bytes.size(), "KRvK", SYZYGY_DTZ, szReason), c.szReason == nullptr);
        EXPECT_STREQ(szReason, c.szReason);
    }
}

// A KPvK DTZ table of one value throughout, its first part with 8-bit maps
// that end at an odd offset, its second with 16-bit maps: they start at the
// next even offset, each of one entry. Read from the odd offset, the first
// map would be 256 entries long.
TEST(SyzygyFiles, SixteenBitMapsFromAnEvenOffset) {
    Bytes v = {
        0xd7, 0x66, 0x0c, 0xa5, 0x02,                     // magic, flags: pawns
        0x00, 0x01, 0x06, 0x0e, 0x00, 0x01, 0x06, 0x0e,   // four parts: orders, men P K k
        0x00, 0x01, 0x06, 0x0e, 0x00, 0x01, 0x06, 0x0e,
        0x00,                                             // to an even offset
        0x82, 0, 0x92, 0, 0x80, 0, 0x80, 0,               // one value each; 8-bit maps, 16-bit maps
        1, 0, 0, 0, 0,                                    // 8-bit: one entry, three empty maps
        0x00,                                             // to an even offset
        1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,   // 16-bit: one entry each
    };
    v.resize(80);  // nothing placed but the tail
    const char* szReason = nullptr;
    EXPECT_EQ(CheckSyzygyData(v.data(), v.size(), "KPvK", SYZYGY_DTZ, szReason), 1) << szReason;
}

// ---------------------------------------------------------------------------
// What is no table at all

TEST(SyzygyFiles, NamesThatAreNoTables) {
    for (const char* szTable : {"", "KvK", "KQ", "QKvK", "KQvKvK", "KKvK", "KRQvK", "kqvk", "KQvKX", "KQ vK",
                                "KQQQQQQvK", "KQvKR "}) {
        SCOPED_TRACE(szTable);
        const char* szReason = nullptr;
        EXPECT_EQ(CheckSyzygyData(nullptr, 0, szTable, SYZYGY_WDL, szReason), 0);
        EXPECT_STREQ(szReason, "not a table's name");
    }
}

TEST(SyzygyFiles, PathsThatAreNoFiles) {
    fs::path temp = MakeTempDir("vardeno-syzygy");
    const char* szReason = nullptr;
    EXPECT_EQ(CheckSyzygyFile((temp / "KQvK.rtbw").string().c_str(), "KQvK", SYZYGY_WDL, szReason), 0);
    EXPECT_STREQ(szReason, "no such file");
    fs::create_directory(temp / "KQvK.rtbw");
    EXPECT_EQ(CheckSyzygyFile((temp / "KQvK.rtbw").string().c_str(), "KQvK", SYZYGY_WDL, szReason), 0);
    EXPECT_STREQ(szReason, "not a regular file");
    fs::remove_all(temp);
}

}  // namespace
