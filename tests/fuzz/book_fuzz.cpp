// The book reader on any random-number files, tournament book and main book.
// The input is cut into the four files; the book is then asked about the
// initial position and about the positions its own answers lead to, so that
// the reader walks deep into whatever the files hold.

#include <unistd.h>

#include <cctype>
#include <initializer_list>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "book/book.h"

#define CHECK(condition) \
    if (!(condition)) abort()

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char szFolder[] = "/tmp/vardeno-fuzz-book-XXXXXX";
    if (!mkdtemp(szFolder) || chdir(szFolder) != 0) abort();
    InitAttackTables();
    return 0;
}

static void WriteFile(const char* szName, const uint8_t* data, size_t size) {
    FILE* file = fopen(szName, "wb");
    if (!file) abort();
    fwrite(data, 1, size, file);
    fclose(file);
}

// The input: one byte telling which files exist (bits 0 to 3), four 16-bit
// sizes, then the files one after another; what the sizes leave over goes to
// the main book. Absent or short files are what the reader must cope with.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const szFiles[] = {"random1.bin", "random2.bin", "tourbook.bin", "mainbook.bin"};
    if (size < 9) return 0;
    const int present = data[0];
    size_t sizes[4];
    for (int i = 0; i < 4; i++) sizes[i] = data[1 + 2 * i] | (size_t)data[2 + 2 * i] << 8;
    size_t at = 9;
    for (int i = 0; i < 4; i++) {
        size_t n = i == 3 ? size - at : (sizes[i] < size - at ? sizes[i] : size - at);
        remove(szFiles[i]);
        if (present & (1 << i)) WriteFile(szFiles[i], data + at, n);
        at += n;
    }
    InitBook();

    // the book's own answers, played one after another
    for (int choice : {0, 7}) {
        nFixedBookRandom = choice;
        Position pos;
        SetupStartPosition(pos);
        for (int ply = 0; ply < 16; ply++) {
            char szFen[96];
            ProbeBook(WriteFen(pos, szFen));
            if (bookFrom[0] == 0) break;
            CHECK(std::strlen(bookFrom) == 2 && std::strlen(bookTo) == 2);
            char szText[8];
            snprintf(szText, sizeof szText, "%c%c%c%c", std::tolower(bookFrom[0]), bookFrom[1],
                     std::tolower(bookTo[0]), bookTo[1]);
            Move move;
            // an answer that is no legal move is left unplayed, as the engine does
            if (!MatchInputMove(pos, szText, move)) break;
            MakeMove(move, pos);
        }
    }
    nFixedBookRandom = -1;
    return 0;
}
