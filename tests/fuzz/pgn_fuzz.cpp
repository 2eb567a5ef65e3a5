// The PGN reader on any bytes as a file. Every game it reads the writer puts
// out, and that text reads back as the same game, one game and no more,
// which the writer gives again byte for byte. A game it cannot read comes
// with a message and a line it has reached, and the reader always moves on.
// The quick count runs over the same bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/attacks.h"
#include "board/pgn.h"
#include "tests/pgn_same.h"

// A finding ends the fuzzer at the line that found it.
#define CHECK(condition) \
    if (!(condition)) abort()

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitAttackTables();
    return 0;
}

static void CheckWrittenGame(const PgnGame& game) {
    std::string szWritten;
    WritePgnGame(game, szWritten);
    FILE* file = fmemopen(szWritten.data(), szWritten.size(), "rb");
    CHECK(file != nullptr);
    PgnReader reader;
    StartPgnReader(reader, file, "written");
    PgnGame again;
    PgnError error;
    CHECK(ReadPgnGame(reader, again, error) == PGN_GAME);
    CHECK(SamePgnGame(again, game));
    PgnGame more;
    CHECK(ReadPgnGame(reader, more, error) == PGN_END);
    std::fclose(file);
    std::string szAgain;
    WritePgnGame(again, szAgain);
    CHECK(szAgain == szWritten);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    CHECK(file != nullptr);
    CountPgnGames(file);
    PgnReader reader;
    StartPgnReader(reader, file, "fuzz");
    PgnGame game;
    PgnError error;
    size_t nCalls = 0;
    for (int verdict; (verdict = ReadPgnGame(reader, game, error)) != PGN_END;) {
        // every game takes a byte of the file at least
        CHECK(++nCalls <= size);
        if (verdict == PGN_BAD_GAME) {
            CHECK(error.nGame == reader.nGame && !error.szMessage.empty());
            CHECK(error.nLine >= 1 && error.nLine <= reader.nLine);
            continue;
        }
        CHECK(verdict == PGN_GAME && game.nGame == reader.nGame && game.nLine <= reader.nLine);
        CheckWrittenGame(game);
    }
    std::fclose(file);
    return 0;
}
