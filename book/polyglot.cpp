/*
 * Looks up a chess position in a polyglot book on disk and turns what it finds into a move the
 * engine can read. OpenPolyglotBook reads szPolyglotFile, so the name must be set before the call;
 * it scans the whole file once and leaves the verdict in nPolyglotState. A lookup runs from
 * PolyglotKey through ReadPolyglotMoves, which opens the file afresh and searches it by halves, so
 * no stream stays open between moves. ChoosePolyglotWeight then picks among weights, and
 * PolyglotMoveText decodes an entry's move against the board.
 */
#include "book/polyglot.h"

#include <cinttypes>
#include <cstring>

#include "core/log.h"
#include "core/platform.h"

char szPolyglotFile[POLYGLOT_PATH_SIZE];
int nPolyglotState = POLYGLOT_NONE;
int bPolyglotBest = 0;
int nPolyglotDepth = DEFAULT_POLYGLOT_DEPTH;

// The book's kind of piece, by the engine's type: pawn 0, knight 1 ... king
// 5, twice over for the two colours, Black first.
static const int polyglotKind[6] = {5, 4, 3, 2, 1, 0};  // KING, QUEEN, ROOK, BISHOP, KNIGHT, PAWN

uint64_t PolyglotKey(const Position& pos) {
    uint64_t key = 0;
    for (int sq = 0; sq < 64; sq++) {
        const int code = pos.board[sq];
        if (!code) continue;
        // A white knight gives kind 2 * 1 + 1 = 3. On g1, square 62 of the engine's board, which
        // starts at a8, the index is 64 * 3 + 8 * 0 + 6 = 198.
        const int kind = 2 * polyglotKind[TypeOf(code)] + (ColourOf(code) == WHITE);
        // The book counts squares a1 = 0 ... h8 = 63.
        key ^= polyglotRandom[64 * kind + 8 * (7 - (sq >> 3)) + (sq & 7)];
    }
    for (int right = 0; right < 4; right++)
        if (pos.nCastle & (1 << right)) key ^= polyglotRandom[POLYGLOT_CASTLE + right];
    // The file of a double step counts only where a pawn of the side to move
    // stands beside it, whether or not taking it would be legal.
    if (pos.nEpSquare != NO_EP) {
        const int ep = pos.nEpSquare, file = ep & 7;
        const int pawn = PieceCode(pos.nSideToMove, PAWN);
        // The file tests keep ep - 1 and ep + 1 on the same rank; without them an a-file square
        // would look at the h-file of the row before.
        if ((file > 0 && pos.board[ep - 1] == pawn) || (file < 7 && pos.board[ep + 1] == pawn))
            key ^= polyglotRandom[POLYGLOT_EN_PASSANT + file];
    }
    if (pos.nSideToMove == WHITE) key ^= polyglotRandom[POLYGLOT_TURN];
    return key;
}

// Shifting byte by byte gives the same number whatever the byte order of the machine: 01 02
// becomes 1 * 256 + 2 = 258. At most 8 bytes fit the result.
static uint64_t ReadBigEndian(const uint8_t* bytes, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; i++) value = value << 8 | bytes[i];
    return value;
}

// Entry index of the stream; false when it cannot be read whole.
static bool ReadEntry(FILE* file, int64_t index, PolyglotEntry& entry) {
    uint8_t bytes[POLYGLOT_ENTRY_SIZE];
    if (fseek(file, (long)(index * POLYGLOT_ENTRY_SIZE), SEEK_SET) != 0) return false;
    // Seeking to or past the end succeeds, so it is this short read that reports an index beyond
    // the last entry.
    if (fread(bytes, 1, sizeof bytes, file) != sizeof bytes) return false;
    entry.key = ReadBigEndian(bytes, 8);
    entry.move = (uint16_t)ReadBigEndian(bytes + 8, 2);
    entry.weight = (uint16_t)ReadBigEndian(bytes + 10, 2);
    entry.learn = (uint32_t)ReadBigEndian(bytes + 12, 4);
    return true;
}

// The stream's size in bytes, -1 when it cannot be told (past 2 GB on a
// system of 32-bit longs).
static int64_t StreamSize(FILE* file) {
    // The stream is left at its end, so a caller must seek before it reads.
    if (fseek(file, 0, SEEK_END) != 0) return -1;
    return (int64_t)ftell(file);
}

int CheckPolyglotStream(FILE* file, int64_t& entries, int64_t& bad) {
    entries = 0;
    bad = -1;
    const int64_t size = StreamSize(file);
    if (size < 0) return POLYGLOT_UNREADABLE;
    // Zero is also a whole number of entries, so an empty file must be caught before the remainder
    // test.
    if (size == 0) return POLYGLOT_EMPTY;
    entries = size / POLYGLOT_ENTRY_SIZE;
    // A file of 40 bytes leaves a remainder of 8 and is refused, with entries already set to 2.
    if (size % POLYGLOT_ENTRY_SIZE != 0) return POLYGLOT_TRUNCATED;
    // One pass from the start: the entries come in order.
    if (fseek(file, 0, SEEK_SET) != 0) return POLYGLOT_UNREADABLE;
    uint64_t last = 0;
    uint8_t bytes[POLYGLOT_ENTRY_SIZE];
    for (int64_t i = 0; i < entries; i++) {
        if (fread(bytes, 1, sizeof bytes, file) != sizeof bytes) return POLYGLOT_UNREADABLE;
        const uint64_t key = ReadBigEndian(bytes, 8);
        // Equal keys pass, since a position with several moves has one entry for each, side by
        // side.
        if (key < last) {
            bad = i;
            return POLYGLOT_UNSORTED;
        }
        last = key;
    }
    return POLYGLOT_READY;
}

int FindPolyglotEntries(FILE* file, uint64_t key, PolyglotEntry entries[], int max) {
    const int64_t size = StreamSize(file);
    // This also catches the -1 of a size that could not be told.
    if (size < POLYGLOT_ENTRY_SIZE) return 0;
    // the first entry whose key is not below the one sought
    int64_t low = 0, high = size / POLYGLOT_ENTRY_SIZE;
    PolyglotEntry entry;
    while (low < high) {
        // The answer stays within low..high: entries before low have smaller keys, those from high
        // on do not. The loop ends with low on the first match, or on the entry count when every
        // key is smaller.
        const int64_t middle = low + (high - low) / 2;
        if (!ReadEntry(file, middle, entry)) return 0;
        if (entry.key < key)
            low = middle + 1;
        else
            high = middle;
    }
    int count = 0;
    // The room is tested first, so a full array causes no further read. A failed read ends the run
    // and keeps the entries already copied.
    for (int64_t i = low; count < max && ReadEntry(file, i, entry) && entry.key == key; i++)
        entries[count++] = entry;
    return count;
}

int ReadPolyglotMoves(const char* szPath, uint64_t key, PolyglotEntry entries[], int max) {
    FILE* file = OpenRegularFile(szPath, "rb", nullptr);
    if (!file) return 0;
    const int count = FindPolyglotEntries(file, key, entries, max);
    fclose(file);
    return count;
}

// The result is either a constant text or szReason itself, so it must be used while the caller's
// buffer lives. The index bad counts from 0 and is shown counting from 1.
static const char* PolyglotReason(int state, int64_t entries, int64_t bad, char* szReason, size_t size) {
    switch (state) {
    case POLYGLOT_MISSING:
        return "no such file";
    case POLYGLOT_UNREACHABLE:
        return "its name cannot be followed";
    case POLYGLOT_NOT_FILE:
        return "not a regular file";
    case POLYGLOT_EMPTY:
        return "empty";
    case POLYGLOT_TRUNCATED:
        snprintf(szReason, size, "its size is no whole number of %d-byte entries", POLYGLOT_ENTRY_SIZE);
        return szReason;
    case POLYGLOT_UNSORTED:
        snprintf(szReason, size, "entry %" PRId64 " of %" PRId64 " is out of order", bad + 1, entries);
        return szReason;
    default:
        return "it cannot be read";
    }
}

void OpenPolyglotBook(void (*tell)(const char*)) {
    if (!szPolyglotFile[0]) {
        nPolyglotState = POLYGLOT_NONE;
        return;
    }
    int found = FILE_MISSING;
    int64_t entries = 0, bad = -1;
    FILE* file = OpenRegularFile(szPolyglotFile, "rb", &found);
    if (file) {
        nPolyglotState = CheckPolyglotStream(file, entries, bad);
        fclose(file);
    } else {
        nPolyglotState = found == FILE_MISSING       ? POLYGLOT_MISSING
                         : found == FILE_UNREACHABLE ? POLYGLOT_UNREACHABLE
                         : found == FILE_NOT_REGULAR ? POLYGLOT_NOT_FILE
                                                     : POLYGLOT_UNREADABLE;
    }
    if (nPolyglotState == POLYGLOT_READY) {
        WriteLog("< book file %s: %" PRId64 " entries\n", szPolyglotFile, entries);
        return;
    }
    // The longest path, the fixed words and the longest reason the 96-byte buffer can hold all fit
    // in the 160 bytes added.
    char szReason[96], szText[POLYGLOT_PATH_SIZE + 160];
    snprintf(szText, sizeof szText, "book file %s refused (%s), playing without a book", szPolyglotFile,
             PolyglotReason(nPolyglotState, entries, bad, szReason, sizeof szReason));
    WriteLog("< %s\n", szText);
    if (tell) tell(szText);
}

void PolyglotMoveText(uint16_t move, const Position& pos, char szText[6]) {
    szText[0] = 0;
    // For e2e4 the number is 4 + 3 * 8 + 4 * 64 + 1 * 512 = 796.
    const int toFile = move & 7, toRank = (move >> 3) & 7;
    const int fromFile = (move >> 6) & 7, fromRank = (move >> 9) & 7;
    const int promotion = (move >> 12) & 7;
    if (fromFile == toFile && fromRank == toRank) return;
    int writtenFile = toFile;
    // The king taking its own rook from e1 or e8 is castling.
    const int from = (7 - fromRank) * 8 + fromFile, to = (7 - toRank) * 8 + toFile;
    const int king = pos.board[from];
    // Asking for a king and a rook of its own colour leaves other moves along the rank, such as a
    // queen's e1h1, as they are written.
    if (fromFile == 4 && fromRank == toRank && (fromRank == 0 || fromRank == 7) && (toFile == 0 || toFile == 7) &&
        king && TypeOf(king) == KING && pos.board[to] == PieceCode(ColourOf(king), ROOK))
        writtenFile = toFile == 7 ? 6 : 2;
    static const char promotionLetter[8] = {0, 'n', 'b', 'r', 'q', 0, 0, 0};
    szText[0] = (char)('a' + fromFile);
    szText[1] = (char)('1' + fromRank);
    szText[2] = (char)('a' + writtenFile);
    szText[3] = (char)('1' + toRank);
    // Without a promotion this writes 0, which ends the text after four characters.
    szText[4] = promotionLetter[promotion];
    szText[5] = 0;
    // A promotion code the format does not know names no move.
    if (promotion && !promotionLetter[promotion]) szText[0] = 0;
}

int ChoosePolyglotWeight(const uint16_t weights[], int count, bool best, uint32_t random) {
    uint32_t total = 0;
    int chosen = -1;
    for (int i = 0; i < count; i++) {
        total += weights[i];
        // The strict comparison keeps the first of equal weights.
        if (weights[i] > 0 && (chosen < 0 || weights[i] > weights[chosen])) chosen = i;
    }
    // With no weight above 0 the total is 0, so returning here also keeps the remainder below from
    // dividing by zero.
    if (best || chosen < 0) return chosen;
    uint32_t value = random % total;
    for (int i = 0; i < count; i++) {
        // With weights 3, 0, 1 and random 7, value starts at 7 % 4 = 3, drops to 0 after the
        // first, passes the zero weight and selects index 2.
        if (value < weights[i]) return i;
        value -= weights[i];
    }
    return chosen;
}
