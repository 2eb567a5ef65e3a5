#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <gtb-probe.h>

#include "egtb/egtb.h"
#include "engine/console.h"
#include "tests/engine_process.h"
#include "tests/test_positions.h"

namespace {

namespace fs = std::filesystem;

// Debian's gaviotatb package: the 3-man tables (kpk, kqk, krk, kbk, knk),
// once per compression scheme in gtb1 to gtb4.
const std::string TABLES = "/usr/share/gaviotatb";

std::string Folder(int scheme) { return TABLES + "/gtb" + std::to_string(scheme); }

using front_end::ReadFile;

// The probing code set up over one folder setting and scheme, as at start-up
// with the log on; the log lines and standard output of the start-up are
// kept. Shut down again at the end of the test.
struct Tablebases {
    std::string log;
    std::string output;

    Tablebases(const std::string& folder, int scheme) {
        snprintf(egtbFolder, sizeof egtbFolder, "%s", folder.c_str());
        nEgtbCompression = scheme;
        logFile = tmpfile();
        bLog = logFile != nullptr;
        testing::internal::CaptureStdout();
        InitTablebases();
        output = testing::internal::GetCapturedStdout();
        if (logFile) {
            rewind(logFile);
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, logFile)) > 0) log.append(buffer, n);
            fclose(logFile);
        }
        logFile = nullptr;
        bLog = 0;
    }
    ~Tablebases() {
        CloseTablebases();
        egtbFolder[0] = 0;
        nEgtbCompression = 4;
    }
};

int Probe(const char* szFen, int soft) {
    Position pos;
    if (LoadTestPosition(szFen, pos) != 0) {
        ADD_FAILURE() << "malformed FEN " << szFen;
        return 0;
    }
    return ProbeTablebases(pos, soft);
}

// ---------------------------------------------------------------------------
// Start-up

const std::string HEADER_3 = "\n3-man test -- 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\n";
const std::string HEADER_4 = "4-man test -- 8/8/8/p7/1k6/8/4P3/4K3 b - - 0 1\n";
const std::string HEADER_5 = "5-man test -- 8/3p4/3k4/8/8/8/2P1P3/4K3 b - - 0 1\n";
const std::string FOUND_3 = "Gaviota Tablebases found, sample position shows White mates, plies=43\n\n";
const std::string MISSING = "Tablebase info not available\n\n";
const std::string THREE_MEN_ONLY = HEADER_3 + FOUND_3 + HEADER_4 + MISSING + HEADER_5 + MISSING;
const std::string NONE_FOUND = HEADER_3 + MISSING + HEADER_4 + MISSING + HEADER_5 + MISSING;

std::string SchemeRefused(int scheme) {
    return "egtbcompressiontype=" + std::to_string(scheme) + " is no compression scheme (0 to 9), 4 is used\n";
}

struct StartCase {
    const char* szName;
    std::string folder;
    int nScheme;
    std::string log;   // everything InitTablebases writes
    int nSchemeUsed;   // nEgtbCompression afterwards
};

const StartCase startCases[] = {
    {"scheme 1", Folder(1), 1, THREE_MEN_ONLY, 1},
    {"scheme 2", Folder(2), 2, THREE_MEN_ONLY, 2},
    {"scheme 3", Folder(3), 3, THREE_MEN_ONLY, 3},
    {"scheme 4", Folder(4), 4, THREE_MEN_ONLY, 4},
    {"several folders, a wrong one and empty parts", "/nonexistent;;" + Folder(2) + ";", 2, THREE_MEN_ONLY, 2},
    {"the same files through two folder names", Folder(4) + ";" + Folder(4) + "/", 4, THREE_MEN_ONLY, 4},
    {"no folder", "", 4, NONE_FOUND, 4},
    {"wrong folder", TABLES + "/nonexistent", 4, NONE_FOUND, 4},
    {"scheme of other files", Folder(4), 1, NONE_FOUND, 1},
    {"scheme 0, no uncompressed files", Folder(4), 0, NONE_FOUND, 0},
    {"scheme 9, no such files", Folder(4), 9, NONE_FOUND, 9},
    {"scheme 10 is taken as 4", Folder(4), 10, SchemeRefused(10) + THREE_MEN_ONLY, 4},
    {"scheme -1 is taken as 4", Folder(4), -1, SchemeRefused(-1) + THREE_MEN_ONLY, 4},
    {"huge scheme is taken as 4", Folder(4), 2147483647, SchemeRefused(2147483647) + THREE_MEN_ONLY, 4},
};

// Without five-man tables the tablebases are not used, whatever answers.
TEST(InitTablebases, SamplesLogAndDecide) {
    ASSERT_TRUE(fs::exists(Folder(4) + "/kqk.gtb.cp4")) << "the gaviotatb package is missing";
    for (const StartCase& c : startCases) {
        SCOPED_TRACE(c.szName);
        Tablebases tablebases(c.folder, c.nScheme);
        EXPECT_EQ(tablebases.log, c.log);
        EXPECT_EQ(tablebases.output, "");
        EXPECT_EQ(nEgtbCompression, c.nSchemeUsed);
        EXPECT_EQ(bEgtbFound, 0);
        for (const char* szFen : {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/3QK3 b - - 0 1",
                                  "8/3p4/3k4/8/8/8/2P1P3/4K3 b - - 0 1"}) {
            EXPECT_EQ(Probe(szFen, 0), -1) << szFen;
            EXPECT_EQ(Probe(szFen, 1), -1) << szFen;
        }
    }
}

// ---------------------------------------------------------------------------
// Damaged files: the probing code is never started over them

const char* const KPK4 = "kpk.gtb.cp4";  // 13 index entries from byte 40, the header word at 32 says 92

size_t Entry(int i) { return 40 + 4 * i; }

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

uint32_t GetWord(const std::string& bytes, size_t at) {
    uint32_t word = 0;
    for (int i = 0; i < 4; i++) word |= (uint32_t)(unsigned char)bytes[at + i] << 8 * i;
    return word;
}

void PutWord(std::string& bytes, size_t at, uint32_t word) {
    for (int i = 0; i < 4; i++) bytes[at + i] = (char)(word >> 8 * i);
}

// Rewrites the word at at to what change makes of it.
void ChangeWord(const fs::path& path, size_t at, uint32_t (*change)(uint32_t)) {
    std::string bytes = ReadFile(path);
    PutWord(bytes, at, change(GetWord(bytes, at)));
    WriteFile(path, bytes);
}

// The setting with each folder placed under root: ";a/" gives ";<root>/a/".
std::string Setting(const fs::path& root, const std::string& folders) {
    std::string setting;
    size_t start = 0;
    for (;;) {
        size_t end = folders.find(';', start);
        std::string part = folders.substr(start, end - start);
        if (!part.empty()) setting += root.string() + "/" + part;
        if (end == std::string::npos) return setting;
        setting += ";";
        start = end + 1;
    }
}

const char* const INDEX_PAST_END = "index runs past the end of the file";
const char* const INDEX_MISFITS = "index does not fit the table";
const char* const BLOCKS_PAST_END = "blocks run past the end of the file";

struct DamageCase {
    const char* szName;
    const char* szFolders;  // under the case's own folder, where a/ holds Debian's scheme-4 files
    int nScheme;
    void (*damage)(const fs::path& root);
    const char* szRefused;  // the file refused, under the case's own folder
    const char* szReason;
};

const DamageCase damageCases[] = {
    {"empty", "a", 4, [](const fs::path& r) { WriteFile(r / "a" / KPK4, ""); }, "a/kpk.gtb.cp4", INDEX_PAST_END},
    {"a few random bytes", "a", 4, [](const fs::path& r) { WriteFile(r / "a" / KPK4, "\x5d\x00\x8f\x13\xe2\x07\x41"); },
     "a/kpk.gtb.cp4", INDEX_PAST_END},
    {"4 KB of zeros", "a", 4, [](const fs::path& r) { WriteFile(r / "a" / KPK4, std::string(4096, '\0')); },
     "a/kpk.gtb.cp4", INDEX_MISFITS},
    {"4 KB of 0xFF", "a", 4, [](const fs::path& r) { WriteFile(r / "a" / KPK4, std::string(4096, '\xff')); },
     "a/kpk.gtb.cp4", INDEX_MISFITS},
    {"a folder", "a", 4,
     [](const fs::path& r) {
         fs::remove(r / "a" / KPK4);
         fs::create_directory(r / "a" / KPK4);
     },
     "a/kpk.gtb.cp4", "not a regular file"},
    {"truncated by 3 bytes", "a", 4,
     [](const fs::path& r) { fs::resize_file(r / "a" / KPK4, fs::file_size(r / "a" / KPK4) - 3); }, "a/kpk.gtb.cp4",
     BLOCKS_PAST_END},
    {"index end below the header: a huge allocation", "a", 4,
     [](const fs::path& r) { ChangeWord(r / "a" / KPK4, 32, [](uint32_t) { return 8u; }); }, "a/kpk.gtb.cp4",
     INDEX_MISFITS},
    {"last entry one byte past the end", "a", 4,
     [](const fs::path& r) { ChangeWord(r / "a" / KPK4, Entry(12), [](uint32_t end) { return end + 1; }); },
     "a/kpk.gtb.cp4", BLOCKS_PAST_END},
    {"first block inside the index", "a", 4,
     [](const fs::path& r) { ChangeWord(r / "a" / KPK4, Entry(0), [](uint32_t) { return 88u; }); },
     "a/kpk.gtb.cp4", "first block overlaps the index"},
    {"blocks out of order", "a", 4,
     [](const fs::path& r) { ChangeWord(r / "a" / KPK4, Entry(4), [](uint32_t) { return 7000u; }); },
     "a/kpk.gtb.cp4", "blocks out of order"},
    {"a block of one byte", "a", 4,
     [](const fs::path& r) { ChangeWord(r / "a" / KPK4, Entry(1), [](uint32_t) { return 93u; }); },
     "a/kpk.gtb.cp4", "a block shorter than 2 bytes"},
    {"a block of 65537 bytes", "a", 4,
     [](const fs::path& r) { ChangeWord(r / "a" / KPK4, Entry(1), [](uint32_t) { return 92u + 65537; }); },
     "a/kpk.gtb.cp4", "a block longer than 65536 bytes"},
    // kqpkq has 24576 blocks a side; at 65536 bytes each they end past 2^31, in a sparse file.
    {"blocks past 2 GB", "a", 4,
     [](const fs::path& r) {
         const uint32_t nEntries = 2 * 24576 + 1, nIndexEnd = 40 + 4 * nEntries;
         std::string bytes(nIndexEnd, '\0');
         PutWord(bytes, 32, nIndexEnd);
         for (uint32_t i = 0; i < nEntries; i++) PutWord(bytes, Entry(i), nIndexEnd + i * 65536);
         WriteFile(r / "a" / "kqpkq.gtb.cp4", bytes);
         fs::resize_file(r / "a" / "kqpkq.gtb.cp4", nIndexEnd + (nEntries - 1) * 65536u);
     },
     "a/kqpkq.gtb.cp4", "blocks run past 2 GB"},

    // Folders: the probing code opens the first copy, but may read any later one.
    {"a folder name that ends in /, and empty parts", ";a/;;", 4,
     [](const fs::path& r) { WriteFile(r / "a" / KPK4, ""); }, "a/kpk.gtb.cp4", INDEX_PAST_END},
    {"a damaged copy before a good one", "b;a", 4,
     [](const fs::path& r) {
         fs::create_directory(r / "b");
         WriteFile(r / "b" / KPK4, "");
     },
     "b/kpk.gtb.cp4", INDEX_PAST_END},
    {"a damaged copy behind a good one", "a;b", 4,
     [](const fs::path& r) { fs::create_directories(r / "b" / KPK4); }, "b/kpk.gtb.cp4", "not a regular file"},
    {"copies with different block indexes", "a;b", 4,
     [](const fs::path& r) {
         fs::create_directory(r / "b");
         fs::copy_file(r / "a" / KPK4, r / "b" / KPK4);
         ChangeWord(r / "b" / KPK4, Entry(1), [](uint32_t start) { return start + 1; });
     },
     "b/kpk.gtb.cp4", "block index differs from the copy in an earlier folder"},

    // Uncompressed files: one byte per position and side to move, no header.
    {"uncompressed: a folder", "a", 0, [](const fs::path& r) { fs::create_directory(r / "a" / "kpk.gtb"); },
     "a/kpk.gtb", "not a regular file"},
    {"uncompressed: one byte short", "a", 0,
     [](const fs::path& r) { WriteFile(r / "a" / "kqk.gtb", std::string(2 * 462 * 64 - 1, '\0')); }, "a/kqk.gtb",
     "shorter than its table"},
};

// Each file is refused with a comment line and a log line, and the engine
// goes on without tablebases; the probing code is never started.
TEST(InitTablebases, DamagedFilesAreRefused) {
    for (const DamageCase& c : damageCases) {
        SCOPED_TRACE(c.szName);
        front_end::WorkDir root(nullptr);
        fs::copy(Folder(4), root.path / "a");
        c.damage(root.path);
        // the path as the engine makes it: the folder as the setting gives it, "/", the file
        std::string line = "tablebase file " + root.path.string() + "/" + c.szRefused + " refused (" + c.szReason +
                           "), playing without tablebases\n";
        Tablebases tablebases(Setting(root.path, c.szFolders), c.nScheme);
        EXPECT_EQ(tablebases.output, "# " + line);
        EXPECT_EQ(tablebases.log, line);
        EXPECT_FALSE(tb_is_initialized());
        EXPECT_EQ(bEgtbFound, 0);
        EXPECT_EQ(Probe("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 0), -1);
    }
}

// Tables that pass the checks yet answer a sample with no result are broken
// as well: the engine plays without them instead of ending.
TEST(InitTablebases, ASampleWithoutAResultStopsTheTables) {
    front_end::WorkDir root(nullptr);
    // uncompressed: one byte per position and side to move, each a code that is no result
    WriteFile(root.path / "kpk.gtb", std::string(2 * 24 * 64 * 64, '\x03'));
    Tablebases tablebases(root.path.string(), 0);
    EXPECT_EQ(tablebases.output, "# tablebases give no result for a sample position, playing without tablebases\n");
    EXPECT_EQ(tablebases.log,
              HEADER_3 + "Gaviota Tablebases found, sample position shows FATAL ERROR, This should never be reached\n");
    EXPECT_FALSE(tb_is_initialized());
    EXPECT_EQ(bEgtbFound, 0);
}

// ---------------------------------------------------------------------------
// Scores, with bEgtbFound forced as if five-man tables had answered

struct ScoreCase {
    const char* szFen;
    int nScore;  // distances in plies from the probing code
};

const ScoreCase scoreCases[] = {
    // king and pawn: the pawn's side mates, with either side to move
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 32767 - 43},
    {"4k3/8/8/8/8/4K3/4P3/8 b - - 0 1", 40 - 32767},
    {"4k3/4p3/8/8/8/8/8/4K3 b - - 0 1", 32767 - 43},
    {"8/4p3/4k3/8/8/8/8/4K3 w - - 0 1", 40 - 32767},
    // king and queen, king and rook
    {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 32767 - 15},
    {"4k3/8/8/8/8/8/8/3QK3 b - - 0 1", 16 - 32767},
    {"3qk3/8/8/8/8/8/8/4K3 w - - 0 1", 16 - 32767},
    {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", 32767 - 21},
    {"4k3/8/8/8/8/8/8/4K2R b - - 0 1", 28 - 32767},
    {"4k2r/8/8/8/8/8/8/4K3 b - - 0 1", 32767 - 21},
    // mate in one, and mated on the board
    {"k7/8/1K6/8/8/8/7Q/8 w - - 0 1", 32767 - 1},
    {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", -32767},
    // draws: the defender has the opposition, a rook pawn, a lone minor piece, stalemate
    {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", 0},
    {"k7/8/8/8/8/8/P7/K7 w - - 0 1", 0},
    {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", 0},
    {"4k3/8/8/8/8/8/8/1N2K3 b - - 0 1", 0},
    {"k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", 0},
    // castling rights are not passed on: the tables hold no castling positions
    {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", 32767 - 21},
    // four and five men: no files for them here
    {"3rk3/8/8/8/8/8/8/3QK3 w - - 0 1", 1},
    {"8/3p4/3k4/8/8/8/2P1P3/4K3 b - - 0 1", 1},
    // illegal positions have no result
    {"4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1", 1},  // the side not to move is in check
    {"k7/8/1K6/8/8/8/8/7Q w - - 0 1", 1},    // the same, along a diagonal
    {"8/8/8/8/8/8/3kP3/4K3 w - - 0 1", 1},   // kings side by side
    {"k3P3/8/8/8/8/8/8/4K3 b - - 0 1", 1},   // a pawn on the last rank
    {"8/8/8/8/8/8/4P3/4K3 w - - 0 1", 1},    // no Black king
    {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", 1},   // two White kings
    {"8/8/8/8/8/8/8/K7 w - - 0 1", 1},       // a lone king
    {"8/8/8/8/8/8/8/8 w - - 0 1", 1},        // an empty board
};

TEST(ProbeTablebases, ScoresInEachScheme) {
    for (int scheme = 1; scheme <= 4; scheme++) {
        SCOPED_TRACE("scheme " + std::to_string(scheme));
        Tablebases tablebases(Folder(scheme), scheme);
        bEgtbFound = 1;
        // Probes print nothing, not even for an illegal position.
        testing::internal::CaptureStdout();
        for (const ScoreCase& c : scoreCases) {
            SCOPED_TRACE(c.szFen);
            EXPECT_EQ(Probe(c.szFen, 0), c.nScore);
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
}

// A soft probe answers only from what hard probes brought into the cache.
TEST(ProbeTablebases, SoftProbeAnswersFromTheCache) {
    Tablebases tablebases(Folder(4), 4);
    bEgtbFound = 1;
    const char* const KQK = "4k3/8/8/8/8/8/8/3QK3 w - - 0 1";
    const char* const KRK = "4k3/8/8/8/8/8/8/4K2R w - - 0 1";
    EXPECT_EQ(Probe(KQK, 1), 1);
    EXPECT_EQ(Probe(KQK, 0), 32767 - 15);
    EXPECT_EQ(Probe(KQK, 1), 32767 - 15);
    EXPECT_EQ(Probe(KRK, 1), 1);
}

// Once shut down the probing code is never asked again.
TEST(ProbeTablebases, NoProbesAfterClose) {
    {
        Tablebases tablebases(Folder(4), 4);
        bEgtbFound = 1;
        EXPECT_EQ(Probe("4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 0), 32767 - 15);
    }
    EXPECT_EQ(Probe("4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 0), -1);
    CloseTablebases();  // a second shutdown does nothing
}

// ---------------------------------------------------------------------------
// The probing code's lists

typedef std::vector<std::pair<unsigned, unsigned>> Men;  // square and piece, a1 = 0, pawn = 1

struct ListCase {
    const char* szFen;
    unsigned nSide;
    unsigned nEpSquare;
    Men white;
    Men black;
};

const ListCase listCases[] = {
    {"8/3p4/3k4/8/8/8/2P1P3/4K3 b - - 0 1", tb_BLACK_TO_MOVE, tb_NOSQUARE,
     {{tb_C2, tb_PAWN}, {tb_E2, tb_PAWN}, {tb_E1, tb_KING}}, {{tb_D7, tb_PAWN}, {tb_D6, tb_KING}}},
    // every piece, and the corners a1 and h8
    {"4k2r/8/8/8/8/8/8/RNBQK3 w - - 0 1", tb_WHITE_TO_MOVE, tb_NOSQUARE,
     {{tb_A1, tb_ROOK}, {tb_B1, tb_KNIGHT}, {tb_C1, tb_BISHOP}, {tb_D1, tb_QUEEN}, {tb_E1, tb_KING}},
     {{tb_E8, tb_KING}, {tb_H8, tb_ROOK}}},
    // the square a double-stepped pawn passed over
    {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", tb_BLACK_TO_MOVE, tb_E3,
     {{tb_E4, tb_PAWN}, {tb_E1, tb_KING}}, {{tb_E8, tb_KING}}},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", tb_WHITE_TO_MOVE, tb_D6,
     {{tb_E5, tb_PAWN}, {tb_E1, tb_KING}}, {{tb_D5, tb_PAWN}, {tb_E8, tb_KING}}},
    {"4k3/8/8/8/Pp6/8/8/4K3 b - a3 0 1", tb_BLACK_TO_MOVE, tb_A3,
     {{tb_A4, tb_PAWN}, {tb_E1, tb_KING}}, {{tb_B4, tb_PAWN}, {tb_E8, tb_KING}}},
    {"4k3/8/8/6pP/8/8/8/4K3 w - g6 0 1", tb_WHITE_TO_MOVE, tb_G6,
     {{tb_H5, tb_PAWN}, {tb_E1, tb_KING}}, {{tb_G5, tb_PAWN}, {tb_E8, tb_KING}}},
};

// The men of one list up to its end marks; the marks must stand at the same place.
Men ListedMen(const unsigned* squares, const unsigned char* codes) {
    Men men;
    int i = 0;
    for (; i < 16 && squares[i] != tb_NOSQUARE; i++) men.push_back({squares[i], codes[i]});
    EXPECT_EQ(squares[i], (unsigned)tb_NOSQUARE);
    EXPECT_EQ(codes[i], tb_NOPIECE);
    std::sort(men.begin(), men.end());
    return men;
}

TEST(MakeProbeLists, SquaresPiecesSideAndEnPassant) {
    for (const ListCase& c : listCases) {
        SCOPED_TRACE(c.szFen);
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        ProbeLists lists;
        ASSERT_EQ(MakeProbeLists(pos, lists), 1);
        EXPECT_EQ(lists.nSide, c.nSide);
        EXPECT_EQ(lists.nEpSquare, c.nEpSquare);
        Men white = c.white, black = c.black;
        std::sort(white.begin(), white.end());
        std::sort(black.begin(), black.end());
        EXPECT_EQ(ListedMen(lists.whiteSquares, lists.whitePieces), white);
        EXPECT_EQ(ListedMen(lists.blackSquares, lists.blackPieces), black);
    }
}

// A list holds sixteen men; a board set up with more is not probed.
TEST(MakeProbeLists, SixteenMenASideAtMost) {
    Position pos;
    ASSERT_EQ(LoadTestPosition("QQQQQQQQ/QQQQQQQK/8/8/8/8/8/7k w - - 0 1", pos), 0);
    ProbeLists lists;
    EXPECT_EQ(MakeProbeLists(pos, lists), 1);
    EXPECT_EQ(lists.whiteSquares[16], (unsigned)tb_NOSQUARE);
    ASSERT_EQ(LoadTestPosition("QQQQQQQQ/QQQQQQQQ/K7/8/8/8/8/7k w - - 0 1", pos), 0);
    EXPECT_EQ(MakeProbeLists(pos, lists), 0);

    Tablebases tablebases(Folder(4), 4);
    bEgtbFound = 1;
    EXPECT_EQ(ProbeTablebases(pos, 0), 1);
}

#if FRONT_END_RUNS_PROGRAMS
// ---------------------------------------------------------------------------
// The engine program without usable tablebases

// Runs the engine in a fresh directory with the settings and the input.
front_end::ProgramRun RunEngine(const std::string& ini, const std::string& input) {
    front_end::WorkDir dir(ini.c_str());
    front_end::ProgramRun run = front_end::RunProgram(dir.path, "", input);
    run.out = front_end::MaskTimes(run.out);
    return run;
}

struct ProgramCase {
    const char* szName;
    std::string settings;  // tablebase lines of Vardeno.ini
    std::string log;       // what the start-up logs about tablebases
};

const ProgramCase programCases[] = {
    {"no folder", "egtbfolder=\n", NONE_FOUND},
    {"wrong folder", "egtbfolder=/nonexistent/tablebases\n", NONE_FOUND},
    {"wrong compression scheme", "egtbcompressiontype=1\negtbfolder=" + Folder(4) + "\n", NONE_FOUND},
    // brought into the range of schemes, as the option is, before the tables see it
    {"compression scheme out of range", "egtbcompressiontype=12\negtbfolder=" + Folder(4) + "\n",
     "egtbcomp=9, egtbfolder=" + Folder(4) + "\n"},
    {"compression scheme 9 of tables of 4", "egtbcompressiontype=9\negtbfolder=" + Folder(4) + "\n", NONE_FOUND},
    {"three-man tables only", "egtbcompressiontype=4\negtbfolder=" + Folder(4) + "\n", THREE_MEN_ONLY},
};

// The engine starts, plays as it does with no tablebase settings at all, and
// quits; the log tells why no tablebases are used.
TEST(TablebaseProgram, PlaysWithoutTablebases) {
    const std::string input =
        "xboard\nsetboard 4k3/8/8/8/8/8/8/3QK3 w - - 0 1\neval\nperft 3\n"
        "setboard 8/3p4/3k4/8/8/8/2P1P3/4K3 b - - 0 1\neval\nd6e5\nperft 2\nquit\n";
    const std::string common = "logfile=1\nhashsize=1\n";
    front_end::ProgramRun plain = RunEngine(common, input);
    ASSERT_EQ(plain.nStatus, 0);
    ASSERT_NE(plain.out.find("perft 3 = "), std::string::npos);
    for (const ProgramCase& c : programCases) {
        SCOPED_TRACE(c.szName);
        front_end::ProgramRun run = RunEngine(common + c.settings, input);
        EXPECT_EQ(run.nStatus, 0);
        EXPECT_EQ(run.out, plain.out);
        EXPECT_NE(run.log.find(c.log), std::string::npos) << run.log;
    }
}

// Over a damaged file the program says so before it reads its first command,
// logs it, and plays.
TEST(TablebaseProgram, RefusesADamagedFileAndPlays) {
    front_end::WorkDir tables(nullptr);
    WriteFile(tables.path / KPK4, "");
    const std::string line = "tablebase file " + (tables.path / KPK4).string() +
                             " refused (index runs past the end of the file), playing without tablebases\n";
    front_end::WorkDir dir(("logfile=1\nhashsize=1\negtbfolder=" + tables.path.string() + "\n").c_str());
    front_end::EngineRun run;
    front_end::StartEngine(run, dir.path);
    while (run.output.find(line) == std::string::npos && front_end::ReadMore(run)) {
    }
    EXPECT_EQ(run.output, front_end::Banner() + "# " + line);
    run.output.clear();

    front_end::Send(run, "xboard\nnew\nsd 3\ngo\n");
    std::string move;
    while (!HasFailure() && move.rfind("move ", 0) != 0) move = front_end::ReadLine(run);
    EXPECT_TRUE(std::regex_match(move, std::regex("move [a-h][1-8][a-h][1-8]"))) << move;
    front_end::Send(run, "quit\n");
    EXPECT_EQ(front_end::WaitForExit(run), 0);

    std::string log;
    for (const auto& entry : fs::directory_iterator(dir.path / "logs"))
        log += front_end::ReadEngineFile(entry.path());
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find("man test"), std::string::npos) << log;
}
#endif  // FRONT_END_RUNS_PROGRAMS

}  // namespace
