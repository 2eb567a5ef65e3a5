#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/platform.h"
#include "tests/engine_process.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Opening files to read: regular files only, and never a wait

const char* const TEXT = "hashsize=16\n";

void WriteText(const fs::path& path) { std::ofstream(path, std::ios::binary) << TEXT; }

#ifndef _WIN32
void MakePipe(const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path; }
#endif

struct OpenCase {
    const char* szName;
    void (*make)(const fs::path& path);  // puts it at path, in a folder of its own
    int nFound;
};

const OpenCase openCases[] = {
    {"a regular file", WriteText, FILE_OPENED},
    {"nothing", [](const fs::path&) {}, FILE_MISSING},
    {"a folder", [](const fs::path& p) { fs::create_directory(p); }, FILE_NOT_REGULAR},
#ifndef _WIN32
    {"a link to a regular file",
     [](const fs::path& p) {
         WriteText(p.parent_path() / "target");
         fs::create_symlink("target", p);
     },
     FILE_OPENED},
    {"a named pipe", MakePipe, FILE_NOT_REGULAR},
    {"a link to a named pipe",
     [](const fs::path& p) {
         MakePipe(p.parent_path() / "pipe");
         fs::create_symlink("pipe", p);
     },
     FILE_NOT_REGULAR},
    {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, FILE_NOT_REGULAR},
    {"a link to a folder",
     [](const fs::path& p) {
         fs::create_directory(p.parent_path() / "folder");
         fs::create_symlink("folder", p);
     },
     FILE_NOT_REGULAR},
    {"a link to nothing", [](const fs::path& p) { fs::create_symlink("nowhere", p); }, FILE_MISSING},
    {"a link to itself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); }, FILE_UNREACHABLE},
#endif
};

TEST(OpenRegularFile, OnlyRegularFilesOrLinksToThem) {
    for (const OpenCase& c : openCases) {
        SCOPED_TRACE(c.szName);
        front_end::WorkDir dir(nullptr);
        const fs::path path = dir.path / "table";
        c.make(path);
#ifndef _WIN32
        // A named pipe is held open at its other end as well: an opener that
        // waited on it would return, and open it.
        struct stat status;
        const int holder = stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode)
                               ? open(path.c_str(), O_RDWR | O_NONBLOCK)
                               : -1;
#endif
        for (const char* szMode : {"r", "rb"}) {
            int nFound = -1;
            FILE* file = OpenRegularFile(path.string().c_str(), szMode, &nFound);
            EXPECT_EQ(nFound, c.nFound) << szMode;
            EXPECT_EQ(file != nullptr, c.nFound == FILE_OPENED) << szMode;
            if (!file) continue;
            char szText[32] = "";
            EXPECT_NE(fgets(szText, sizeof szText, file), nullptr);
            EXPECT_STREQ(szText, TEXT);
            fclose(file);
        }
        FILE* file = OpenRegularFile(path.string().c_str(), "rb", nullptr);
        EXPECT_EQ(file != nullptr, c.nFound == FILE_OPENED);
        // an open file would keep Windows from removing the folder
        if (file) fclose(file);
#ifndef _WIN32
        // the library's form: a descriptor that reads as usual
        int nFound = -1;
        const int fd = (int)OpenRegularFileHandle(path.c_str(), &nFound);
        EXPECT_EQ(nFound, c.nFound);
        EXPECT_EQ(fd >= 0, c.nFound == FILE_OPENED);
        if (fd >= 0) {
            EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
            char szText[32] = "";
            EXPECT_EQ(read(fd, szText, sizeof szText - 1), (ssize_t)strlen(TEXT));
            EXPECT_STREQ(szText, TEXT);
            close(fd);
        }
        if (holder >= 0) close(holder);
#endif
    }
}

#if FRONT_END_RUNS_PROGRAMS
// ---------------------------------------------------------------------------
// The engine's files, each a named pipe in turn: every reader of them goes
// on at once, and the engine answers its front end.

// The text with TABLES for the tables' folder, or in a pattern for a pattern of its name.
std::string WithTables(std::string text, const fs::path& tables, bool bPattern = false) {
    std::string folder;
    for (char c : tables.string()) {
        if (bPattern && std::strchr("\\^$.|?*+()[]{}", c)) folder += '\\';
        folder += c;
    }
    for (size_t at; (at = text.find("TABLES")) != std::string::npos;) text.replace(at, 6, folder);
    return text;
}

struct PipeCase {
    std::string name;
    const char* szIni;         // Vardeno.ini, with TABLES; null: none
    const char* szPipe;        // the pipe: in the working directory, or under TABLES/
    const char* szInput;       // with TABLES; ends in a ping or isready
    std::vector<std::string> lines;  // patterns of lines the engine writes in this order, with TABLES
};

const char* const REFUSED_SYZYGY =
    "Syzygy file TABLES/KQvK\\.rtbw refused \\(not a regular file\\), playing without its table";
const char* const REFUSED_GAVIOTA =
    "# tablebase file TABLES/kpk\\.gtb\\.cp4 refused \\(not a regular file\\), playing without tablebases";
const char* const XBOARD_BOOK = "xboard\nprotover 2\nnew\nsd 2\ngo\nping 1\n";

std::vector<PipeCase> PipeCases() {
    std::vector<PipeCase> cases = {
        {"Vardeno.ini", nullptr, "Vardeno.ini", "xboard\nping 1\n",
         {"# Vardeno\\.ini initialization file not found!", "pong 1"}},
        {"a Syzygy table, UCI", nullptr, "TABLES/KQvK.rtbw", "uci\nsetoption name SyzygyPath value TABLES\nisready\n",
         {std::string("info string ") + REFUSED_SYZYGY, "info string found no Syzygy tables in TABLES", "readyok"}},
        {"a Syzygy table, xboard", nullptr, "TABLES/KQvK.rtbw",
         "xboard\nprotover 2\negtpath syzygy TABLES\nping 1\n",
         {std::string("# ") + REFUSED_SYZYGY, "# found no Syzygy tables in TABLES", "pong 1"}},
        {"a Syzygy table, Vardeno.ini", "syzygypath=TABLES\n", "TABLES/KQvK.rtbw", "xboard\nping 1\n",
         {std::string("# ") + REFUSED_SYZYGY, "# found no Syzygy tables in TABLES", "pong 1"}},
        {"a Gaviota table, xboard", nullptr, "TABLES/kpk.gtb.cp4",
         "xboard\nprotover 2\negtpath gaviota TABLES\nping 1\n", {REFUSED_GAVIOTA, "pong 1"}},
        {"a Gaviota table, Vardeno.ini", "egtbfolder=TABLES\n", "TABLES/kpk.gtb.cp4", "xboard\nping 1\n",
         {REFUSED_GAVIOTA, "pong 1"}},
    };
    // Each book file: the book answers from the files left, or not at all, and the engine plays.
    for (const char* szBook : front_end::BOOK_FILES)
        cases.push_back({szBook, nullptr, szBook, XBOARD_BOOK, {"move [a-h][1-8][a-h][1-8]", "pong 1"}});
    return cases;
}

// Reads lines until one like each pattern has come, in order; a failure names the first missed.
void ExpectLines(front_end::EngineRun& run, const std::vector<std::string>& patterns, const fs::path& tables) {
    size_t next = 0;
    std::string line;
    while (next < patterns.size() && front_end::NextLine(run, line))
        if (std::regex_match(line, std::regex(WithTables(patterns[next], tables, true)))) next++;
    if (next < patterns.size()) ADD_FAILURE() << "no line like " << WithTables(patterns[next], tables, true);
}

TEST(SpecialFiles, NamedPipesAreNoFilesToWaitOn) {
    if (front_end::IsWindowsProgram(front_end::EngineProgram()))
        GTEST_SKIP() << "a named pipe in a folder is no Windows file";
    for (const PipeCase& c : PipeCases()) {
        SCOPED_TRACE(c.name);
        front_end::WorkDir tables(nullptr);
        front_end::WorkDir dir(c.szIni ? WithTables(c.szIni, tables.path).c_str() : nullptr);
        for (const char* szBook : front_end::BOOK_FILES)
            fs::copy_file(front_end::RunDir() / szBook, dir.path / szBook);
        const std::string pipe = WithTables(c.szPipe, tables.path);
        const fs::path path = pipe.rfind(tables.path.string(), 0) == 0 ? fs::path(pipe) : dir.path / pipe;
        fs::remove(path);
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;

        // Every wait is bounded: an engine held in an open fails the case.
        front_end::EngineRun run;
        front_end::StartEngine(run, dir.path);
        front_end::Send(run, WithTables(c.szInput, tables.path));
        ExpectLines(run, c.lines, tables.path);
        front_end::Send(run, "quit\n");
        EXPECT_EQ(front_end::WaitForExit(run), 0);
    }
}
#endif  // FRONT_END_RUNS_PROGRAMS

}  // namespace
