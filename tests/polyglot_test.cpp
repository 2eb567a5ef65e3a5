#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/fen.h"
#include "book/polyglot.h"
#include "tests/engine_process.h"
#include "tests/test_positions.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Keys. The first rows are the format's published test keys; the others are
// as python-chess's zobrist_hash gives them: en passant that can and cannot
// be taken (the file counts only when a pawn of the side to move stands
// beside the pawn that double-stepped, legal or not), castling rights lost,
// promotions to come.

struct KeyCase {
    const char* szFen;
    uint64_t nKey;
};

const KeyCase keyCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0x463b96181691fc9cULL},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x823c9b50fd114196ULL},
    {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 0x0756b94461c50fb0ULL},
    {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2", 0x662fafb965db29d4ULL},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 0x22a48b5a8e47ff78ULL},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 0 3", 0x652a607ca3f242c1ULL},
    {"rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - - 0 4", 0x00fdd303c946bdd9ULL},
    {"rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3", 0x3c8123ea7b067637ULL},
    {"rnbqkbnr/p1pppppp/8/8/P6P/R1p5/1P1PPPP1/1NBQKBNR b Kkq - 0 4", 0x5c3f9b829b279560ULL},
    // en passant for White on d6, for Black on d3 and e3
    {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", 0x826057c0f6443c7cULL},
    {"rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 3", 0x3ae952459a0066bfULL},
    {"rnbqkbnr/ppppp1pp/8/8/4Pp2/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", 0x5360228b99bedb98ULL},
    // no pawn beside the a-pawn: the same key as without the square
    {"rnbqkbnr/pppppppp/8/8/P7/8/1PPPPPPP/RNBQKBNR b KQkq a3 0 1", 0x2df2e8f47b022952ULL},
    {"rnbqkbnr/pppppppp/8/8/P7/8/1PPPPPPP/RNBQKBNR b KQkq - 0 1", 0x2df2e8f47b022952ULL},
    // the pawn that could take is pinned: the file counts all the same
    {"8/8/8/KPp4r/8/8/8/7k w - c6 0 2", 0xf008b0d4b67d65eeULL},
    {"8/8/8/KP5r/8/8/8/7k w - - 0 2", 0x5729b88f42e1b11fULL},
    // castling rights: all, some, none
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0xfda239cc692a6053ULL},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Qk - 0 1", 0xd283c2d9bc0ebd8aULL},
    {"r3k2r/8/8/8/8/8/8/R3K2R b - - 0 1", 0x7e4e32cd118c4ab3ULL},
    // a pawn about to promote, with and without a piece to take
    {"8/P7/8/8/8/8/k6K/8 w - - 0 1", 0x1bd5493e9be0458eULL},
    {"1n6/P7/8/8/8/8/k6K/8 w - - 0 1", 0xfc805eb3c31c0bf8ULL},
};

TEST(PolyglotKey, KnownKeys) {
    for (const KeyCase& c : keyCases) {
        SCOPED_TRACE(c.szFen);
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        EXPECT_EQ(PolyglotKey(pos), c.nKey);
    }
}

// ---------------------------------------------------------------------------
// Moves of entries as the engine's text.

uint16_t BookMove(const char* szMove, int promotion = 0) {
    const int fromFile = szMove[0] - 'a', fromRank = szMove[1] - '1';
    const int toFile = szMove[2] - 'a', toRank = szMove[3] - '1';
    return (uint16_t)(promotion << 12 | fromRank << 9 | fromFile << 6 | toRank << 3 | toFile);
}

struct MoveCase {
    const char* szFen;
    uint16_t move;
    const char* szText;  // "": no move
};

const char* const CASTLING_FEN = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";

const MoveCase moveCases[] = {
    {START_FEN, BookMove("e2e4"), "e2e4"},
    {START_FEN, BookMove("g1f3"), "g1f3"},
    {START_FEN, BookMove("a1a1"), ""},  // the format's no-move
    // castling as the king taking its rook, both sides and both wings
    {CASTLING_FEN, BookMove("e1h1"), "e1g1"},
    {CASTLING_FEN, BookMove("e1a1"), "e1c1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", BookMove("e8h8"), "e8g8"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", BookMove("e8a8"), "e8c8"},
    // no king on e1, or no rook in the corner: the text stands as written
    {"r3k2r/8/8/8/8/8/8/R3QK1R w kq - 0 1", BookMove("e1h1"), "e1h1"},
    {"r3k2r/8/8/8/8/8/8/R3K2Q w Qkq - 0 1", BookMove("e1h1"), "e1h1"},
    // promotions, and a promotion code the format has not
    {"1n6/P7/8/8/8/8/k6K/8 w - - 0 1", BookMove("a7a8", 4), "a7a8q"},
    {"1n6/P7/8/8/8/8/k6K/8 w - - 0 1", BookMove("a7b8", 1), "a7b8n"},
    {"1n6/P7/8/8/8/8/k6K/8 w - - 0 1", BookMove("a7a8", 3), "a7a8r"},
    {"1n6/P7/8/8/8/8/k6K/8 w - - 0 1", BookMove("a7a8", 2), "a7a8b"},
    {"1n6/P7/8/8/8/8/k6K/8 w - - 0 1", BookMove("a7a8", 5), ""},
    {"1n6/P7/8/8/8/8/k6K/8 w - - 0 1", BookMove("a7a8", 7), ""},
};

TEST(PolyglotMove, EntryMovesAsText) {
    for (const MoveCase& c : moveCases) {
        SCOPED_TRACE(std::string(c.szFen) + " " + std::to_string(c.move));
        Position pos;
        ASSERT_EQ(LoadTestPosition(c.szFen, pos), 0);
        char szText[6];
        PolyglotMoveText(c.move, pos, szText);
        EXPECT_STREQ(szText, c.szText);
    }
}

// ---------------------------------------------------------------------------
// The choice among weights.

struct ChoiceCase {
    std::vector<uint16_t> weights;
    bool best;
    uint32_t random;
    int chosen;
};

const ChoiceCase choiceCases[] = {
    {{}, false, 0, -1},
    {{0, 0}, false, 5, -1},
    {{0, 0}, true, 5, -1},
    {{7}, false, 123, 0},
    // the first of the highest
    {{3, 9, 9, 1}, true, 0, 1},
    {{0, 2}, true, 0, 1},
    // in proportion: 1 of 4 values for the first, 3 for the second
    {{1, 3}, false, 0, 0},
    {{1, 3}, false, 1, 1},
    {{1, 3}, false, 3, 1},
    {{1, 3}, false, 4, 0},
    // a weight of 0 is never drawn
    {{0, 5, 0, 5}, false, 0, 1},
    {{0, 5, 0, 5}, false, 4, 1},
    {{0, 5, 0, 5}, false, 5, 3},
    {{0, 5, 0, 5}, false, 9, 3},
    // the largest weights do not overflow the sum
    {{65535, 65535, 65535}, false, 0xFFFFFFFFu, 2},
};

TEST(PolyglotChoice, ByWeight) {
    for (const ChoiceCase& c : choiceCases) {
        SCOPED_TRACE(testing::Message() << "weights " << testing::PrintToString(c.weights) << " best " << c.best
                                        << " random " << c.random);
        EXPECT_EQ(ChoosePolyglotWeight(c.weights.data(), (int)c.weights.size(), c.best, c.random), c.chosen);
    }
}

TEST(PolyglotChoice, EveryValueOfTheDrawFollowsTheWeights) {
    const uint16_t weights[] = {2, 0, 5, 1};
    int counts[4] = {};
    for (uint32_t random = 0; random < 8 * 100; random++) counts[ChoosePolyglotWeight(weights, 4, false, random)]++;
    EXPECT_EQ(counts[0], 200);
    EXPECT_EQ(counts[1], 0);
    EXPECT_EQ(counts[2], 500);
    EXPECT_EQ(counts[3], 100);
}

// ---------------------------------------------------------------------------
// Book files: entries written highest byte first into a fresh folder.

struct TempFolder {
    fs::path path = front_end::MakeTempDir("vardeno-polyglot");
    ~TempFolder() { fs::remove_all(path); }
};

std::string EntryBytes(uint64_t key, uint16_t move, uint16_t weight, uint32_t learn = 0) {
    std::string bytes;
    for (int i = 7; i >= 0; i--) bytes += (char)(key >> (8 * i));
    bytes += (char)(move >> 8);
    bytes += (char)move;
    bytes += (char)(weight >> 8);
    bytes += (char)weight;
    for (int i = 3; i >= 0; i--) bytes += (char)(learn >> (8 * i));
    return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Keys that sort as the table of keys below: the highest bit set in some.
const uint64_t KEY_A = 0x0000000000000010ULL, KEY_B = 0x7000000000000000ULL, KEY_C = 0x8000000000000001ULL,
               KEY_D = 0xFFFFFFFFFFFFFFF0ULL;

std::string SortedBook() {
    return EntryBytes(KEY_A, 1, 10) + EntryBytes(KEY_B, 2, 20) + EntryBytes(KEY_B, 3, 30) + EntryBytes(KEY_B, 4, 40) +
           EntryBytes(KEY_C, 5, 50) + EntryBytes(KEY_D, 6, 60);
}

struct CheckCase {
    const char* szName;
    std::string bytes;
    int state;
    int64_t entries;
    int64_t bad;
};

TEST(PolyglotFile, StreamCheck) {
    const std::string one = EntryBytes(KEY_B, 2, 20);
    const CheckCase cases[] = {
        {"one entry", one, POLYGLOT_READY, 1, -1},
        {"sorted, a key repeated", SortedBook(), POLYGLOT_READY, 6, -1},
        {"keys of 0", EntryBytes(0, 1, 1) + EntryBytes(0, 2, 1), POLYGLOT_READY, 2, -1},
        {"empty", "", POLYGLOT_EMPTY, 0, -1},
        {"a byte short", one.substr(0, 15), POLYGLOT_TRUNCATED, 0, -1},
        {"a byte over", SortedBook() + "x", POLYGLOT_TRUNCATED, 6, -1},
        {"half an entry over", SortedBook() + one.substr(0, 8), POLYGLOT_TRUNCATED, 6, -1},
        {"the last two swapped", SortedBook().substr(0, 64) + EntryBytes(KEY_D, 6, 60) + EntryBytes(KEY_C, 5, 50),
         POLYGLOT_UNSORTED, 6, 5},
        {"the first above the second", EntryBytes(KEY_C, 1, 1) + one, POLYGLOT_UNSORTED, 2, 1},
        // the order is by the whole key read highest byte first: read low
        // byte first, these two would be in order
        {"byte order", EntryBytes(0x0100000000000000ULL, 1, 1) + EntryBytes(0x0000000000000002ULL, 1, 1),
         POLYGLOT_UNSORTED, 2, 1},
    };
    TempFolder folder;
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.szName);
        const fs::path path = folder.path / "book.bin";
        WriteFile(path, c.bytes);
        FILE* file = fopen(path.string().c_str(), "rb");
        ASSERT_NE(file, nullptr);
        int64_t entries = -7, bad = -7;
        EXPECT_EQ(CheckPolyglotStream(file, entries, bad), c.state);
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(bad, c.bad);
        fclose(file);
    }
}

std::vector<std::string> told;
void Tell(const char* szText) { told.push_back(szText); }

// A book named: what the check finds, and the line it says for a book refused.
TEST(PolyglotFile, NamedBooks) {
    TempFolder folder;
    WriteFile(folder.path / "good.bin", SortedBook());
    WriteFile(folder.path / "short.bin", SortedBook().substr(0, 40));
    WriteFile(folder.path / "empty.bin", "");
    WriteFile(folder.path / "unsorted.bin", EntryBytes(KEY_C, 1, 1) + EntryBytes(KEY_A, 1, 1));
    fs::create_directory(folder.path / "folder.bin");
    const struct {
        std::string name;
        int state;
        const char* szReason;  // nullptr: nothing said
    } cases[] = {
        {"good.bin", POLYGLOT_READY, nullptr},
        {"short.bin", POLYGLOT_TRUNCATED, "its size is no whole number of 16-byte entries"},
        {"empty.bin", POLYGLOT_EMPTY, "empty"},
        {"unsorted.bin", POLYGLOT_UNSORTED, "entry 2 of 2 is out of order"},
        {"folder.bin", POLYGLOT_NOT_FILE, "not a regular file"},
        {"missing.bin", POLYGLOT_MISSING, "no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder.path / c.name).string();
        snprintf(szPolyglotFile, sizeof szPolyglotFile, "%s", path.c_str());
        told.clear();
        OpenPolyglotBook(Tell);
        EXPECT_EQ(nPolyglotState, c.state);
        if (!c.szReason) {
            EXPECT_TRUE(told.empty());
            continue;
        }
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], "book file " + path + " refused (" + c.szReason + "), playing without a book");
    }
    // No book named: the engine's own answers, and nothing is said.
    szPolyglotFile[0] = 0;
    told.clear();
    OpenPolyglotBook(Tell);
    EXPECT_EQ(nPolyglotState, POLYGLOT_NONE);
    EXPECT_TRUE(told.empty());
}

// The moves of a key, found by halving the file: at either end, in the
// middle, a key held by several entries, keys between and beyond.
TEST(PolyglotFile, EntriesOfAKey) {
    TempFolder folder;
    const std::string path = (folder.path / "book.bin").string();
    WriteFile(path, SortedBook());
    const struct {
        uint64_t key;
        std::vector<uint16_t> moves;
    } cases[] = {
        {KEY_A, {1}},
        {KEY_B, {2, 3, 4}},
        {KEY_C, {5}},
        {KEY_D, {6}},
        {0, {}},
        {KEY_A + 1, {}},
        {KEY_C - 1, {}},
        {0xFFFFFFFFFFFFFFFFULL, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.key);
        PolyglotEntry entries[MAX_POLYGLOT_ENTRIES];
        const int count = ReadPolyglotMoves(path.c_str(), c.key, entries, MAX_POLYGLOT_ENTRIES);
        ASSERT_EQ(count, (int)c.moves.size());
        for (int i = 0; i < count; i++) {
            EXPECT_EQ(entries[i].key, c.key);
            EXPECT_EQ(entries[i].move, c.moves[i]);
            EXPECT_EQ(entries[i].weight, 10 * c.moves[i]);
        }
    }
    // At most as many as there is room for.
    PolyglotEntry entries[2];
    EXPECT_EQ(ReadPolyglotMoves(path.c_str(), KEY_B, entries, 2), 2);
    EXPECT_EQ(entries[1].move, 3);
    EXPECT_EQ(ReadPolyglotMoves((folder.path / "none.bin").string().c_str(), KEY_B, entries, 2), 0);
}

// The file is read as it is at each probe, not as it was checked: cut to
// part of an entry, or to nothing, after the check, it gives what whole
// entries remain.
TEST(PolyglotFile, FileChangedAfterTheCheck) {
    TempFolder folder;
    const std::string path = (folder.path / "book.bin").string();
    const struct {
        size_t bytes;
        int keyB;  // entries of KEY_B found
        int keyD;
    } cases[] = {
        {6 * 16, 3, 1}, {6 * 16 - 1, 3, 0}, {3 * 16 + 5, 2, 0}, {16, 0, 0}, {15, 0, 0}, {0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        WriteFile(path, SortedBook().substr(0, c.bytes));
        PolyglotEntry entries[MAX_POLYGLOT_ENTRIES];
        EXPECT_EQ(ReadPolyglotMoves(path.c_str(), KEY_B, entries, MAX_POLYGLOT_ENTRIES), c.keyB);
        EXPECT_EQ(ReadPolyglotMoves(path.c_str(), KEY_D, entries, MAX_POLYGLOT_ENTRIES), c.keyD);
    }
}

#if FRONT_END_RUNS_PROGRAMS
// ---------------------------------------------------------------------------
// The program with a book named in Vardeno.ini: checked at start, played
// from, or refused with its line before anything is asked.

TEST(PolyglotProgram, BookOfTheSettingsFile) {
    TempFolder folder;
    const uint64_t START_KEY = 0x463b96181691fc9cULL;
    WriteFile(folder.path / "book.bin", EntryBytes(START_KEY, BookMove("a2a3"), 1));
    WriteFile(folder.path / "short.bin", EntryBytes(START_KEY, BookMove("a2a3"), 1).substr(0, 12));
    const std::string input = "xboard\nprotover 2\nnew\nsd 1\ngo\nping 1\nquit\n";
    const struct {
        const char* szFile;
        const char* szReason;  // nullptr: the book plays
    } cases[] = {
        {"book.bin", nullptr},
        {"short.bin", "its size is no whole number of 16-byte entries"},
        {"missing.bin", "no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szFile);
        const std::string path = (folder.path / c.szFile).string();
        const std::string ini = "bookfile=" + path + "\n";
        front_end::Session session = front_end::RunSession(ini.c_str(), input);
        EXPECT_EQ(session.nStatus, 0);
        const std::string refused = "# book file " + path + " refused (" + (c.szReason ? c.szReason : "") +
                                    "), playing without a book\n";
        // The book's file shows in the engine dialog as xboard's -file option.
        EXPECT_NE(session.output.find("feature option=\"BookFile -file " + path + "\"\n"), std::string::npos);
        if (!c.szReason) {
            EXPECT_NE(session.output.find("\nmove a2a3\n"), std::string::npos) << session.output;
            EXPECT_EQ(session.output.find("refused"), std::string::npos) << session.output;
            continue;
        }
        // Said at once, before the first prompt; then the search plays.
        EXPECT_EQ(session.output.find(refused), 0u) << session.output;
        EXPECT_NE(session.output.find("\nmove "), std::string::npos) << session.output;
        EXPECT_EQ(session.output.find("move a2a3"), std::string::npos) << session.output;
    }
}
#endif  // FRONT_END_RUNS_PROGRAMS

}  // namespace
