/*
 * Checks how the engine turns the text of a settings file into its global settings, and how a size
 * in megabytes becomes a number of hash table slots. Tables pair a file's text with the values
 * expected, and the fixture's tests write that text to a temporary directory, reset the globals,
 * read the file and compare. The globals outlive each test, so the fixture copies the ones it
 * names before a test and puts them back after it. The reset must come before each read, since one
 * test runs many cases in a row.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>

#include "egtb/egtb.h"
#include "engine/config.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "search/hash.h"
#include "search/level.h"
#include "search/search.h"
#include "tests/engine_process.h"

namespace {

// Text with zero bytes in it, taken whole.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
    // N counts the literal's closing zero, so N - 1 leaves it out. Building the string from the
    // pointer alone would stop at the first zero byte inside the text.
    return std::string(text, N - 1);
}

struct ConfigCase {
    const char* szName;
    std::string text;
    int bLog;
    int bKibitz;
    int nResign;
    uint32_t nHashEntries;
    int nEgtbCompression;
    // Null stands for the folder of 244 letters that the Settings test builds itself.
    const char* szFolder;
};

const uint32_t MB = 65536;  // slots per megabyte
const uint32_t DEF = DEFAULT_HASH_ENTRIES;

// Where a key appears twice, the earlier line shows whether a bad value resets or is ignored:
// hashsize=64 then hashsize=0 gives the default and not 64, while kibitz=1 then kibitz=yes stays
// 1. Lines are taken in pieces of 255 characters, so after 255 x's the text resign=700 starts a
// new piece and counts as being in column 1.
const ConfigCase configCases[] = {
    {"empty file", "", 0, 0, 0, DEF, 4, ""},
    {"shipped defaults", "logfile=0\nkibitz=0\nresign=0\nhashsize=128\negtbcompressiontype=4\negtbfolder=\n", 0, 0, 0, DEF, 4, ""},
    {"key case ignored", "LOGFILE=1\nKibitz=1\n", 1, 1, 0, DEF, 4, ""},
    {"only the character after the key", "logfile= 1\nkibitz=yes\n", 0, 0, 0, DEF, 4, ""},
    {"last line at end of file", "logfile=1", 1, 0, 0, DEF, 4, ""},
    {"key not in column 1", " logfile=1\n#kibitz=1\n", 0, 0, 0, DEF, 4, ""},
    {"later resign line counts", "resign=400\nresign=600\n", 0, 0, 600, DEF, 4, ""},
    {"integer like atoi", "resign=  -700cp\n", 0, 0, -700, DEF, 4, ""},
    {"no digits give 0", "resign=600\nresign=abc\n", 0, 0, 0, DEF, 4, ""},
    {"huge integer stops at the int range", "resign=99999999999\n", 0, 0, INT_MAX, DEF, 4, ""},
    {"hashsize 100", "hashsize=100\n", 0, 0, 0, 64 * MB, 4, ""},
    {"hashsize 65", "hashsize=65\n", 0, 0, 0, 64 * MB, 4, ""},
    {"hashsize 128", "hashsize=64\nhashsize=128\n", 0, 0, 0, 128 * MB, 4, ""},
    {"hashsize 6", "HASHSIZE=6\n", 0, 0, 0, 4 * MB, 4, ""},
    {"hashsize 3", "hashsize=3\n", 0, 0, 0, 2 * MB, 4, ""},
    {"hashsize 1", "hashsize=1\n", 0, 0, 0, 1 * MB, 4, ""},
    {"hashsize 2048", "hashsize=2048\n", 0, 0, 0, 2048 * MB, 4, ""},
    {"hashsize 3000", "hashsize=3000\n", 0, 0, 0, 2048 * MB, 4, ""},
    {"hashsize 0 keeps the default", "hashsize=64\nhashsize=0\n", 0, 0, 0, DEF, 4, ""},
    {"hashsize -5 keeps the default", "hashsize=-5\n", 0, 0, 0, DEF, 4, ""},
    {"hashsize 4096", "hashsize=4096\n", 0, 0, 0, 2048 * MB, 4, ""},
    {"hashsize 5000", "hashsize=5000\n", 0, 0, 0, 2048 * MB, 4, ""},
    {"compression", "egtbcompressiontype=8\n", 0, 0, 0, DEF, 8, ""},
    {"compression brought into 0 to 9", "egtbcompressiontype=12\n", 0, 0, 0, DEF, 9, ""},
    {"compression below 0", "egtbcompressiontype=-3\n", 0, 0, 0, DEF, 0, ""},
    {"switch words", "logfile=On\nkibitz=TRUE \n", 1, 1, 0, DEF, 4, ""},
    {"switch word unknown changes nothing", "kibitz=1\nkibitz=yes\nlogfile=1\nlogfile=10\n", 1, 1, 0, DEF, 4, ""},
    {"switch off", "kibitz=1\nkibitz=off\n", 0, 0, 0, DEF, 4, ""},
    {"folder", "egtbfolder=/tb/gaviota;/more\n", 0, 0, 0, DEF, 4, "/tb/gaviota;/more"},
    {"folder cut at a blank", "egtbfolder=C:\\tb files\\x\n", 0, 0, 0, DEF, 4, "C:\\tb"},
    {"folder with CR LF", "EGTBFOLDER=/tb\r\n", 0, 0, 0, DEF, 4, "/tb"},
    {"folder key without a value", "egtbfolder=/tb\negtbfolder", 0, 0, 0, DEF, 4, ""},
    {"long line read in pieces", std::string(255, 'x') + "resign=700\n", 0, 0, 700, DEF, 4, ""},
    {"long folder cut at the piece",
     "egtbfolder=" + std::string(300, 'a') + "\n", 0, 0, 0, DEF, 4, nullptr},
    {"zero byte ends the file", Bytes("resign=500\n\0resign=900\nkibitz=1\n"), 0, 0, 500, DEF, 4, ""},
};

// Runs ReadConfig from a fresh directory holding the given Vardeno.ini, or
// none. The settings are the whole test program's (nHashEntries is the size
// of tables other suites hold), so each test gives them back as it found them.
class ConfigTest : public testing::Test {
protected:
    void SetUp() override {
        dir = front_end::MakeTempDir("vardeno-config");
        oldDir = std::filesystem::current_path();
        // The values must stand in the order of the fields of saved. The folder's text is copied
        // into a string, because the next read overwrites the buffer.
        saved = {bLog, settings, nHashEntries, nEgtbCompression, egtbFolder, nThreads};
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        bLog = saved.bLog;
        settings = saved.settings;
        nHashEntries = saved.nHashEntries;
        nEgtbCompression = saved.nEgtbCompression;
        snprintf(egtbFolder, sizeof egtbFolder, "%s", saved.folder.c_str());
        nThreads = saved.nThreads;
    }

    // Null writes no file and leaves the directory as it is. A failed assertion returns from this
    // method only, so the calling test goes on to its own checks.
    void Read(const std::string* text) {
        if (text) {
            // Binary mode keeps CR LF and zero bytes exactly as the case gives them, and opening
            // for writing empties the file left by the case before.
            FILE* file = fopen((dir / "Vardeno.ini").string().c_str(), "wb");
            ASSERT_NE(file, nullptr);
            fwrite(text->data(), 1, text->size(), file);
            fclose(file);
        }
        // Without the reset, a key missing from this text would still show the value that the
        // previous case set.
        ResetSettings();
        std::filesystem::current_path(dir);
        ReadConfig();
        // Going back at once keeps the process out of the directory that TearDown removes.
        std::filesystem::current_path(oldDir);
    }

    std::filesystem::path dir, oldDir;
    struct {
        int bLog;
        EngineSettings settings;
        uint32_t nHashEntries;
        int nEgtbCompression;
        std::string folder;
        int nThreads;
    } saved;
};

TEST_F(ConfigTest, Settings) {
    for (const ConfigCase& c : configCases) {
        SCOPED_TRACE(c.szName);
        Read(&c.text);
        EXPECT_EQ(bLog, c.bLog);
        EXPECT_EQ(settings.bKibitz, c.bKibitz);
        EXPECT_EQ(settings.nResign, c.nResign);
        EXPECT_EQ(nHashEntries, c.nHashEntries);
        EXPECT_EQ(nEgtbCompression, c.nEgtbCompression);
        // A piece holds 255 characters and "egtbfolder=" takes 11 of them, which leaves 244 of the
        // 300 letters. The other 56 form a later piece that starts with no key.
        std::string folder = c.szFolder ? c.szFolder : std::string(255 - 11, 'a');
        EXPECT_EQ(std::string(egtbFolder), folder);
    }
}

// The level a person picks: off by default, its rating kept within the
// levels there are.
TEST_F(ConfigTest, StrengthLevel) {
    // The rating is brought into range even with the limit off: elo=100 becomes MIN_LEVEL_ELO
    // while limitstrength is 0.
    const struct {
        std::string text;
        int bLimitStrength;
        int nElo;
    } cases[] = {
        {"", 0, FULL_STRENGTH_ELO},
        {"limitstrength=1\nelo=1200\n", 1, 1200},
        {"LimitStrength=0\nelo=100\n", 0, MIN_LEVEL_ELO},
        {"limitstrength=1\nelo=99999\n", 1, FULL_STRENGTH_ELO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Read(&c.text);
        EXPECT_EQ(bLimitStrength, c.bLimitStrength);
        EXPECT_EQ(nLevelElo, c.nElo);
    }
    // The fixture's saved values do not name bLimitStrength and nLevelElo, so reading an empty
    // file brings them back to the values of the first case.
    const std::string none;
    Read(&none);
}

// One rule sizes the table for the settings file, xboard's memory and UCI's
// Hash: the largest power of two of megabytes not above the size, within 1 to
// 2048 (the settings file keeps its default for a size of 0 or less).
TEST(HashSize, OneRuleForEverySize) {
    // For 0 and -5 the function itself gives the smallest table, 1 MB, so the default that the
    // settings file keeps for such sizes is not its doing. 2047 falls to 1024, as the next power
    // of two, 2048, is already above it.
    const struct {
        int nMegabytes;
        uint32_t nSlots;
    } cases[] = {
        {1, 1 * MB}, {2, 2 * MB}, {3, 2 * MB}, {64, 64 * MB}, {65, 64 * MB}, {100, 64 * MB}, {128, 128 * MB},
        {2047, 1024 * MB}, {2048, 2048 * MB}, {3000, 2048 * MB}, {4096, 2048 * MB}, {0, 1 * MB}, {-5, 1 * MB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nMegabytes);
        EXPECT_EQ(HashEntriesForMegabytes(c.nMegabytes), c.nSlots);
    }
}

struct ThreadsCase {
    const char* szText;
    int nThreads;
    int bSmpFeatures;
};

// The two keys are independent: cores=4 leaves smp at 0. Thread counts are held within 1 and
// MAX_THREADS, so -3 gives 1.
const ThreadsCase threadsCases[] = {
    {"", 1, 0},
    {"cores=1\nsmp=0\n", 1, 0},  // as shipped
    {"cores=4\n", 4, 0},
    {"CORES=2\nSmp=1\n", 2, 1},
    {"cores=0\n", 1, 0},
    {"cores=-3\n", 1, 0},
    {"cores=1000\n", MAX_THREADS, 0},
    {"smp=yes\n", 1, 0},
};

TEST_F(ConfigTest, ThreadsAndTheirFeatures) {
    for (const ThreadsCase& c : threadsCases) {
        SCOPED_TRACE(c.szText);
        const std::string text = c.szText;
        Read(&text);
        EXPECT_EQ(nThreads, c.nThreads);
        EXPECT_EQ(settings.bSmpFeatures, c.bSmpFeatures);
    }
}

TEST_F(ConfigTest, MissingFileKeepsDefaultsAndSaysSo) {
    // No file, or a folder of its name (a named pipe counts the same: the
    // console tests start the engine on one).
    for (bool bFolder : {false, true}) {
        SCOPED_TRACE(bFolder ? "a folder" : "no file");
        if (bFolder) std::filesystem::create_directory(dir / "Vardeno.ini");
        // Capturing starts before the read, which is when the notice is printed. The comparison is
        // with the whole output, so a second notice or other text would fail too.
        testing::internal::CaptureStdout();
        Read(nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "# Vardeno.ini initialization file not found!\n");
        EXPECT_EQ(bLog, 0);
        EXPECT_EQ(nHashEntries, DEFAULT_HASH_ENTRIES);
        EXPECT_EQ(nEgtbCompression, 4);
    }
}

}  // namespace
