// pgn_roundtrip: reads the PGN files named on its command line and writes
// every game it reads, in export form, to the standard output; a game it
// cannot read is a line on the standard error ("file:line: game N:
// message"). Exit status 1 when a file could not be opened or a game read.
// The python-chess test holds our reader and writer against another's with it.
#include <cstdio>
#include <string>

#include "board/attacks.h"
#include "board/pgn.h"

int main(int argc, char** argv) {
    InitAttackTables();
    int status = 0;
    for (int i = 1; i < argc; i++) {
        FILE* file = std::fopen(argv[i], "rb");
        if (!file) {
            std::fprintf(stderr, "%s: cannot be opened\n", argv[i]);
            status = 1;
            continue;
        }
        PgnReader reader;
        StartPgnReader(reader, file, argv[i]);
        PgnGame game;
        PgnError error;
        for (int verdict; (verdict = ReadPgnGame(reader, game, error)) != PGN_END;) {
            if (verdict == PGN_BAD_GAME) {
                std::fprintf(stderr, "%s:%u: game %llu: %s\n", reader.szFileName.c_str(), error.nLine,
                             (unsigned long long)error.nGame, error.szMessage.c_str());
                status = 1;
                continue;
            }
            std::string out;
            WritePgnGame(game, out);
            std::fwrite(out.data(), 1, out.size(), stdout);
        }
        std::fclose(file);
    }
    return status;
}
