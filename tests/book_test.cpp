#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/fen.h"
#include "book/book.h"
#include "book/bookwriter.h"
#include "tests/engine_process.h"
#include "tests/test_positions.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Fixtures: line files written into a fresh directory that is the working
// directory while the record lives, made into book files by the tool's code.

using front_end::ReadFile;

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::string text = ReadFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// The book reads its files from the working directory.
struct WorkingDir {
    fs::path saved = fs::current_path();
    explicit WorkingDir(const fs::path& path) { fs::current_path(path); }
    ~WorkingDir() { fs::current_path(saved); }
};

// A fresh folder, removed when the record goes. A BookDir holds it before
// its working directory, so that it goes last: Windows removes no folder
// that a process works in.
struct TempFolder {
    fs::path path = front_end::MakeTempDir("vardeno-book");
    ~TempFolder() { fs::remove_all(path); }
};

struct BookDir {
    TempFolder folder;
    fs::path path = folder.path;
    WorkingDir working{path};
    // Names of the files in the directory, sorted.
    std::string Files() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(path)) names.insert(entry.path().filename().string());
        std::string list;
        for (const std::string& name : names) list += (list.empty() ? "" : " ") + name;
        return list;
    }
};

// Writes main.txt (and tour.txt when given), makes the books in the working
// directory and loads them. Returns the tool's message, "" on success.
std::string MakeTestBook(const std::string& mainLines, const char* szTourLines = nullptr, int nDepth = 0) {
    WriteFile("main.txt", mainLines);
    BookJob job;
    job.mainFiles = {"main.txt"};
    if (szTourLines) {
        WriteFile("tour.txt", szTourLines);
        job.tourFiles = {"tour.txt"};
    }
    job.nMaxDepth = nDepth;
    job.szOutDir = ".";
    BookSummary summary;
    char szError[BOOK_ERROR_SIZE] = "";
    int result = MakeBookFiles(job, summary, szError);
    InitBook();
    return result == 0 ? "" : szError;
}

std::string FenAfter(const char* szMoves) {
    Position pos;
    SetupStartPosition(pos);
    EXPECT_TRUE(PlayMoves(pos, szMoves)) << szMoves;
    char szFen[96];
    return WriteFen(pos, szFen);
}

std::string BookAnswer() {
    if (bookFrom[0] == 0) {
        EXPECT_EQ(bookTo[0], 0);
        return "";
    }
    std::string text = std::string(bookFrom) + bookTo;
    for (char& c : text) c = (char)std::tolower((unsigned char)c);
    return text;
}

// How often each move is chosen over the 64 values the choice can draw.
std::map<std::string, int> ChoiceCounts(const char* szFen) {
    std::map<std::string, int> counts;
    for (int v = 0; v < 64; v++) {
        nFixedBookRandom = v;
        ProbeBook(szFen);
        std::string answer = BookAnswer();
        if (!answer.empty()) counts[answer]++;
    }
    nFixedBookRandom = -1;
    return counts;
}

// "e2e4 44 d2d4 20" -> counts.
std::map<std::string, int> Counts(const char* szText) {
    std::map<std::string, int> counts;
    std::istringstream words(szText);
    std::string move;
    int count;
    while (words >> move >> count) counts[move] = count;
    return counts;
}

// The lines of a book file as a reader that follows the format sees them: one
// text per line end, "?" after each move without the book-move bit.
std::vector<std::string> DecodeBook(const std::vector<uint8_t>& data) {
    std::vector<std::string> lines;
    std::vector<std::pair<uint8_t, uint8_t>> line;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        line.push_back({data[i], data[i + 1]});
        if (!(data[i] & 0x80)) continue;
        std::string text;
        for (auto [origin, destination] : line) {
            for (int sq : {origin & 63, destination & 63}) {
                text += char('a' + (sq & 7));
                text += char('1' + (sq >> 3));
            }
            if (!(destination & 0x40)) text += '?';
            text += ' ';
        }
        text.pop_back();
        lines.push_back(text);
        line.pop_back();
        if (data[i] & 0x40) {
            while (!line.empty() && (line.back().first & 0x40)) line.pop_back();
            if (!line.empty()) line.pop_back();
        }
    }
    return lines;
}

// ---------------------------------------------------------------------------
// The random files

// The 32 table entries of the initial position, computed here from the board
// codes and cells rather than with the book's own template.
void InitialKey(const std::vector<uint32_t>& r1, const std::vector<uint32_t>& r2, uint32_t& k1, uint32_t& k2) {
    const int backRank[8] = {5, 3, 4, 6, 7, 4, 3, 5};  // R N B Q K B N R
    k1 = k2 = 0;
    for (int file = 0; file < 8; file++) {
        const int pieces[4][2] = {{backRank[file], 1}, {2, 2}, {8, 7}, {backRank[file] + 6, 8}};
        for (auto [code, rank] : pieces) {
            k1 ^= r1[code * 80 + file * 10 + rank];
            k2 ^= r2[code * 80 + file * 10 + rank];
        }
    }
}

std::vector<uint32_t> LittleEndianValues(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> values;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4)
        values.push_back(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | (uint32_t)bytes[i + 3] << 24);
    return values;
}

TEST(BookRandom, FilesGiveTheInitialKey) {
    BookDir dir;
    ASSERT_EQ(MakeTestBook("e2e4\n"), "");
    std::vector<uint8_t> bytes1 = ReadBytes("random1.bin"), bytes2 = ReadBytes("random2.bin");
    ASSERT_EQ(bytes1.size(), 4480u);
    ASSERT_EQ(bytes2.size(), 4480u);
    std::vector<uint32_t> r1 = LittleEndianValues(bytes1), r2 = LittleEndianValues(bytes2);
    uint32_t k1, k2;
    InitialKey(r1, r2, k1, k2);
    EXPECT_EQ(k1, 0x05035C45u);
    EXPECT_EQ(k2, 0xF1B92B1Fu);
    // the tables really are random: no two entries of a table alike, the two tables apart
    EXPECT_EQ(std::set<uint32_t>(r1.begin(), r1.end()).size(), 1120u);
    EXPECT_EQ(std::set<uint32_t>(r2.begin(), r2.end()).size(), 1120u);
    EXPECT_NE(r1, r2);
    // what InitBook loaded is what the files hold
    EXPECT_TRUE(std::equal(r1.begin(), r1.end(), bookRandom1));
    EXPECT_TRUE(std::equal(r2.begin(), r2.end(), bookRandom2));

    // the same files on every run
    BookDir again;
    ASSERT_EQ(MakeTestBook("d2d4\n"), "");
    EXPECT_EQ(ReadBytes("random1.bin"), bytes1);
    EXPECT_EQ(ReadBytes("random2.bin"), bytes2);
}

// ---------------------------------------------------------------------------
// The tree the tool writes

TEST(BookWriter, RecordsOfASmallTree) {
    BookDir dir;
    ASSERT_EQ(MakeTestBook("e2e4 e7e5\ne2e4 c7c5?\nd2d4\n"), "");
    // e2e4 goes on, e7e5 ends its line, c7c5 ends the last line after e2e4
    // without the book-move bit, d2d4 is the last first move and ends.
    const std::vector<uint8_t> expected = {0x0C, 0x5C, 0xB4, 0x64, 0xF2, 0x22, 0xCB, 0x5B};
    EXPECT_EQ(ReadBytes("mainbook.bin"), expected);
}

struct RoundTripCase {
    const char* szName;
    const char* szLines;
    int nDepth;
    std::vector<std::string> expected;  // the lines read back, in file order
};

const RoundTripCase roundTripCases[] = {
    {"one line", "e2e4 e7e5 g1f3\n", 0, {"e2e4 e7e5 g1f3"}},
    {"siblings in order of first appearance",
     "d2d4 d7d5\ne2e4 e7e5\nd2d4 g8f6\ne2e4 c7c5\n", 0,
     {"d2d4 d7d5", "d2d4 g8f6", "e2e4 e7e5", "e2e4 c7c5"}},
    {"back over several last alternatives",
     "e2e4 e7e5 g1f3 b8c6 f1b5\ne2e4 e7e5 g1f3 b8c6 f1c4\ne2e4 c7c5\nd2d4\n", 0,
     {"e2e4 e7e5 g1f3 b8c6 f1b5", "e2e4 e7e5 g1f3 b8c6 f1c4", "e2e4 c7c5", "d2d4"}},
    {"back to an earlier ply with alternatives left",
     "e2e4 e7e5 g1f3\ne2e4 e7e5 f1c4\ne2e4 c7c5 g1f3\nc2c4\n", 0,
     {"e2e4 e7e5 g1f3", "e2e4 e7e5 f1c4", "e2e4 c7c5 g1f3", "c2c4"}},
    {"repeated lines and prefixes add nothing",
     "e2e4 e7e5\ne2e4\ne2e4 e7e5\ne2e4 e7e5 g1f3\n", 0, {"e2e4 e7e5 g1f3"}},
    {"? moves keep the bit clear unless another line sets it",
     "e2e4 e7e5? g1f3\ne2e4 c7c5?\ne2e4 e7e5 f1c4\n", 0,
     {"e2e4 e7e5 g1f3", "e2e4 e7e5 f1c4", "e2e4 c7c5?"}},
    {"comments, blank lines, tabs and CRLF",
     "# a comment\r\n\r\n  e2e4\te7e5  \r\n# e2e4 c7c5\nd2d4 d7d5", 0, {"e2e4 e7e5", "d2d4 d7d5"}},
    {"depth limit", "e2e4 e7e5 g1f3 b8c6\ne2e4 e7e5 f1c4\ne2e4 c7c5 g1f3\n", 2, {"e2e4 e7e5", "e2e4 c7c5"}},
    {"castling as the king's move, en passant",
     "e2e4 g8f6 e4e5 d7d5 e5d6 e7e6 g1f3 f8d6 f1e2 e8g8 e1g1\n", 0,
     {"e2e4 g8f6 e4e5 d7d5 e5d6 e7e6 g1f3 f8d6 f1e2 e8g8 e1g1"}},
    {"an empty file", "# nothing\n", 0, {}},
};

TEST(BookWriter, LinesReadBackAsWritten) {
    for (const RoundTripCase& c : roundTripCases) {
        SCOPED_TRACE(c.szName);
        BookDir dir;
        ASSERT_EQ(MakeTestBook(c.szLines, nullptr, c.nDepth), "");
        EXPECT_EQ(DecodeBook(ReadBytes("mainbook.bin")), c.expected);
    }
}

// Random legal lines of the given length, without promotions; the same on every run.
std::string RandomLines(int nLines, int nLength) {
    uint64_t state = 12345;
    std::string text;
    for (int n = 0; n < nLines; n++) {
        Position pos;
        SetupStartPosition(pos);
        for (int ply = 0; ply < nLength; ply++) {
            Move list[MAX_MOVES];
            uint16_t count = 0;
            GenerateMoves(pos, list, count, 0);
            std::vector<Move> moves;
            for (int i = 0; i < count; i++)
                if (!(list[i].nFlags & MF_PROMOTION)) moves.push_back(list[i]);
            if (moves.empty()) break;
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            Move move = moves[(state >> 33) % moves.size()];
            text += MoveText(move) + " ";
            MakeMove(move, pos);
        }
        text += "\n";
    }
    return text;
}

std::string RepeatedMoves(int nMoves) {
    const char* knightDance[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string text;
    for (int i = 0; i < nMoves; i++) text += std::string(knightDance[i % 4]) + " ";
    return text + "\n";
}

struct ToolCase {
    const char* szName;
    std::string mainLines;
    std::string tourLines;
    int nDepth;
    const char* szError;  // the message, or nullptr when the lines are accepted
    const char* szMainFile = "main.txt";
};

// Built when the test runs: random lines need the attack tables.
std::vector<ToolCase> ToolCases() {
    return {
    {"an illegal move, with its line and place", "e2e4 e7e5\n\ne2e4 e7e6 e4e6\n", "", 0,
     "main.txt:3: move 3 \"e4e6\" is not a legal move"},
    {"comment lines count", "# lines\ne2e4\ne7e5\n", "", 0, "main.txt:3: move 1 \"e7e5\" is not a legal move"},
    {"a bad line in the tournament file", "e2e4\n", "d2d4 d7d5 d4d5\n", 0,
     "tour.txt:1: move 3 \"d4d5\" is not a legal move"},
    {"not a move", "e2e4 e7-e5\n", "", 0, "main.txt:1: move 2 \"e7-e5\" is not a move like e2e4 or e2e4?"},
    {"a square off the board", "e2e9\n", "", 0, "main.txt:1: move 1 \"e2e9\" is not a move like e2e4 or e2e4?"},
    {"a promotion", "a2a4 b7b5 a4b5 a7a6 b5a6 c8b7 a6b7 b8c6 b7a8\n", "", 0,
     "main.txt:1: move 9 \"b7a8\" is a promotion, which a book cannot hold"},
    {"the same line cut before the promotion", "a2a4 b7b5 a4b5 a7a6 b5a6 c8b7 a6b7 b8c6 b7a8\n", "", 8,
     nullptr},
    {"a line of 200 moves", RepeatedMoves(200), "", 0, nullptr},
    {"a line of 201 moves", "e2e4\n" + RepeatedMoves(201), "", 0,
     "main.txt:2: the line has 201 moves; a book line holds at most 200"},
    {"a line of 201 moves cut by the depth", RepeatedMoves(201), "", 24, nullptr},
    {"a missing line file", "", "", 0, "nothing.txt: cannot open the file", "nothing.txt"},
    {"a tournament book over its buffer", "e2e4\n", RandomLines(300, 200), 0,
     "tourbook.bin: the tournament book would take"},
    {"the same lines as a main book", RandomLines(300, 200), "", 0, nullptr},
    };
}

// A refused line file leaves no file behind, and no book file of an earlier
// run is touched.
TEST(BookWriter, ToolInput) {
    for (const ToolCase& c : ToolCases()) {
        SCOPED_TRACE(c.szName);
        BookDir dir;
        WriteFile("main.txt", c.mainLines);
        WriteFile("tour.txt", c.tourLines);
        BookJob job;
        job.mainFiles = {c.szMainFile};
        job.tourFiles = {"tour.txt"};
        job.nMaxDepth = c.nDepth;
        job.szOutDir = ".";
        BookSummary summary;
        char szError[BOOK_ERROR_SIZE] = "";
        int result = MakeBookFiles(job, summary, szError);
        if (!c.szError) {
            EXPECT_EQ(result, 0) << szError;
            EXPECT_EQ(dir.Files(), "main.txt mainbook.bin random1.bin random2.bin tour.txt tourbook.bin");
            continue;
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(std::string(szError).substr(0, strlen(c.szError)), c.szError);
        EXPECT_EQ(dir.Files(), "main.txt tour.txt");

        WriteFile("mainbook.bin", "old");
        WriteFile("random1.bin", "old");
        EXPECT_EQ(MakeBookFiles(job, summary, szError), -1);
        EXPECT_EQ(ReadFile("mainbook.bin"), "old");
        EXPECT_EQ(ReadFile("random1.bin"), "old");
    }
}

struct DataCase {
    const char* szName;
    std::vector<uint8_t> data;
    int bTournament;
    bool bAccepted;
};

const DataCase dataCases[] = {
    {"a record that is the end mark", {0x0C, 0x5C, 0xFF, 0xFF}, 0, false},
    {"the end mark in a tournament book", {0xFF, 0xFF}, 1, false},
    {"0xFF 0xFF across two records", {0x0C, 0xFF, 0xFF, 0x5C}, 1, true},
    {"a tournament book that just fits", std::vector<uint8_t>(99998, 0), 1, true},
    {"a tournament book one record too large", std::vector<uint8_t>(100000, 0), 1, false},
    {"a main book of the same size", std::vector<uint8_t>(100000, 0), 0, true},
};

TEST(BookWriter, DataTheFormatCannotHold) {
    for (const DataCase& c : dataCases) {
        SCOPED_TRACE(c.szName);
        char szError[BOOK_ERROR_SIZE] = "";
        EXPECT_EQ(CheckBookData(c.data, c.bTournament, "book.bin", szError), c.bAccepted ? 0 : -1);
        if (!c.bAccepted) {
            EXPECT_NE(std::string(szError).find("book.bin: "), std::string::npos) << szError;
        }
    }
}

#if FRONT_END_RUNS_PROGRAMS
struct CommandCase {
    const char* szArguments;
    int nStatus;
    const char* szMessage;  // begins the error output; "" when there is none
};

const CommandCase commandCases[] = {
    {"-o out -d 2 -m a.txt -m b.txt -t t.txt", 0, ""},
    {"-o out -m a.txt -m bad.txt", 1, "makebook: bad.txt:2: move 1 \"e2e5\" is not a legal move"},
    {"-o out -d 0 -m a.txt", 2, "usage: makebook"},
    {"-o out -d 201 -m a.txt", 2, "usage: makebook"},
    {"-o out -x a.txt", 2, "usage: makebook"},
    {"-o nowhere -m a.txt", 1, "makebook: nowhere/random1.bin: cannot write the file"},
    {"-o out -m", 2, "usage: makebook"},
};

// The program: several line files to one book, the depth, the output folder.
TEST(BookWriter, CommandLine) {
    for (const CommandCase& c : commandCases) {
        SCOPED_TRACE(c.szArguments);
        BookDir dir;
        fs::create_directory("out");
        WriteFile("a.txt", "e2e4 e7e5 g1f3\n");
        WriteFile("b.txt", "d2d4 d7d5\ne2e4 c7c5\n");
        WriteFile("bad.txt", "e2e4\ne2e5\n");
        WriteFile("t.txt", "c2c4 e7e5\n");
        std::string command = front_end::ShellCommand(front_end::BookTool()) + " " + c.szArguments +
                              " >output.txt 2>errors.txt";
        int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.nStatus);
        std::string errors = ReadFile("errors.txt");
        EXPECT_EQ(errors.substr(0, strlen(c.szMessage)), c.szMessage) << errors;
        if (c.nStatus != 0) {
            EXPECT_TRUE(fs::is_empty("out"));
            continue;
        }
        EXPECT_EQ(errors, "");
        EXPECT_EQ(DecodeBook(ReadBytes("out/mainbook.bin")),
                  (std::vector<std::string>{"e2e4 e7e5", "e2e4 c7c5", "d2d4 d7d5"}));
        EXPECT_EQ(DecodeBook(ReadBytes("out/tourbook.bin")), (std::vector<std::string>{"c2c4 e7e5"}));
        EXPECT_EQ(fs::file_size("out/random1.bin"), 4480u);
        EXPECT_EQ(fs::file_size("out/random2.bin"), 4480u);
    }
}
#endif  // FRONT_END_RUNS_PROGRAMS

// ---------------------------------------------------------------------------
// Probing books the tool made

struct ProbeCase {
    const char* szName;
    std::string mainLines;
    const char* szTourLines;  // nullptr: no tourbook.bin
    int nDepth;
    const char* szPosition;   // moves from the initial position, or a FEN
    const char* szCounts;     // the answers and how often each is chosen over the 64 values
};

const ProbeCase probeCases[] = {
    // the choice: weights 8, 4, 2, 1 by order of first appearance
    {"one candidate", "e2e4 e7e5\n", nullptr, 0, "", "e2e4 64"},
    {"two candidates", "d2d4 d7d5\ne2e4 e7e5\n", nullptr, 0, "", "d2d4 44 e2e4 20"},
    {"three candidates", "c2c4\nd2d4 d7d5\ne2e4 e7e5\nd2d4 g8f6\n", nullptr, 0, "", "c2c4 40 d2d4 16 e2e4 8"},
    {"four candidates", "e2e4\nd2d4\nc2c4\ng1f3\n", nullptr, 0, "", "e2e4 36 d2d4 16 c2c4 8 g1f3 4"},
    {"thirteen candidates and more", "a2a3\nb2b3\nc2c3\nd2d3\ne2e3\nf2f3\ng2g3\nh2h3\na2a4\nb2b4\nc2c4\nd2d4\ne2e4\nf2f4\n",
     nullptr, 0, "",
     "a2a3 25 b2b3 12 c2c3 6 d2d3 3 e2e3 2 f2f3 2 g2g3 2 h2h3 2 a2a4 2 b2b4 2 c2c4 2 d2d4 2 e2e4 2"},
    {"Black's reply", "e2e4 e7e5\ne2e4 c7c5\nd2d4\n", nullptr, 0, "e2e4", "e7e5 44 c7c5 20"},
    // positions the book has no move for
    {"in no line", "e2e4 e7e5\n", nullptr, 0, "d2d4", ""},
    {"the end of a line", "e2e4 e7e5\n", nullptr, 0, "e2e4 e7e5", ""},
    {"after a move the book does not have", "e2e4 e7e5 g1f3\n", nullptr, 0, "e2e4 e7e6", ""},
    // transpositions: candidates from every line, each move once
    {"moves of both lines", "g1f3 d7d5 d2d4 g8f6\nd2d4 d7d5 g1f3 c8f5\n", nullptr, 0, "d2d4 d7d5 g1f3",
     "g8f6 44 c8f5 20"},
    {"a move of two lines is one candidate", "g1f3 d7d5 d2d4 g8f6\nd2d4 d7d5 g1f3 g8f6\nd2d4 d7d5 g1f3 c8f5\n",
     nullptr, 0, "g1f3 d7d5 d2d4", "g8f6 44 c8f5 20"},
    // the book-move bit
    {"a ? move is not played", "e2e4 e7e5?\ne2e4 c7c5\n", nullptr, 0, "e2e4", "c7c5 64"},
    {"a ? move stays in the tree", "e2e4 e7e5? g1f3\n", nullptr, 0, "e2e4 e7e5", "g1f3 64"},
    {"a ? move set by an earlier line", "e2e4 e7e5 g1f3\ne2e4 e7e5?\n", nullptr, 0, "e2e4", "e7e5 64"},
    {"a ? move set by a later line", "e2e4 e7e5?\ne2e4 e7e5 g1f3\n", nullptr, 0, "e2e4", "e7e5 64"},
    {"a line stops at the first time it passes the position", "g1f3 g8f6? f3g1 f6g8 g1f3 b8c6\n", nullptr, 0,
     "g1f3", ""},
    // the side to move is no part of the key, the ply is
    {"the position with the other side to move", "e2e4 e7e5\n", nullptr, 0,
     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", ""},
    // replay of castling and en passant
    {"after White castles", "e2e4 e7e5 g1f3 g8f6 f1c4 f8c5 e1g1 e8g8 d2d3\n", nullptr, 0,
     "e2e4 e7e5 g1f3 g8f6 f1c4 f8c5 e1g1", "e8g8 64"},
    {"after both castle king side", "e2e4 e7e5 g1f3 g8f6 f1c4 f8c5 e1g1 e8g8 d2d3\n", nullptr, 0,
     "e2e4 e7e5 g1f3 g8f6 f1c4 f8c5 e1g1 e8g8", "d2d3 64"},
    {"after both castle queen side", "d2d4 d7d5 c1f4 c8f5 b1c3 b8c6 d1d2 d8d7 e1c1 e8c8 g1f3\n", nullptr, 0,
     "d2d4 d7d5 c1f4 c8f5 b1c3 b8c6 d1d2 d8d7 e1c1 e8c8", "g1f3 64"},
    {"after White takes en passant", "e2e4 a7a6 e4e5 d7d5 e5d6 c7d6 g1f3\n", nullptr, 0,
     "e2e4 a7a6 e4e5 d7d5 e5d6", "c7d6 64"},
    {"after Black takes en passant", "a2a3 d7d5 a3a4 d5d4 e2e4 d4e3 d2e3 e7e5\n", nullptr, 0,
     "a2a3 d7d5 a3a4 d5d4 e2e4 d4e3", "d2e3 64"},
    // the depth limit
    {"within the depth", "e2e4 e7e5 g1f3 b8c6\n", nullptr, 2, "e2e4", "e7e5 64"},
    {"past the depth", "e2e4 e7e5 g1f3 b8c6\n", nullptr, 2, "e2e4 e7e5", ""},
    // the tournament book first
    {"the tournament book answers", "e2e4 e7e5\nd2d4\n", "c2c4 e7e5\n", 0, "", "c2c4 64"},
    {"the main book when the tournament book has nothing", "e2e4 e7e5\nd2d4\n", "c2c4 e7e5\n", 0, "e2e4",
     "e7e5 64"},
    {"an empty tournament book", "e2e4 e7e5\nd2d4\n", "", 0, "", "e2e4 44 d2d4 20"},
    {"a long line", RepeatedMoves(200), nullptr, 0, "g1f3 g8f6 f3g1", "f6g8 64"},
};

TEST(BookProbe, AnswersFromToolMadeBooks) {
    for (const ProbeCase& c : probeCases) {
        SCOPED_TRACE(std::string(c.szName) + ": " + c.szPosition);
        BookDir dir;
        ASSERT_EQ(MakeTestBook(c.mainLines, c.szTourLines, c.nDepth), "");
        std::string fen = strchr(c.szPosition, '/') ? c.szPosition : FenAfter(c.szPosition);
        EXPECT_EQ(ChoiceCounts(fen.c_str()), Counts(c.szCounts));
    }
}

// Without a fixed value the choice draws from the clock and still picks a candidate.
TEST(BookProbe, ClockChoiceGivesACandidate) {
    BookDir dir;
    ASSERT_EQ(MakeTestBook("e2e4\nd2d4\nc2c4\ng1f3\n"), "");
    std::set<std::string> firstMoves = {"e2e4", "d2d4", "c2c4", "g1f3"};
    for (int i = 0; i < 20; i++) {
        ProbeBook(START_FEN);
        EXPECT_EQ(firstMoves.count(BookAnswer()), 1u) << BookAnswer();
    }
}

// Records of a line of moves, each going on except the last, which ends the
// line with the given last-alternative bit.
std::vector<uint8_t> LineRecords(const std::vector<std::pair<int, int>>& moves, bool bLast) {
    std::vector<uint8_t> data;
    for (size_t i = 0; i < moves.size(); i++) {
        uint8_t origin = (uint8_t)moves[i].first;
        if (i + 1 == moves.size()) origin |= 0x80 | (bLast ? 0x40 : 0);
        data.push_back(origin);
        data.push_back((uint8_t)(moves[i].second | 0x40));
    }
    return data;
}

const int E2 = 12, E4 = 28, D2 = 11, D4 = 27, C2 = 10, C4 = 26, G1 = 6, F3 = 21;

std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A line one move longer than a book line can be: g1f3 f3g1 ... and an end.
std::vector<uint8_t> OverlongLine() {
    std::vector<std::pair<int, int>> moves;
    for (int i = 0; i < 201; i++) moves.push_back(i % 2 ? std::pair{F3, G1} : std::pair{G1, F3});
    return LineRecords(moves, true);
}

struct FileCase {
    const char* szName;
    const char* szFile;                // the file replaced, or removed when data is empty and bRemove
    bool bRemove;
    std::vector<uint8_t> data;
    const char* szCounts;              // answers at the initial position
};

// The book made from "e2e4 e7e5\nd2d4\n" with tournament lines "c2c4\n", then one file changed.
const FileCase fileCases[] = {
    {"as made", "", false, {}, "c2c4 64"},
    {"no random1.bin", "random1.bin", true, {}, ""},
    {"no random2.bin", "random2.bin", true, {}, ""},
    {"a short random1.bin", "random1.bin", false, std::vector<uint8_t>(100, 7), ""},
    {"no mainbook.bin, whatever the tournament book has", "mainbook.bin", true, {}, ""},
    {"no tourbook.bin", "tourbook.bin", true, {}, "e2e4 44 d2d4 20"},
    {"an empty tourbook.bin", "tourbook.bin", false, {}, "e2e4 44 d2d4 20"},
    {"the end mark ends the tournament book",
     "tourbook.bin", false, Join(Join(LineRecords({{C2, C4}}, false), {0xFF, 0xFF}), LineRecords({{G1, F3}}, true)),
     "c2c4 64"},
    {"a tournament book with an odd last byte", "tourbook.bin", false,
     Join(LineRecords({{C2, C4}}, false), {0xC6}), "c2c4 64"},
    {"a tournament book larger than its buffer", "tourbook.bin", false,
     Join(LineRecords({{C2, C4}}, true), std::vector<uint8_t>(100000, 0)), "e2e4 44 d2d4 20"},
    {"a main book cut inside its last record", "mainbook.bin", false,
     {0x0C, 0x5C, 0xB4, 0x64, 0xCB}, "e2e4 64"},
    {"a main book line longer than a book line", "mainbook.bin", false,
     Join(LineRecords({{D2, D4}}, false), OverlongLine()), "d2d4 64"},
};

TEST(BookProbe, DamagedAndMissingFiles) {
    for (const FileCase& c : fileCases) {
        SCOPED_TRACE(c.szName);
        BookDir dir;
        ASSERT_EQ(MakeTestBook("e2e4 e7e5\nd2d4\n", "c2c4\n"), "");
        if (*c.szFile) {
            if (c.bRemove)
                fs::remove(c.szFile);
            else
                WriteBytes(c.szFile, c.data);
        }
        // a changed main book has to answer for itself
        if (std::string(c.szFile) == "mainbook.bin" && !c.bRemove) fs::remove("tourbook.bin");
        InitBook();
        EXPECT_EQ(ChoiceCounts(START_FEN), Counts(c.szCounts));
    }
}

const char* const badFens[] = {
    "",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR  w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBXR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8/8 w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP w KQkq - 0 1",
};

TEST(BookProbe, UnreadableFenGivesNoMove) {
    BookDir dir;
    ASSERT_EQ(MakeTestBook("e2e4 e7e5\n"), "");
    ASSERT_EQ(ChoiceCounts(START_FEN), Counts("e2e4 64"));
    for (const char* szFen : badFens) {
        SCOPED_TRACE(szFen);
        EXPECT_EQ(ChoiceCounts(szFen), Counts(""));
    }
    EXPECT_EQ(ChoiceCounts(nullptr), Counts(""));
}

// ---------------------------------------------------------------------------
// The default book, as the build makes it

std::set<std::string> FirstMoves(const char* szFile) {
    std::ifstream file(std::string(VARDENO_SOURCE_DIR) + "/data/book/" + szFile);
    std::set<std::string> moves;
    std::string line;
    while (std::getline(file, line))
        if (!line.empty() && line[0] != '#') moves.insert(line.substr(0, 4));
    return moves;
}

TEST(BookDefault, AnswersFromTheInitialPosition) {
    WorkingDir working(front_end::RunDir());
    InitBook();
    std::map<std::string, int> counts = ChoiceCounts(START_FEN);
    std::set<std::string> tourMoves = FirstMoves("tour-lines.txt");
    ASSERT_FALSE(tourMoves.empty());
    EXPECT_FALSE(counts.empty());
    for (const auto& [move, count] : counts) EXPECT_EQ(tourMoves.count(move), 1u) << move;

    // Games played from the book alone keep to legal moves and stay in the
    // book for a good while.
    for (int v : {0, 9, 13, 40, 63}) {
        SCOPED_TRACE(v);
        nFixedBookRandom = v;
        Position pos;
        SetupStartPosition(pos);
        int plies = 0;
        for (;; plies++) {
            char szFen[96];
            ProbeBook(WriteFen(pos, szFen));
            if (bookFrom[0] == 0) break;
            Move move;
            if (!FindMove(pos, BookAnswer().c_str(), move)) {
                ADD_FAILURE() << BookAnswer() << " is no legal move in " << szFen;
                break;
            }
            MakeMove(move, pos);
        }
        EXPECT_GE(plies, 8);
    }
    nFixedBookRandom = -1;
}

#if FRONT_END_RUNS_PROGRAMS
// The engine, started where the build put it, answers new and go with a book
// move and logs it.
TEST(BookDefault, EnginePlaysABookMove) {
    front_end::WorkDir dir("logfile=1\n");
    for (const char* szName : front_end::BOOK_FILES)
        fs::copy_file(front_end::RunDir() / szName, dir.path / szName);
    front_end::ProgramRun run = front_end::RunProgram(dir.path, "", "xboard\nnew\ngo\nquit\n");
    EXPECT_EQ(run.nStatus, 0);
    const std::string& output = run.out;
    const std::string& log = run.log;

    std::smatch played;
    ASSERT_TRUE(std::regex_search(output, played, std::regex("\nmove ([a-h][1-8][a-h][1-8])\n"))) << output;
    EXPECT_EQ(FirstMoves("tour-lines.txt").count(played[1].str()), 1u) << played[1];
    EXPECT_NE(log.find("< book move " + played[1].str() + "\n"), std::string::npos) << log;
}
#endif  // FRONT_END_RUNS_PROGRAMS

}  // namespace
