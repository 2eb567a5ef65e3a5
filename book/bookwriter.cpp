/*
 * Turns text lines of opening moves into binary book files and makes the random tables that go
 * with them. Each line is replayed from the initial position with the move generator, then merged
 * into a tree in which lines with the same beginning share nodes. The tree is flattened depth
 * first into records, checked and saved through a temporary file. MakeBookFiles drives this path
 * and finishes all reading and checking before its first write. A tree must go through
 * ClearBookTree before lines are added, because they hang from node 0.
 */
#include "book/bookwriter.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "book/book.h"

// Any fixed value does: it only has to give the same files on every build.
static const uint64_t BOOK_RANDOM_SEED = 0x56617264656E6F31ULL;

// The entry solved for the key of the initial position: the White king on e1.
static const int SOLVED_ENTRY = BOOK_WK * BOOK_CELLS + 41;

void ClearBookTree(BookTree& tree) {
    tree.nodes.assign(1, BookNode{0, 0, 0, -1, -1, -1});
    tree.nLines = 0;
}

// The child of the node with this move, added after its siblings when new.
static int FindOrAddChild(BookTree& tree, int parent, int from, int to) {
    // Siblings are told apart by their two squares alone, so a move marked "?" and the same move
    // without the mark share a node.
    for (int child = tree.nodes[parent].nFirstChild; child >= 0; child = tree.nodes[child].nNextSibling)
        if (tree.nodes[child].from == from && tree.nodes[child].to == to) return child;
    int child = (int)tree.nodes.size();
    tree.nodes.push_back(BookNode{(uint8_t)from, (uint8_t)to, 0, -1, -1, -1});
    // Taken after push_back, which may move the nodes in memory; a reference from before it could
    // dangle. Links are indices for the same reason.
    BookNode& node = tree.nodes[parent];
    if (node.nLastChild >= 0)
        tree.nodes[node.nLastChild].nNextSibling = child;
    else
        node.nFirstChild = child;
    node.nLastChild = child;
    return child;
}

struct LineMove {
    uint8_t from;  // book file squares
    uint8_t to;
    uint8_t bBookMove;
};

// Square of the engine's numbering (a8 = 0) from a file letter and a rank digit.
static int ReadSquare(const char* p) {
    // The cast keeps tolower defined for bytes above 127, which may be negative as char.
    int file = std::tolower((unsigned char)p[0]) - 'a';
    int rank = p[1] - '1';
    if (file < 0 || file > 7 || rank < 0 || rank > 7) return -1;
    // For "e2" the file is 4 and the rank 1, which gives (7 - 1) * 8 + 4 = 52.
    return (7 - rank) * 8 + file;
}

// Checks one line of text and adds its moves; 0, or -1 with the fault.
static int AddLine(BookTree& tree, const std::string& text, const char* szPath, int nLine, int nMaxDepth,
                   char* szError) {
    std::vector<std::string> words;
    size_t start = 0;
    while (true) {
        while (start < text.size() && std::isspace((unsigned char)text[start])) start++;
        if (start == text.size()) break;
        size_t end = start;
        while (end < text.size() && !std::isspace((unsigned char)text[end])) end++;
        words.push_back(text.substr(start, end - start));
        start = end;
    }
    // Blank and comment lines succeed without adding to nLines.
    if (words.empty() || words[0][0] == '#') return 0;
    // Cutting comes before the length test and the move checks, so words beyond the depth may be
    // too many, misspelt or illegal without failing the line.
    if (nMaxDepth > 0 && (int)words.size() > nMaxDepth) words.resize(nMaxDepth);
    if ((int)words.size() > MAX_BOOK_LINE) {
        snprintf(szError, BOOK_ERROR_SIZE, "%s:%d: the line has %d moves; a book line holds at most %d", szPath,
                 nLine, (int)words.size(), MAX_BOOK_LINE);
        return -1;
    }

    // The moves wait here until the whole line has passed, so a faulty line adds no nodes. The
    // length test above keeps the array from overflowing.
    LineMove moves[MAX_BOOK_LINE];
    Position pos;
    SetupStartPosition(pos);
    for (size_t i = 0; i < words.size(); i++) {
        const std::string& word = words[i];
        bool bAvoid = word.size() == 5 && word[4] == '?';
        int from = word.size() >= 4 ? ReadSquare(word.c_str()) : -1;
        int to = word.size() >= 4 ? ReadSquare(word.c_str() + 2) : -1;
        if ((word.size() != 4 && !bAvoid) || from < 0 || to < 0) {
            snprintf(szError, BOOK_ERROR_SIZE, "%s:%d: move %d \"%s\" is not a move like e2e4 or e2e4?", szPath,
                     nLine, (int)i + 1, word.c_str());
            return -1;
        }
        Move list[MAX_MOVES];
        uint16_t count = 0;
        GenerateMoves(pos, list, count, 0);
        int found = -1;
        // Promotions to different pieces share both squares; the first one found is enough, since
        // the flag test below refuses it.
        for (int k = 0; k < count && found < 0; k++)
            if (list[k].from == from && list[k].to == to) found = k;
        if (found < 0) {
            snprintf(szError, BOOK_ERROR_SIZE, "%s:%d: move %d \"%s\" is not a legal move", szPath, nLine,
                     (int)i + 1, word.c_str());
            return -1;
        }
        // A book move has no room for a promotion piece.
        if (list[found].nFlags & MF_PROMOTION) {
            snprintf(szError, BOOK_ERROR_SIZE, "%s:%d: move %d \"%s\" is a promotion, which a book cannot hold",
                     szPath, nLine, (int)i + 1, word.c_str());
            return -1;
        }
        // The next word is checked against the position after this move.
        MakeMove(list[found], pos);
        // XOR with 56 flips the rank between the two numberings: e2 is 52 for the engine and 52 ^
        // 56 = 12 in the book.
        moves[i] = {(uint8_t)(from ^ 56), (uint8_t)(to ^ 56), (uint8_t)!bAvoid};
    }

    int node = 0;
    for (size_t i = 0; i < words.size(); i++) {
        node = FindOrAddChild(tree, node, moves[i].from, moves[i].to);
        // One line without "?" makes the move playable, in whatever order the lines come.
        tree.nodes[node].bBookMove |= moves[i].bBookMove;
    }
    tree.nLines++;
    return 0;
}

int AddBookLines(BookTree& tree, const char* szPath, int nMaxDepth, char* szError) {
    FILE* file = fopen(szPath, "rb");
    if (!file) {
        snprintf(szError, BOOK_ERROR_SIZE, "%s: cannot open the file", szPath);
        return -1;
    }
    std::string text;
    int nLine = 0;
    int result = 0;
    int c;
    do {
        c = fgetc(file);
        // A carriage return before the newline stays in the text, where AddLine skips it as white
        // space.
        if (c != '\n' && c != EOF) {
            text += (char)c;
            continue;
        }
        // A file ending in a newline has no further line, while a last line without a newline is
        // still added.
        if (c == EOF && text.empty()) break;
        // Blank and comment lines count here, so the number in a message is the line's place in
        // the file.
        nLine++;
        result = AddLine(tree, text, szPath, nLine, nMaxDepth, szError);
        text.clear();
    } while (c != EOF && result == 0);
    fclose(file);
    return result;
}

static void WriteNode(const BookTree& tree, int index, std::vector<uint8_t>& data) {
    const BookNode& node = tree.nodes[index];
    uint8_t origin = node.from;
    // Squares fill the low six bits and leave the top two for flags. A lone line e2e4 gives 12 +
    // 0x40 + 0x80 = 0xCC, then 28 + 0x40 = 0x5C.
    if (node.nNextSibling < 0) origin |= BOOK_LAST_ALTERNATIVE;
    // A line that is the beginning of a longer one gets no end flag, because its last node has
    // children.
    if (node.nFirstChild < 0) origin |= BOOK_END_OF_LINE;
    data.push_back(origin);
    data.push_back((uint8_t)(node.to | (node.bBookMove ? BOOK_MOVE : 0)));
    // The whole subtree goes out before the next sibling. AddLine's limit on moves also bounds
    // this recursion.
    for (int child = node.nFirstChild; child >= 0; child = tree.nodes[child].nNextSibling)
        WriteNode(tree, child, data);
}

void WriteBookRecords(const BookTree& tree, std::vector<uint8_t>& data) {
    data.clear();
    for (int child = tree.nodes[0].nFirstChild; child >= 0; child = tree.nodes[child].nNextSibling)
        WriteNode(tree, child, data);
}

int CheckBookData(const std::vector<uint8_t>& data, int bTournament, const char* szName, char* szError) {
    // Stepping by whole records keeps a destination byte and the next origin byte from being taken
    // for the mark.
    for (size_t i = 0; i + 1 < data.size(); i += 2)
        if (data[i] == BOOK_END_MARK && data[i + 1] == BOOK_END_MARK) {
            snprintf(szError, BOOK_ERROR_SIZE, "%s: record %zu would read as the end mark 0xFF 0xFF", szName, i / 2);
            return -1;
        }
    // The limit leaves two buffer bytes for the end mark: 99998 bytes, or 49999 records. The main
    // book has no limit here.
    if (bTournament && data.size() > (size_t)MAX_TOUR_BYTES) {
        snprintf(szError, BOOK_ERROR_SIZE,
                 "%s: the tournament book would take %zu bytes; the engine holds at most %d; "
                 "use fewer lines or a smaller depth",
                 szName, data.size(), MAX_TOUR_BYTES);
        return -1;
    }
    return 0;
}

int SaveBookFile(const char* szPath, const uint8_t* data, size_t nBytes, char* szError) {
    std::string temporary = std::string(szPath) + ".tmp";
    FILE* file = fopen(temporary.c_str(), "wb");
    // An empty book may have a null data pointer, so fwrite is skipped for it.
    bool written = file && (nBytes == 0 || fwrite(data, 1, nBytes, file) == nBytes);
    // Buffered bytes may reach the disk only in fclose, so a full disk can first show here.
    if (file && fclose(file) != 0) written = false;
    // The rename is not tried after a failed write, which leaves an earlier file at szPath as it
    // was.
    if (!written || rename(temporary.c_str(), szPath) != 0) {
        if (file) remove(temporary.c_str());
        snprintf(szError, BOOK_ERROR_SIZE, "%s: cannot write the file", szPath);
        return -1;
    }
    return 0;
}

// splitmix64: small, and the same numbers on every platform.
static uint32_t NextRandom(uint64_t& state) {
    // The state belongs to the caller, and each call moves it on by one step.
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return (uint32_t)((z ^ (z >> 31)) >> 32);
}

// Every piece and cell pair occurs once in the initial position, so fixing
// one entry sets its key without changing any other.
void MakeBookRandoms(uint32_t r1[], uint32_t r2[]) {
    uint64_t state = BOOK_RANDOM_SEED;
    for (int i = 0; i < BOOK_RANDOM_COUNT; i++) r1[i] = NextRandom(state);
    // The second table continues the sequence of the first, so changing the order or the length of
    // these loops changes the files.
    for (int i = 0; i < BOOK_RANDOM_COUNT; i++) r2[i] = NextRandom(state);
    // A zero entry drops out of the XOR, so k1 and k2 become the keys of all the other pieces. The
    // entry is 7 * 80 + 41 = 601.
    r1[SOLVED_ENTRY] = r2[SOLVED_ENTRY] = 0;
    uint32_t k1, k2;
    ComputeBookKey(bookStartBoard, r1, r2, k1, k2);
    // The full key is then k1 ^ (BOOK_START_KEY1 ^ k1), which leaves the constant.
    r1[SOLVED_ENTRY] = BOOK_START_KEY1 ^ k1;
    r2[SOLVED_ENTRY] = BOOK_START_KEY2 ^ k2;
}

static void RandomBytes(const uint32_t table[], std::vector<uint8_t>& data) {
    data.clear();
    // The low byte goes first on every machine: 0x05035C45 is written as 45 5C 03 05. A table
    // takes 1120 * 4 = 4480 bytes.
    for (int i = 0; i < BOOK_RANDOM_COUNT; i++)
        for (int shift = 0; shift < 32; shift += 8) data.push_back((uint8_t)(table[i] >> shift));
}

// Reads the line files into one tree and checks its records.
static int MakeBookData(const std::vector<const char*>& files, int nMaxDepth, int bTournament, const char* szName,
                        std::vector<uint8_t>& data, int& nLines, char* szError) {
    BookTree tree;
    ClearBookTree(tree);
    // All files feed one tree, so lines from different files share nodes too. Without files the
    // data stays empty and passes the check.
    for (const char* szPath : files)
        if (AddBookLines(tree, szPath, nMaxDepth, szError) != 0) return -1;
    WriteBookRecords(tree, data);
    nLines = tree.nLines;
    return CheckBookData(data, bTournament, szName, szError);
}

int MakeBookFiles(const BookJob& job, BookSummary& summary, char* szError) {
    summary = BookSummary{};
    std::vector<uint8_t> mainData, tourData;
    if (MakeBookData(job.mainFiles, job.nMaxDepth, 0, "mainbook.bin", mainData, summary.nMainLines, szError) != 0)
        return -1;
    if (MakeBookData(job.tourFiles, job.nMaxDepth, 1, "tourbook.bin", tourData, summary.nTourLines, szError) != 0)
        return -1;
    summary.nMainRecords = (int)mainData.size() / 2;
    summary.nTourRecords = (int)tourData.size() / 2;

    // Static storage keeps these 8960 bytes off the stack, but two calls must not run at once.
    static uint32_t r1[BOOK_RANDOM_COUNT], r2[BOOK_RANDOM_COUNT];
    MakeBookRandoms(r1, r2);
    std::vector<uint8_t> random1, random2;
    RandomBytes(r1, random1);
    RandomBytes(r2, random2);

    // A null or empty folder name means the current directory. The folder must exist already, as
    // nothing here creates it.
    std::string dir = std::string(job.szOutDir && *job.szOutDir ? job.szOutDir : ".") + "/";
    // A failed save ends the run, and files saved before it stay in place.
    if (SaveBookFile((dir + "random1.bin").c_str(), random1.data(), random1.size(), szError) != 0) return -1;
    if (SaveBookFile((dir + "random2.bin").c_str(), random2.data(), random2.size(), szError) != 0) return -1;
    if (!job.mainFiles.empty() &&
        SaveBookFile((dir + "mainbook.bin").c_str(), mainData.data(), mainData.size(), szError) != 0)
        return -1;
    if (!job.tourFiles.empty() &&
        SaveBookFile((dir + "tourbook.bin").c_str(), tourData.data(), tourData.size(), szError) != 0)
        return -1;
    return 0;
}
