#include "book/book.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/platform.h"

char bookFrom[3];
char bookTo[3];
uint32_t bookRandom1[BOOK_RANDOM_COUNT];
uint32_t bookRandom2[BOOK_RANDOM_COUNT];
int nFixedBookRandom = -1;

// Rank 1 ... rank 8 of each file, between the border cells.
#define BOOK_FILE(piece) 0, piece, BOOK_WP, 1, 1, 1, 1, BOOK_BP, piece + 6, 0
const int8_t bookStartBoard[BOOK_CELLS] = {
    BOOK_FILE(BOOK_WR), BOOK_FILE(BOOK_WN), BOOK_FILE(BOOK_WB), BOOK_FILE(BOOK_WQ),
    BOOK_FILE(BOOK_WK), BOOK_FILE(BOOK_WB), BOOK_FILE(BOOK_WN), BOOK_FILE(BOOK_WR),
};
#undef BOOK_FILE

// Choice weights by the order in which candidates were found; later ones weigh 0.
static const int candidateWeights[13] = {8, 4, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

struct BookCandidate {
    uint8_t from;  // book board cells
    uint8_t to;
};

struct BookRecord {
    uint8_t origin;       // square and the line bits
    uint8_t destination;  // square and the book-move bit
};

// Where the records of a walk come from: the tournament buffer, or the main
// book read through fileBuffer.
struct BookSource {
    const uint8_t* data;  // tournament buffer, else null
    FILE* file;
    size_t nPos;          // next byte in the buffer
    size_t nFilled;       // bytes in the file's buffer
};

static int bBookReady;                         // both random files were found
static uint8_t tourBuffer[TOUR_BUFFER_SIZE];   // tourbook.bin and the end mark
static uint8_t fileBuffer[1 << 16];            // the main book passes through it

// Working state of one probe.
static int8_t bookBoard[BOOK_CELLS];
static uint32_t key1, key2;
static uint32_t targetKey1, targetKey2;
static int nTargetSide;                        // 0 White, 1 Black
static BookRecord line[MAX_BOOK_LINE];
static BookCandidate candidates[MAX_BOOK_CANDIDATES];
static int nCandidates;

void ComputeBookKey(const int8_t board[], const uint32_t r1[], const uint32_t r2[], uint32_t& k1, uint32_t& k2) {
    k1 = k2 = 0;
    for (int cell = 1; cell < BOOK_CELLS - 1; cell++) {
        int code = board[cell];
        if (code < BOOK_WP) continue;
        k1 ^= r1[code * BOOK_CELLS + cell];
        k2 ^= r2[code * BOOK_CELLS + cell];
    }
}

// Little-endian values; those missing at the end of a short file stay 0.
static void ReadRandomFile(FILE* file, uint32_t table[]) {
    uint8_t bytes[4 * BOOK_RANDOM_COUNT];
    size_t n = fread(bytes, 1, sizeof bytes, file);
    for (size_t i = 0; i < (size_t)BOOK_RANDOM_COUNT; i++) {
        if (4 * i + 4 > n) {
            table[i] = 0;
            continue;
        }
        const uint8_t* p = bytes + 4 * i;
        table[i] = p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
    }
}

// A tournament book too large for the buffer is left out as a whole, and an
// odd last byte is dropped: the end mark must start on a record.
static void LoadTournamentBook() {
    size_t nBytes = 0;
    FILE* file = OpenRegularFile("tourbook.bin", "rb", nullptr);
    if (file) {
        nBytes = fread(tourBuffer, 1, MAX_TOUR_BYTES, file);
        if (nBytes == (size_t)MAX_TOUR_BYTES && fgetc(file) != EOF) nBytes = 0;
        nBytes &= ~(size_t)1;
        fclose(file);
    }
    tourBuffer[nBytes] = BOOK_END_MARK;
    tourBuffer[nBytes + 1] = BOOK_END_MARK;
}

void InitBook() {
    bBookReady = 0;
    memset(bookRandom1, 0, sizeof bookRandom1);
    memset(bookRandom2, 0, sizeof bookRandom2);
    // A book file is read only when it is a regular file: anything else of
    // its name (a named pipe, a device) counts as missing, and nothing waits.
    FILE* file1 = OpenRegularFile("random1.bin", "rb", nullptr);
    FILE* file2 = OpenRegularFile("random2.bin", "rb", nullptr);
    if (file1 && file2) {
        ReadRandomFile(file1, bookRandom1);
        ReadRandomFile(file2, bookRandom2);
        bBookReady = 1;
    }
    if (file1) fclose(file1);
    if (file2) fclose(file2);
    LoadTournamentBook();
}

// Reads the placement and the side to move; 0 for a text the book cannot read.
static int ReadBookFen(const char* szFen) {
    if (!szFen) return 0;
    for (int cell = 0; cell < BOOK_CELLS; cell++) {
        int rank = cell % 10;
        bookBoard[cell] = (rank == 0 || rank == 9) ? BOOK_BORDER : BOOK_EMPTY;
    }
    static const char szLetters[] = "PNBRQKpnbrqk";
    int sq = 0;  // a8 = 0 ... h1 = 63
    const char* p = szFen;
    for (; *p != ' '; p++) {
        if (*p == '/') continue;
        if (*p >= '1' && *p <= '8') {
            sq += *p - '0';
            if (sq > 64) return 0;  // a placement running past h1 would write off the board
            continue;
        }
        const char* letter = *p ? strchr(szLetters, *p) : nullptr;
        if (!letter || sq >= 64) return 0;
        bookBoard[(sq & 7) * 10 + 8 - (sq >> 3)] = (int8_t)(BOOK_WP + (letter - szLetters));
        sq++;
    }
    p++;
    if (*p != 'w' && *p != 'b') return 0;
    nTargetSide = *p == 'b';
    ComputeBookKey(bookBoard, bookRandom1, bookRandom2, targetKey1, targetKey2);
    return 1;
}

static inline void TogglePiece(int code, int cell) {
    key1 ^= bookRandom1[code * BOOK_CELLS + cell];
    key2 ^= bookRandom2[code * BOOK_CELLS + cell];
}

static inline bool IsBoardCell(int cell) { return cell > 0 && cell < BOOK_CELLS && cell % 10 != 0 && cell % 10 != 9; }

// Castling moves the rook too, en passant takes the pawn beside; promotions
// are not modelled.
static void PlayBookMove(int o, int d) {
    int piece = bookBoard[o];
    int taken = bookBoard[d];
    TogglePiece(piece, o);
    TogglePiece(piece, d);
    bookBoard[d] = (int8_t)piece;
    bookBoard[o] = BOOK_EMPTY;
    if (taken != BOOK_EMPTY) TogglePiece(taken, d);

    bool recompute = false;
    if ((piece == BOOK_WK || piece == BOOK_BK) && (d - o == 20 || d - o == -20)) {
        int rookFrom = d - o == 20 ? d + 10 : d - 20;
        int rookTo = d - o == 20 ? d - 10 : d + 10;
        // damaged data may move a king two files from the edge: no rook there
        if (IsBoardCell(rookFrom)) {
            bookBoard[rookTo] = (int8_t)(piece - 2);
            bookBoard[rookFrom] = BOOK_EMPTY;
        }
        recompute = true;
    } else if (piece == BOOK_WP && taken == BOOK_EMPTY && d - o != 1 && d - o != 2) {
        if (IsBoardCell(d - 1)) bookBoard[d - 1] = BOOK_EMPTY;
        recompute = true;
    } else if (piece == BOOK_BP && taken == BOOK_EMPTY && o - d != 1 && o - d != 2) {
        if (IsBoardCell(d + 1)) bookBoard[d + 1] = BOOK_EMPTY;
        recompute = true;
    }
    if (recompute) ComputeBookKey(bookBoard, bookRandom1, bookRandom2, key1, key2);
}

// Replays a line from the initial position up to the game position, if the
// line passes through it, and takes the move played there when the book
// allows it and it is the side's turn.
static void ReplayLine(int nLength) {
    memcpy(bookBoard, bookStartBoard, sizeof bookBoard);
    key1 = BOOK_START_KEY1;
    key2 = BOOK_START_KEY2;
    for (int j = 0; j < nLength; j++) {
        int o = BookCell(line[j].origin & BOOK_SQUARE_MASK);
        int d = BookCell(line[j].destination & BOOK_SQUARE_MASK);
        if (key1 == targetKey1 && key2 == targetKey2) {
            if ((line[j].destination & BOOK_MOVE) && (j & 1) == nTargetSide) {
                for (int i = 0; i < nCandidates; i++)
                    if (candidates[i].from == o && candidates[i].to == d) return;
                // past the last weighted candidate a move could never be chosen anyway
                if (nCandidates < MAX_BOOK_CANDIDATES) candidates[nCandidates++] = {(uint8_t)o, (uint8_t)d};
            }
            return;
        }
        PlayBookMove(o, d);
    }
}

// The next record of the source; 0 at its end. A lone last byte of a file
// is no record.
static int NextRecord(BookSource& source, BookRecord& record) {
    if (source.data) {
        record = {source.data[source.nPos], source.data[source.nPos + 1]};
        if (record.origin == BOOK_END_MARK && record.destination == BOOK_END_MARK) return 0;
        source.nPos += 2;
        return 1;
    }
    uint8_t bytes[2];
    for (int k = 0; k < 2; k++) {
        if (source.nPos == source.nFilled) {
            source.nFilled = fread(fileBuffer, 1, sizeof fileBuffer, source.file);
            source.nPos = 0;
            if (source.nFilled == 0) return 0;
        }
        bytes[k] = fileBuffer[source.nPos++];
    }
    record = {bytes[0], bytes[1]};
    return 1;
}

// Follows the depth-first records to their end and replays every line that
// ends. A line longer than a book line can be ends the walk: the data past
// it cannot be followed.
static void WalkBook(BookSource& source) {
    int nLength = 0;
    BookRecord record;
    while (NextRecord(source, record)) {
        if (nLength == MAX_BOOK_LINE) return;
        line[nLength++] = record;
        if (!(record.origin & BOOK_END_OF_LINE)) continue;
        ReplayLine(nLength);
        if (!(record.origin & BOOK_LAST_ALTERNATIVE)) {
            nLength--;
            continue;
        }
        // back to the nearest earlier move that has alternatives left
        nLength--;
        while (nLength > 0 && (line[nLength - 1].origin & BOOK_LAST_ALTERNATIVE)) nLength--;
        if (nLength > 0) nLength--;
    }
}

// The random value of the choice: the process clock in milliseconds plus the
// first number of the generator seeded with it.
static int DrawBookRandom() {
    if (nFixedBookRandom >= 0) return nFixedBookRandom;
    clock_t now = clock();
    srand((unsigned)now);
    return (int)((long long)now * 1000 / CLOCKS_PER_SEC) + rand();
}

void ProbeBook(const char* szFen) {
    bookFrom[0] = bookTo[0] = 0;
    if (!bBookReady) return;
    FILE* file = OpenRegularFile("mainbook.bin", "rb", nullptr);
    if (!file) return;
    int r = DrawBookRandom();
    nCandidates = 0;

    if (ReadBookFen(szFen)) {
        BookSource tour = {tourBuffer, nullptr, 0, 0};
        WalkBook(tour);
        if (nCandidates == 0) {
            BookSource mainBook = {nullptr, file, 0, 0};
            WalkBook(mainBook);
        }
    }
    fclose(file);
    if (nCandidates == 0) return;

    // The first candidate weighs 8, so the walk ends within a round.
    int v = r & 63;
    int chosen = 0;
    for (int i = 0;; i = (i + 1) % nCandidates) {
        v -= i < 13 ? candidateWeights[i] : 0;
        if (v <= 0) {
            chosen = i;
            break;
        }
    }
    bookFrom[0] = (char)('A' + candidates[chosen].from / 10);
    bookFrom[1] = (char)('0' + candidates[chosen].from % 10);
    bookFrom[2] = 0;
    bookTo[0] = (char)('A' + candidates[chosen].to / 10);
    bookTo[1] = (char)('0' + candidates[chosen].to % 10);
    bookTo[2] = 0;
}
