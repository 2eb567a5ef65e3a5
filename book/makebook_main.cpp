// makebook: makes random1.bin, random2.bin, mainbook.bin and tourbook.bin
// from text files of opening lines.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "book/book.h"
#include "book/bookwriter.h"

// Usage goes to standard error, which keeps standard output for the book counts.
static void PrintUsage() {
    std::fprintf(stderr,
                 "usage: makebook [-o DIR] [-d DEPTH] [-m LINES]... [-t LINES]...\n"
                 "  -o DIR     write the files into DIR (default: the current directory)\n"
                 "  -d DEPTH   keep only the first DEPTH moves of each line (1 to 200)\n"
                 "  -m LINES   a line file for mainbook.bin; may be given several times\n"
                 "  -t LINES   a line file for tourbook.bin; may be given several times\n"
                 "random1.bin and random2.bin are always written; a book without line files is not.\n");
}

// Exit status is 0 on success, 1 when reading, checking or saving fails, and 2 for a bad command
// line.
int main(int argc, char** argv) {
    BookJob job;
    job.nMaxDepth = 0;
    job.szOutDir = ".";
    for (int i = 1; i < argc; i++) {
        const char* szOption = argv[i];
        // Each option takes the next argument as its value, so a lone last option and a joined
        // form such as "-d20" are both refused.
        if (i + 1 >= argc || std::strlen(szOption) != 2 || szOption[0] != '-') {
            PrintUsage();
            return 2;
        }
        const char* szValue = argv[++i];
        switch (szOption[1]) {
        // A repeated -o or -d replaces the earlier value, while -m and -t add to their lists. The
        // job keeps pointers into argv, which lasts as long as main.
        case 'o': job.szOutDir = szValue; break;
        case 'm': job.mainFiles.push_back(szValue); break;
        case 't': job.tourFiles.push_back(szValue); break;
        case 'd': {
            char* end = nullptr;
            long depth = std::strtol(szValue, &end, 10);
            // The first test catches an empty value, where end also points at a zero byte; the
            // second catches "12x". Zero is refused, since leaving out -d already keeps whole
            // lines.
            if (*szValue == 0 || *end != 0 || depth < 1 || depth > MAX_BOOK_LINE) {
                PrintUsage();
                return 2;
            }
            job.nMaxDepth = (int)depth;
            break;
        }
        default: PrintUsage(); return 2;
        }
    }

    // Must come before MakeBookFiles, whose move checks use these tables.
    InitAttackTables();
    BookSummary summary;
    char szError[BOOK_ERROR_SIZE];
    if (MakeBookFiles(job, summary, szError) != 0) {
        std::fprintf(stderr, "makebook: %s\n", szError);
        return 1;
    }
    if (!job.mainFiles.empty())
        std::printf("mainbook.bin: %d lines, %d records\n", summary.nMainLines, summary.nMainRecords);
    if (!job.tourFiles.empty())
        std::printf("tourbook.bin: %d lines, %d records\n", summary.nTourLines, summary.nTourRecords);
    return 0;
}
