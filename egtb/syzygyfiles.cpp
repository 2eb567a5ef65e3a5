#include "egtb/syzygyfiles.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/platform.h"

// The Syzygy probing code trusts its files: it maps a table whole and follows
// offsets worked out from what the file says, with no bounds checks. A
// damaged or truncated file makes it read outside the mapping, recurse
// without end through a symbol that contains itself, overrun its array of
// symbols, or shift by 64 bits or more. So every file is checked before it is
// handed over.
//
// What it reads when it first opens a table, at offsets from the start of
// the file (the mapping starts on a page, so an offset is aligned when its
// address is):
// - the size: a file of other than 64n + 16 bytes is taken for incomplete;
// - a little-endian magic word, WDL 0x5d23e871 or DTZ 0xa50c66d7, and a
//   flags byte: bit 0 says that a WDL file holds both sides to move, bit 1
//   that the table has pawns;
// - for each part of the table (one without pawns; with pawns four, one per
//   file a to d of the leading pawn) a byte of orders, a second one when both
//   sides have pawns, and a byte per man: the man's piece code (1 to 6 White
//   pawn to king, 9 to 14 Black). A byte holds the first side to move's value
//   in its low half and the second's in its high half. From the men and the
//   orders come the number of positions the part indexes;
// - for each part and side to move, from an even offset, its pairs data: a
//   flags byte, then either one value for every position, or a Huffman code:
//   the block size, the index bits, the extra blocks, the block count, the
//   longest and shortest code, a 16-bit offset per length, the symbol count,
//   and three bytes a symbol: two 12-bit parts, or 0xfff and a 12-bit value
//   for a leaf. The lengths of the symbols are worked out recursively into
//   an array of 4096;
// - for DTZ, the maps of the parts whose flags ask for them (bit 1; bit 4
//   for 16-bit ones);
// - then, placed but not read: every part's index table (six bytes for each
//   2^indexbits positions), every part's size table (two bytes a block), and
//   every part's blocks, each from a multiple of 64.
// A probe fills the squares of one kind of man at a time in the order the
// part gives, numbers the position, finds its block through the index and
// size tables, decodes Huffman codes up to its symbol, descends the symbol's
// parts to a leaf, and returns the leaf's value: a WDL value 0 to 4, or a DTZ
// value that may pick an entry of a map.
//
// So a file is refused unless it is a regular file of 64n + 16 bytes with
// the magic word of its kind, and:
// - its pawn flag agrees with the material, and a WDL file whose sides'
//   men differ holds both sides (the probe follows a null pointer otherwise);
// - every part names each man of the material once, like men in a row;
//   with pawns, those of the side with fewer but not none lead (White's when
//   equal), the same in every part, then the other side's; without pawns,
//   where no piece but the kings stands alone, the two kings lead; the
//   orders fall within the groups of men (the probe multiplies by a factor
//   it never set otherwise);
// - every pairs data lies within the file; a constant WDL value is 0 to 4;
//   the index bits are 1 to 31, the block size at most 31, the codes 1 to 32
//   bits long (the decoder takes 32 bits at a time into 64), and the extra
//   blocks do not overflow the 32-bit block count;
// - there are fewer than 4096 symbols; each symbol's parts are symbols of the
//   table, none contains itself, none stands for more than 256 values (the
//   probe keeps the count in a byte); every leaf of a WDL table holds 0 to 4;
//   every code a block could hold decodes to a symbol of the table;
// - for DTZ, the maps lie within the file, and so does the entry that the
//   largest value of a part picks from each of its maps, as the probe
//   indexes them;
// - the index tables, the size tables and the blocks, at the sizes the
//   header gives them, fit within the file, and an index table stays within
//   reach of a 32-bit offset;
// - the blocks fill the file but for its tail: a table ends with its last
//   blocks padded to 64 bytes and 16 bytes more (what the size test looks
//   for). The decoder takes a block's bits 32 at a time ahead of those it
//   has decoded, up to 8 bytes past the block's end, which the 16 cover; and
//   a file with more left over has a header at odds with its contents.
//
// What is not checked: the entries of the index tables, which name a block
// and a place in it; the counts of the size tables; the blocks' contents. A
// wrong one sends a probe through the size table or a block to wherever it
// points. Checking them means reading every table whole, gigabytes for six
// and seven men, which start-up cannot afford: only the headers, the symbol
// tables and the maps are read, a few hundred kilobytes at most.

namespace fs = std::filesystem;

const uint32_t WDL_MAGIC = 0x5d23e871;
const uint32_t DTZ_MAGIC = 0xa50c66d7;
const int MIN_MEN = 3;               // the smallest tables there are
const int MAX_MEN = 7;               // the largest tables the probing code knows
const int MAX_PARTS = 4;             // parts of a table with pawns: a to d, the leading pawn's file
const int MAPS = 4;                  // DTZ maps of a part: one for each kind of result
const uint32_t MAX_SYMBOLS = 4096;   // the probing code's array of symbols: a table has fewer
const uint32_t LEAF = 0xfff;         // the second part of a symbol that stands for one value
const int MAX_SYMBOL_VALUES = 256;   // values one symbol may stand for: less one fits a byte
const int MAX_CODE_LENGTH = 32;      // the decoder takes 32 bits at a time into a 64-bit word
const int MAX_INDEX_BITS = 31;       // positions between index entries, as a power of two, in an int
const int MAX_BLOCK_SIZE = 31;       // bytes in a block, as a power of two
const uint64_t MAX_INDEX_BYTES = 0x100000000;  // index entries are found at 32-bit offsets
const int WDL_VALUES = 5;            // loss, blessed loss, draw, cursed win, win
const uint64_t TAIL_BYTES = 16;      // what a table holds after its blocks, padded to 64 bytes
const size_t WINDOW_BYTES = 16384;   // the most read at once: a symbol table, 3 * 4095 bytes

// Piece codes: a kind, plus BLACK_MEN for Black's.
enum { PAWN_CODE = 1, KING_CODE = 6, BLACK_MEN = 8 };

// Placements of the men that lead the index of a table without pawns, the
// board's symmetries taken out: the two kings, where they cannot stand side
// by side, or any three men.
const uint64_t KING_PAIRS = 462;
const uint64_t THREE_MEN = 31332;

// The order in which the leading pawns' squares are counted, for files a to d.
static const uint8_t pawnTwist[64] = {
     0,  0,  0,  0,  0,  0,  0,  0,
    47, 35, 23, 11, 10, 22, 34, 46,
    45, 33, 21,  9,  8, 20, 32, 44,
    43, 31, 19,  7,  6, 18, 30, 42,
    41, 29, 17,  5,  4, 16, 28, 40,
    39, 27, 15,  3,  2, 14, 26, 38,
    37, 25, 13,  1,  0, 12, 24, 36,
     0,  0,  0,  0,  0,  0,  0,  0,
};

// The men of a table, as the probing code derives them from its name.
struct Material {
    int men[16];      // men of each piece code, e.g. men[KING_CODE] = 1
    int nMen;         // all of them, kings included
    int bPawns;       // a pawn on either side
    int bSymmetric;   // both sides have the same men
    int bKingsLead;   // no pawns, and no man but the kings alone of its kind
    int nLeadPawns;   // pawns of the side with fewer but not none, White's when equal
    int nOtherPawns;  // pawns of the other side
};

// One part of a table for one side to move, as the probing code sets it up.
struct Part {
    uint8_t pieces[MAX_MEN];  // piece codes, in the order the index takes the men
    uint64_t nPositions;      // positions the index counts
    uint8_t flags;            // first byte of the pairs data: 0x80 one value; for DTZ 2 maps, 16 wide ones
    int nMaxValue;            // the largest value a leaf holds
    uint64_t nIndexBytes;     // six bytes for each 2^indexbits positions
    uint64_t nSizeBytes;      // two bytes a block, extra blocks included
    uint64_t nDataBytes;      // the blocks
};

// A table file's bytes: all in memory, or read from the file a part at a time.
struct TableBytes {
    const uint8_t* data;  // the whole file, when file is null
    FILE* file;           // where parts are read from, else null
    uint64_t nSize;       // bytes in the file
    uint8_t* window;      // WINDOW_BYTES for the part read last
};

static uint32_t ReadLe32(const uint8_t* p) {
    return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static uint32_t ReadLe16(const uint8_t* p) { return p[0] | (uint32_t)p[1] << 8; }

// Points bytes at [at, at + n) of the file; szPastEnd when they run past its
// end, "unreadable" when they cannot be read. A part read from the file
// stays only until the next one is read.
static const char* Fetch(TableBytes& table, uint64_t at, uint64_t n, const char* szPastEnd, const uint8_t*& bytes) {
    if (at > table.nSize || n > table.nSize - at) return szPastEnd;
    if (!table.file) {
        bytes = table.data + at;
        return nullptr;
    }
    // Whatever the check reads lies in the first few megabytes: a long reaches it.
    if (n > WINDOW_BYTES || fseek(table.file, (long)at, SEEK_SET) != 0 || fread(table.window, 1, n, table.file) != n)
        return "unreadable";
    bytes = table.window;
    return nullptr;
}

// Moves at past n bytes; 0 when they run past the end of the file.
static int Advance(uint64_t& at, uint64_t n, uint64_t nSize) {
    if (at > nSize || n > nSize - at) return 0;
    at += n;
    return 1;
}

// Placements of k like men on n squares, as the index counts them.
static uint64_t Choose(int n, int k) {
    uint64_t f = 1, l = 1;
    for (int i = 0; i < k; i++) {
        f *= (uint64_t)(n - i);
        l *= (uint64_t)(i + 1);
    }
    return f / l;
}

// Placements of the leading pawns when the one that leads stands on this file (0 to 3).
static uint64_t LeadingPawnPlacements(int nPawns, int nFile) {
    uint64_t n = 0;
    for (int rank = 1; rank <= 6; rank++) n += Choose(pawnTwist[8 * rank + nFile], nPawns - 1);
    return n;
}

// Reads the material from a table's name; 0 when it is no table's name.
static int ReadMaterial(const char* szTable, Material& m) {
    static const char szKinds[] = "KQRBNP";  // the order of the men on each side
    memset(&m, 0, sizeof m);
    const char* p = szTable;
    for (int side = 0; side < 2; side++) {
        if (*p++ != 'K') return 0;
        m.men[KING_CODE + BLACK_MEN * side]++;
        int nLast = 0;
        for (; *p && *p != 'v'; p++) {
            const char* kind = strchr(szKinds + 1, *p);
            if (!kind || kind - szKinds < nLast) return 0;
            nLast = (int)(kind - szKinds);
            m.men[KING_CODE - nLast + BLACK_MEN * side]++;
        }
        if (side == 0 && *p++ != 'v') return 0;
    }
    if (*p) return 0;

    int nAlone = 0;
    for (int code = 0; code < 16; code++) {
        m.nMen += m.men[code];
        if (m.men[code] == 1) nAlone++;
    }
    if (m.nMen < MIN_MEN || m.nMen > MAX_MEN) return 0;
    m.bSymmetric = memcmp(m.men, m.men + BLACK_MEN, sizeof m.men / 2) == 0;
    m.bPawns = m.men[PAWN_CODE] || m.men[PAWN_CODE + BLACK_MEN];
    m.bKingsLead = !m.bPawns && nAlone == 2;
    m.nLeadPawns = m.men[PAWN_CODE];
    m.nOtherPawns = m.men[PAWN_CODE + BLACK_MEN];
    if (m.nOtherPawns && (!m.nLeadPawns || m.nLeadPawns > m.nOtherPawns)) {
        m.nLeadPawns = m.nOtherPawns;
        m.nOtherPawns = m.men[PAWN_CODE];
    }
    return 1;
}

// Reads one part's men and orders for one side to move (the low half-bytes,
// or the high ones when shift is 4) and counts its positions as the index
// does; the reason when a probe could not take them.
static const char* ReadMen(const uint8_t* bytes, int shift, int nFile, const Material& m, Part& part) {
    int bMorePawns = m.nOtherPawns > 0;
    for (int i = 0; i < m.nMen; i++) part.pieces[i] = (bytes[i + 1 + bMorePawns] >> shift) & 0x0f;
    int order = (bytes[0] >> shift) & 0x0f;
    int order2 = bMorePawns ? (bytes[1] >> shift) & 0x0f : 0x0f;

    // A probe fills the squares of one kind of man at a time: each kind once,
    // as many in a row as the material has.
    int seen[16] = {};
    for (int i = 0; i < m.nMen;) {
        int code = part.pieces[i];
        if (m.men[code] == 0 || seen[code]) return "men differ from the material";
        seen[code] = 1;
        for (int j = i; j < i + m.men[code]; j++)
            if (j >= m.nMen || part.pieces[j] != code) return "men differ from the material";
        i += m.men[code];
    }

    int k;  // men that lead the index
    if (m.bPawns) {
        int lead = part.pieces[0];
        if ((lead & 7) != PAWN_CODE || m.men[lead] != m.nLeadPawns) return "pawns do not lead the men";
        if (bMorePawns && part.pieces[m.nLeadPawns] != (lead ^ BLACK_MEN)) return "pawns do not lead the men";
        k = m.nLeadPawns;
    } else if (m.bKingsLead) {
        // The kings index as a pair that cannot stand side by side.
        if ((part.pieces[0] | BLACK_MEN) != (KING_CODE | BLACK_MEN) || (part.pieces[0] ^ part.pieces[1]) != BLACK_MEN)
            return "kings do not lead the men";
        k = 2;
    } else {
        k = 3;
    }

    // The groups of men: the leaders, the other side's pawns, then like men.
    int norm[MAX_MEN] = {};
    norm[0] = k;
    if (bMorePawns) {
        norm[k] = m.nOtherPawns;
        k += norm[k];
    }
    for (int i = k; i < m.nMen; i += norm[i])
        for (int j = i; j < m.nMen && part.pieces[j] == part.pieces[i]; j++) norm[i]++;

    // One factor a group, the leaders and the other side's pawns where the
    // orders put them. An order the loop never reaches leaves the probe a
    // factor it never set.
    int n = 64 - k;
    uint64_t f = 1;
    int bOrder = 0, bOrder2 = !bMorePawns;
    for (int i = 0; k < m.nMen || i == order || i == order2; i++) {
        if (i == order) {
            f *= m.bPawns ? LeadingPawnPlacements(norm[0], nFile) : m.bKingsLead ? KING_PAIRS : THREE_MEN;
            bOrder = 1;
        } else if (i == order2) {
            f *= Choose(48 - norm[0], norm[norm[0]]);
            bOrder2 = 1;
        } else {
            f *= Choose(n, norm[k]);
            n -= norm[k];
            k += norm[k];
        }
    }
    if (!bOrder || !bOrder2) return "a group order out of range";
    part.nPositions = f;
    return nullptr;
}

// Checks the symbols as the set-up walks them and their leaves' values as a
// probe returns them; nMaxValue gets the largest value.
static const char* CheckSymbols(const uint8_t* symbols, uint32_t nSymbols, int nKind, int& nMaxValue) {
    enum { UNSEEN, OPEN, DONE };
    uint8_t state[MAX_SYMBOLS] = {};
    uint16_t values[MAX_SYMBOLS];  // values a symbol stands for, less one, as the probe keeps them
    uint16_t stack[MAX_SYMBOLS];   // the symbols being expanded, each a part of the one below
    nMaxValue = 0;
    for (uint32_t root = 0; root < nSymbols; root++) {
        if (state[root] == DONE) continue;
        int nStack = 0;
        stack[nStack++] = (uint16_t)root;
        state[root] = OPEN;
        while (nStack > 0) {
            uint32_t s = stack[nStack - 1];
            const uint8_t* w = symbols + 3 * s;
            uint32_t left = (w[1] & 0x0f) << 8 | w[0];
            uint32_t right = (uint32_t)w[2] << 4 | w[1] >> 4;
            if (right == LEAF) {
                // A WDL probe returns the first byte; a DTZ probe the 12 bits.
                if (nKind == SYZYGY_WDL && w[0] >= WDL_VALUES) return "a symbol's value is no WDL value";
                if ((int)left > nMaxValue) nMaxValue = (int)left;
                values[s] = 0;
                state[s] = DONE;
                nStack--;
                continue;
            }
            if (left >= nSymbols || right >= nSymbols) return "a symbol's part lies past the last symbol";
            uint32_t next = state[left] != DONE ? left : state[right] != DONE ? right : LEAF;
            if (next != LEAF) {
                if (state[next] == OPEN) return "a symbol contains itself";
                state[next] = OPEN;
                stack[nStack++] = (uint16_t)next;
                continue;
            }
            int nValues = values[left] + values[right] + 1;
            if (nValues >= MAX_SYMBOL_VALUES) return "a symbol stands for more than 256 values";
            values[s] = (uint16_t)nValues;
            state[s] = DONE;
            nStack--;
        }
    }
    return nullptr;
}

// Checks that whatever bits a block holds decode to symbols of the table.
// The set-up works out, for each length from the shortest, the smallest code
// of that length aligned to the top of 64 bits; the decoder gives a code the
// first length whose smallest it reaches, and the symbol that length's offset
// plus the code's distance from that smallest.
static const char* CheckCodes(const uint16_t* offsets, int nMinLength, int h, uint32_t nSymbols) {
    uint64_t base[MAX_CODE_LENGTH];
    base[h - 1] = 0;
    for (int i = h - 2; i >= 0; i--) base[i] = (base[i + 1] + offsets[i] - offsets[i + 1]) / 2;
    for (int i = 0; i < h; i++) base[i] <<= 64 - (nMinLength + i);

    uint64_t nHighest = UINT64_MAX;  // the highest code no shorter length took
    for (int i = 0; i < h; i++) {
        int shift = 64 - (nMinLength + i);
        if (base[i] <= nHighest && offsets[i] + ((nHighest - base[i]) >> shift) >= nSymbols)
            return "a code decodes past the last symbol";
        if (base[i] == 0) break;  // every code is taken
        if (base[i] - 1 < nHighest) nHighest = base[i] - 1;
    }
    return nullptr;
}

// Checks one part's pairs data at offset at as the set-up reads it, and moves at past it.
static const char* CheckPairs(TableBytes& table, uint64_t& at, int nKind, Part& part) {
    const char* szPastEnd = "pairs data runs past the end of the file";
    const uint8_t* bytes;
    const char* szReason = Fetch(table, at, 2, szPastEnd, bytes);
    if (szReason) return szReason;
    part.flags = bytes[0];
    part.nMaxValue = 0;
    part.nIndexBytes = part.nSizeBytes = part.nDataBytes = 0;
    if (part.flags & 0x80) {
        // one value for every position
        if (nKind == SYZYGY_WDL && bytes[1] >= WDL_VALUES) return "the constant value is no WDL value";
        at += 2;
        return nullptr;
    }

    if ((szReason = Fetch(table, at, 10, szPastEnd, bytes))) return szReason;
    int nBlockSize = bytes[1];
    int nIndexBits = bytes[2];
    uint64_t nBlocks = ReadLe32(bytes + 4);
    uint64_t nSizes = nBlocks + bytes[3];  // size table entries: the blocks and the extra ones
    int nMaxLength = bytes[8];
    int nMinLength = bytes[9];
    if (nIndexBits < 1 || nIndexBits > MAX_INDEX_BITS) return "index bits out of range";
    if (nBlockSize > MAX_BLOCK_SIZE) return "block size out of range";
    if (nSizes > UINT32_MAX) return "block count out of range";
    if (nMinLength < 1 || nMaxLength < nMinLength || nMaxLength > MAX_CODE_LENGTH) return "code lengths out of range";
    int h = nMaxLength - nMinLength + 1;

    if ((szReason = Fetch(table, at + 10, 2 * h + 2, szPastEnd, bytes))) return szReason;
    uint16_t offsets[MAX_CODE_LENGTH];  // first symbol of each length
    for (int i = 0; i < h; i++) offsets[i] = (uint16_t)ReadLe16(bytes + 2 * i);
    uint32_t nSymbols = ReadLe16(bytes + 2 * h);
    if (nSymbols >= MAX_SYMBOLS) return "4096 symbols or more";

    uint64_t symbolsAt = at + 12 + 2 * h;
    if ((szReason = Fetch(table, symbolsAt, 3 * nSymbols, "symbols run past the end of the file", bytes)))
        return szReason;
    if ((szReason = CheckSymbols(bytes, nSymbols, nKind, part.nMaxValue))) return szReason;
    if ((szReason = CheckCodes(offsets, nMinLength, h, nSymbols))) return szReason;
    at = symbolsAt + 3 * nSymbols + (nSymbols & 1);

    uint64_t nEntries = (part.nPositions >> nIndexBits) + ((part.nPositions & ((1ULL << nIndexBits) - 1)) != 0);
    part.nIndexBytes = 6 * nEntries;
    if (part.nIndexBytes > MAX_INDEX_BYTES) return "index table beyond 32-bit offsets";
    part.nSizeBytes = 2 * nSizes;
    part.nDataBytes = nBlocks << nBlockSize;
    return nullptr;
}

// Checks the DTZ maps from offset at as the set-up reads them, and moves at past them.
static const char* CheckMaps(TableBytes& table, uint64_t& at, const Part* parts, int nParts) {
    const char* szPastEnd = "DTZ maps run past the end of the file";
    uint64_t mapsAt = at;
    uint16_t mapIndex[MAX_PARTS][MAPS];  // as the probe keeps them: 16 bits of the offset from mapsAt, plus 1
    for (int t = 0; t < nParts; t++) {
        if (!(parts[t].flags & 2)) continue;
        int bWide = parts[t].flags & 16;
        if (bWide) at += at & 1;
        for (int i = 0; i < MAPS; i++) {
            mapIndex[t][i] = (uint16_t)(at + 1 - mapsAt);
            const uint8_t* bytes;
            const char* szReason = Fetch(table, at, bWide ? 2 : 1, szPastEnd, bytes);
            if (szReason) return szReason;
            at += bWide ? 2 + 2 * (uint64_t)ReadLe16(bytes) : 1 + (uint64_t)bytes[0];
        }
    }
    if (at > table.nSize) return szPastEnd;
    at += at & 1;

    // A probe takes entry mapIndex + value of a map, counted in entries of
    // the map's width from mapsAt.
    for (int t = 0; t < nParts; t++) {
        if (!(parts[t].flags & 2)) continue;
        uint64_t nWidth = parts[t].flags & 16 ? 2 : 1;
        for (int i = 0; i < MAPS; i++)
            if (mapsAt + nWidth * ((uint64_t)mapIndex[t][i] + parts[t].nMaxValue + 1) > table.nSize)
                return "a DTZ value maps past the end of the file";
    }
    return nullptr;
}

static const char* CheckTable(TableBytes& table, const char* szTable, int nKind) {
    Material m;
    if (!ReadMaterial(szTable, m)) return "not a table's name";
    if (nKind != SYZYGY_WDL && nKind != SYZYGY_DTZ) return "not a kind of table";
    if ((table.nSize & 63) != 16) return "size is not 64n + 16 bytes";

    // magic and flags
    const uint8_t* bytes;
    const char* szReason = Fetch(table, 0, 5, "shorter than its header", bytes);
    if (szReason) return szReason;
    uint32_t magic = ReadLe32(bytes);
    if (nKind == SYZYGY_WDL && magic != WDL_MAGIC) return magic == DTZ_MAGIC ? "a DTZ table, not WDL" : "no WDL magic";
    if (nKind == SYZYGY_DTZ && magic != DTZ_MAGIC) return magic == WDL_MAGIC ? "a WDL table, not DTZ" : "no DTZ magic";
    int flags = bytes[4];
    if (((flags & 2) != 0) != (m.bPawns != 0)) return "the pawn flag disagrees with the material";
    int bSplit = nKind == SYZYGY_WDL && (flags & 1);
    if (nKind == SYZYGY_WDL && !bSplit && !m.bSymmetric) return "one side to move where the sides' men differ";

    // men and orders
    int nParts = m.bPawns ? MAX_PARTS : 1;
    int nSides = bSplit ? 2 : 1;
    int nMenBytes = m.nMen + 1 + (m.nOtherPawns > 0);
    if ((szReason = Fetch(table, 5, nParts * nMenBytes, "shorter than its header", bytes))) return szReason;
    Part parts[2][MAX_PARTS];  // by side to move, then part
    for (int t = 0; t < nParts; t++)
        for (int side = 0; side < nSides; side++) {
            Part& part = parts[side][t];
            if ((szReason = ReadMen(bytes + t * nMenBytes, 4 * side, t, m, part))) return szReason;
            // A probe takes the leading pawns' squares from the first part.
            if (m.bPawns && part.pieces[0] != parts[0][0].pieces[0]) return "the leading pawns differ between parts";
        }
    uint64_t at = 5 + nParts * nMenBytes;
    at += at & 1;

    // pairs data and maps
    for (int t = 0; t < nParts; t++)
        for (int side = 0; side < nSides; side++)
            if ((szReason = CheckPairs(table, at, nKind, parts[side][t]))) return szReason;
    if (nKind == SYZYGY_DTZ && (szReason = CheckMaps(table, at, parts[0], nParts))) return szReason;

    // index tables, size tables, blocks
    for (int t = 0; t < nParts; t++)
        for (int side = 0; side < nSides; side++)
            if (!Advance(at, parts[side][t].nIndexBytes, table.nSize)) return "index tables run past the end of the file";
    for (int t = 0; t < nParts; t++)
        for (int side = 0; side < nSides; side++)
            if (!Advance(at, parts[side][t].nSizeBytes, table.nSize)) return "size tables run past the end of the file";
    for (int t = 0; t < nParts; t++)
        for (int side = 0; side < nSides; side++) {
            at = (at + 63) & ~(uint64_t)63;
            if (!Advance(at, parts[side][t].nDataBytes, table.nSize)) return "blocks run past the end of the file";
        }
    if (table.nSize - at < TAIL_BYTES) return "blocks run into the last 16 bytes of the file";
    if (table.nSize - at >= TAIL_BYTES + 64) return "bytes left over after the blocks";
    return nullptr;
}

int CheckSyzygyData(const uint8_t* data, size_t size, const char* szTable, int nKind, const char*& szReason) {
    TableBytes table = {data, nullptr, size, nullptr};
    szReason = CheckTable(table, szTable, nKind);
    return szReason == nullptr;
}

// Why the file at szPath must not be handed over, or null.
static const char* CheckPath(const char* szPath, const char* szTable, int nKind) {
    int nFound;
    FILE* file = OpenRegularFile(szPath, "rb", &nFound);
    if (nFound == FILE_MISSING) return "no such file";
    if (nFound == FILE_NOT_REGULAR || nFound == FILE_UNREACHABLE) return "not a regular file";
    if (!file) return "unreadable";
    std::error_code error;
    uintmax_t nSize = fs::file_size(szPath, error);
    // The probing code maps the whole file into the address space.
    const char* szReason = error ? "unreadable" : nSize > SIZE_MAX ? "too large for this system" : nullptr;
    if (szReason) {
        fclose(file);
        return szReason;
    }
    uint8_t window[WINDOW_BYTES];
    TableBytes table = {nullptr, file, nSize, window};
    szReason = CheckTable(table, szTable, nKind);
    fclose(file);
    return szReason;
}

int CheckSyzygyFile(const char* szPath, const char* szTable, int nKind, const char*& szReason) {
    szReason = CheckPath(szPath, szTable, nKind);
    return szReason == nullptr;
}
