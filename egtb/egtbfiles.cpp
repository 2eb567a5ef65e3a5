#include "egtb/egtbfiles.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/platform.h"

// The probing code trusts its files: a damaged one makes it allocate without
// bound, decode far past the end of its buffer, or read through a block index
// it never loaded. So every file it could open is checked before it starts.
//
// Where it looks. The folder setting is split at ";" and empty parts are
// dropped. A table's file is folder + "/" + name + suffix, without the "/"
// when the folder already ends in one; the suffix is ".gtb.cpN" for scheme N
// and ".gtb" for scheme 0, whose files are not compressed. At start-up it
// opens the copy in the first folder that has one and loads the block index
// from it. It keeps only a few files open, and when it opens a table again it
// tries the folders after that one first: any copy in any folder may be read,
// through the index of the first. So every copy is checked, and the copies of
// a table must all have the same block index.
//
// What it reads from a compressed file:
// - a header of ten little-endian 32-bit words, of which it uses only the
//   ninth: where the block index that follows the header ends;
// - the block index, one 32-bit word per entry: entry i is where block i
//   starts, the last entry where the last block ends. A block holds 16384
//   positions with one side to move, the White blocks first, so a table of n
//   positions a side has 2 * (1 + (n - 1) / 16384) blocks and one entry more;
//   the probing code takes the count from the header and never checks it;
// - a block whole, into a buffer of 65536 bytes, of which it decodes the
//   bytes after the first;
// - offsets as signed 32-bit numbers.
// So a compressed file is refused unless it is a regular file that holds its
// header and its index, its header gives the index end the table needs, its
// blocks start at or after the index end and follow in order, each of 2 to
// 65536 bytes, and the last ends within the file and below 2^31.
//
// An uncompressed file holds one byte per position and side to move, the
// White half first, and has no header. A short one only makes reads fail, but
// it is no whole table either: it is refused unless it is a regular file of at
// least 2 * n bytes.
//
// What a block decodes to is the decoder's matter. The lzma, zlib and lzf
// decoders stop at the end of their buffers; the Huffman decoder of scheme 1
// believes the length that a block carries. Checking that would mean reading
// every block, which start-up cannot afford.

namespace fs = std::filesystem;

const uint32_t HEADER_BYTES = 40;            // ten 32-bit words
const int HEADER_INDEX_END = 8;              // the word that tells where the block index ends
const int32_t BLOCK_POSITIONS = 16384;       // positions with one side to move in one block
const uint32_t MIN_BLOCK_BYTES = 2;          // a first byte that is not decoded, then at least one
const uint32_t MAX_BLOCK_BYTES = 65536;      // the probing code's buffer for one block as stored
const uint64_t MAX_FILE_OFFSET = 2147483647; // the probing code keeps offsets in signed 32 bits
const uint32_t INDEX_CHUNK = 1024;           // index entries read at a time

// Placements of men, the board's symmetries taken out as the probing code
// numbers them.
const int32_t KINGS = 462;             // both kings, when no pawn takes the symmetry
const int32_t PAWN = 24;               // a pawn that takes the symmetry: files a to d, ranks 2 to 7
const int32_t PAWN_AND_PAWN = 24 * 48; // that pawn and one of the other side, ranks 2 to 7
const int32_t TWO_PAWNS = 576;         // two pawns of one side
const int32_t TWO_PAWNS_48 = 1128;     // two pawns of one side beside PAWN: pairs of 48 squares
const int32_t THREE_PAWNS = 8648;      // three pawns of one side
const int32_t TWO_ALIKE = 2016;        // two like pieces: pairs of squares
const int32_t THREE_ALIKE = 41664;     // three like pieces: triples of squares

// Positions with one side to move in each kind of table: x stands for any
// piece but a pawn, a, b and c for such pieces that differ, aa for two alike.
const int32_t KXK = KINGS * 64;
const int32_t KPK = PAWN * 64 * 64;
const int32_t KAKB = KINGS * 64 * 64;                // and kabk
const int32_t KAAK = KINGS * TWO_ALIKE;
const int32_t KAKP = PAWN * 64 * 64 * 64;            // and kapk
const int32_t KPPK = TWO_PAWNS * 64 * 64;
const int32_t KPKP = PAWN_AND_PAWN * 64 * 64;
const int32_t KAAAK = KINGS * THREE_ALIKE;
const int32_t KAABK = KINGS * TWO_ALIKE * 64;        // and kabbk, kaakb
const int32_t KABCK = KINGS * 64 * 64 * 64;          // and kabkc
const int32_t KAAPK = PAWN * TWO_ALIKE * 64 * 64;    // and kaakp
const int32_t KABPK = PAWN * 64 * 64 * 64 * 64;      // and kapkb, kabkp
const int32_t KAPPK = TWO_PAWNS * 64 * 64 * 64;      // and kppka
const int32_t KAPKP = PAWN_AND_PAWN * 64 * 64 * 64;
const int32_t KPPKP = PAWN * TWO_PAWNS_48 * 64 * 64;
const int32_t KPPPK = THREE_PAWNS * 64 * 64;

namespace {
struct TableFile {
    const char* szName;   // White's men, then Black's, each led by the king: "kqkr"
    int32_t nPositions;   // positions with one side to move
};
}  // namespace

// Every table the probing code knows, in the order it opens them.
static const TableFile tableFiles[] = {
    {"kqk", KXK}, {"krk", KXK}, {"kbk", KXK}, {"knk", KXK}, {"kpk", KPK},

    {"kqkq", KAKB}, {"kqkr", KAKB}, {"kqkb", KAKB}, {"kqkn", KAKB},
    {"krkr", KAKB}, {"krkb", KAKB}, {"krkn", KAKB},
    {"kbkb", KAKB}, {"kbkn", KAKB},
    {"knkn", KAKB},
    {"kqqk", KAAK}, {"kqrk", KAKB}, {"kqbk", KAKB}, {"kqnk", KAKB},
    {"krrk", KAAK}, {"krbk", KAKB}, {"krnk", KAKB},
    {"kbbk", KAAK}, {"kbnk", KAKB},
    {"knnk", KAAK},
    {"kqkp", KAKP}, {"krkp", KAKP}, {"kbkp", KAKP}, {"knkp", KAKP},
    {"kqpk", KAKP}, {"krpk", KAKP}, {"kbpk", KAKP}, {"knpk", KAKP},
    {"kppk", KPPK},
    {"kpkp", KPKP},

    {"kqqqk", KAAAK}, {"kqqrk", KAABK}, {"kqqbk", KAABK}, {"kqqnk", KAABK},
    {"kqrrk", KAABK}, {"kqrbk", KABCK}, {"kqrnk", KABCK}, {"kqbbk", KAABK},
    {"kqbnk", KABCK}, {"kqnnk", KAABK},
    {"krrrk", KAAAK}, {"krrbk", KAABK}, {"krrnk", KAABK}, {"krbbk", KAABK},
    {"krbnk", KABCK}, {"krnnk", KAABK},
    {"kbbbk", KAAAK}, {"kbbnk", KAABK}, {"kbnnk", KAABK},
    {"knnnk", KAAAK},

    {"kqqkq", KAABK}, {"kqqkr", KAABK}, {"kqqkb", KAABK}, {"kqqkn", KAABK},
    {"kqrkq", KABCK}, {"kqrkr", KABCK}, {"kqrkb", KABCK}, {"kqrkn", KABCK},
    {"kqbkq", KABCK}, {"kqbkr", KABCK}, {"kqbkb", KABCK}, {"kqbkn", KABCK},
    {"kqnkq", KABCK}, {"kqnkr", KABCK}, {"kqnkb", KABCK}, {"kqnkn", KABCK},
    {"krrkq", KAABK}, {"krrkr", KAABK}, {"krrkb", KAABK}, {"krrkn", KAABK},
    {"krbkq", KABCK}, {"krbkr", KABCK}, {"krbkb", KABCK}, {"krbkn", KABCK},
    {"krnkq", KABCK}, {"krnkr", KABCK}, {"krnkb", KABCK}, {"krnkn", KABCK},
    {"kbbkq", KAABK}, {"kbbkr", KAABK}, {"kbbkb", KAABK}, {"kbbkn", KAABK},
    {"kbnkq", KABCK}, {"kbnkr", KABCK}, {"kbnkb", KABCK}, {"kbnkn", KABCK},
    {"knnkq", KAABK}, {"knnkr", KAABK}, {"knnkb", KAABK}, {"knnkn", KAABK},

    {"kqqpk", KAAPK}, {"kqrpk", KABPK}, {"kqbpk", KABPK}, {"kqnpk", KABPK},
    {"krrpk", KAAPK}, {"krbpk", KABPK}, {"krnpk", KABPK},
    {"kbbpk", KAAPK}, {"kbnpk", KABPK},
    {"knnpk", KAAPK},

    {"kqppk", KAPPK}, {"krppk", KAPPK}, {"kbppk", KAPPK}, {"knppk", KAPPK},

    {"kqpkq", KABPK}, {"kqpkr", KABPK}, {"kqpkb", KABPK}, {"kqpkn", KABPK},
    {"krpkq", KABPK}, {"krpkr", KABPK}, {"krpkb", KABPK}, {"krpkn", KABPK},
    {"kbpkq", KABPK}, {"kbpkr", KABPK}, {"kbpkb", KABPK}, {"kbpkn", KABPK},
    {"knpkq", KABPK}, {"knpkr", KABPK}, {"knpkb", KABPK}, {"knpkn", KABPK},

    {"kppkq", KAPPK}, {"kppkr", KAPPK}, {"kppkb", KAPPK}, {"kppkn", KAPPK},

    {"kqqkp", KAAPK}, {"kqrkp", KABPK}, {"kqbkp", KABPK}, {"kqnkp", KABPK},
    {"krrkp", KAAPK}, {"krbkp", KABPK}, {"krnkp", KABPK},
    {"kbbkp", KAAPK}, {"kbnkp", KABPK},
    {"knnkp", KAAPK},

    {"kqpkp", KAPKP}, {"krpkp", KAPKP}, {"kbpkp", KAPKP}, {"knpkp", KAPKP},

    {"kppkp", KPPKP},
    {"kpppk", KPPPK},
};

// The probing code ends a folder name with its own separator where it has to.
#ifdef _WIN32
static int IsFolderSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }
#else
static int IsFolderSeparator(char c) { return c == '/'; }
#endif

// Copies the next non-empty part of a ";"-separated setting into szFolder and
// moves p past it; 0 when no part is left.
static int NextFolder(const char*& p, char* szFolder, size_t size) {
    while (*p == ';') p++;
    if (*p == 0) return 0;
    size_t length = strcspn(p, ";");
    snprintf(szFolder, size, "%.*s", (int)length, p);
    p += length;
    return 1;
}

static uint32_t ReadWord(const unsigned char* bytes) {
    return bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24;
}

// Entries in the block index of a compressed table: one per block and one
// for the end of the last block.
static uint32_t IndexEntries(int32_t nPositions) {
    return 2 * (1 + (uint32_t)(nPositions - 1) / BLOCK_POSITIONS) + 1;
}

// Why the probing code must not read this compressed file, or null when it may.
static const char* CheckCompressedFile(FILE* file, uint64_t nBytes, int32_t nPositions) {
    uint32_t nEntries = IndexEntries(nPositions);
    uint64_t nIndexEnd = HEADER_BYTES + 4 * (uint64_t)nEntries;
    if (nBytes < nIndexEnd) return "index runs past the end of the file";
    unsigned char header[HEADER_BYTES];
    if (fread(header, 1, HEADER_BYTES, file) != HEADER_BYTES) return "unreadable";
    if (ReadWord(header + 4 * HEADER_INDEX_END) != nIndexEnd) return "index does not fit the table";

    unsigned char chunk[4 * INDEX_CHUNK];
    uint32_t previous = 0;
    for (uint32_t i = 0; i < nEntries; i++) {
        uint32_t k = i % INDEX_CHUNK;
        if (k == 0) {
            size_t n = nEntries - i < INDEX_CHUNK ? nEntries - i : INDEX_CHUNK;
            if (fread(chunk, 4, n, file) != n) return "unreadable";
        }
        uint32_t entry = ReadWord(chunk + 4 * k);
        if (i == 0) {
            if (entry < nIndexEnd) return "first block overlaps the index";
        } else {
            if (entry < previous) return "blocks out of order";
            if (entry - previous < MIN_BLOCK_BYTES) return "a block shorter than 2 bytes";
            if (entry - previous > MAX_BLOCK_BYTES) return "a block longer than 65536 bytes";
        }
        previous = entry;
    }
    if (previous > nBytes) return "blocks run past the end of the file";
    if (previous > MAX_FILE_OFFSET) return "blocks run past 2 GB";
    return nullptr;
}

// 1 when two compressed files of a table hold the same block index.
static int SameIndex(FILE* a, FILE* b, int32_t nPositions) {
    uint64_t nLeft = 4 * (uint64_t)IndexEntries(nPositions);
    if (fseek(a, HEADER_BYTES, SEEK_SET) != 0 || fseek(b, HEADER_BYTES, SEEK_SET) != 0) return 0;
    unsigned char chunkA[4 * INDEX_CHUNK], chunkB[4 * INDEX_CHUNK];
    while (nLeft > 0) {
        size_t n = nLeft < sizeof chunkA ? (size_t)nLeft : sizeof chunkA;
        if (fread(chunkA, 1, n, a) != n || fread(chunkB, 1, n, b) != n) return 0;
        if (memcmp(chunkA, chunkB, n) != 0) return 0;
        nLeft -= n;
    }
    return 1;
}

// Why the probing code must not read the file at szPath, or null when it may
// or cannot open it at all. file is left open when the probing code could
// open it and it passes.
static const char* CheckTableFile(const char* szPath, int32_t nPositions, int nScheme, FILE*& file) {
    int nFound;
    file = OpenRegularFile(szPath, "rb", &nFound);
    // It would open a folder or a device as well, and fail on the first read,
    // or wait in the open of a named pipe for ever.
    if (nFound == FILE_NOT_REGULAR) return "not a regular file";
    // Nothing there, or nothing the probing code could reach or open either.
    if (!file) return nullptr;
    std::error_code error;
    uintmax_t nBytes = fs::file_size(szPath, error);
    const char* szReason = "unreadable";
    if (!error) {
        if (nScheme != 0) szReason = CheckCompressedFile(file, nBytes, nPositions);
        else szReason = nBytes < 2 * (uint64_t)nPositions ? "shorter than its table" : nullptr;
    }
    if (szReason) {
        fclose(file);
        file = nullptr;
    }
    return szReason;
}

int CheckTablebaseFiles(const char* szFolders, int nScheme, RefusedFile& refused) {
    char szSuffix[16];
    if (nScheme == 0) snprintf(szSuffix, sizeof szSuffix, ".gtb");
    else snprintf(szSuffix, sizeof szSuffix, ".gtb.cp%d", nScheme);

    for (const TableFile& table : tableFiles) {
        FILE* first = nullptr;  // the copy whose block index the probing code loads
        const char* p = szFolders;
        char szFolder[256];  // as long as the whole setting may be
        const char* szReason = nullptr;
        while (!szReason && NextFolder(p, szFolder, sizeof szFolder)) {
            const char* szSeparator = IsFolderSeparator(szFolder[strlen(szFolder) - 1]) ? "" : "/";
            snprintf(refused.szPath, sizeof refused.szPath, "%s%s%s%s", szFolder, szSeparator, table.szName,
                     szSuffix);
            FILE* file;
            szReason = CheckTableFile(refused.szPath, table.nPositions, nScheme, file);
            if (!file) continue;
            if (!first) {
                first = file;
                continue;
            }
            if (nScheme != 0 && !SameIndex(first, file, table.nPositions))
                szReason = "block index differs from the copy in an earlier folder";
            fclose(file);
        }
        if (first) fclose(first);
        if (szReason) {
            refused.szReason = szReason;
            return 0;
        }
    }
    refused.szPath[0] = 0;
    refused.szReason = nullptr;
    return 1;
}
