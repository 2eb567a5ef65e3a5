// genfens, the openings testing frameworks ask for: through the program's
// arguments as they send it, and under UCI; the openings read back with the
// engine's own FEN reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"
#include "test_positions.h"

namespace {

using namespace front_end;

const std::string PREFIX = "info string genfens ";

// The program run to its end in a folder of its own with the shipped
// settings, and, when given, a book file of that name and text there.
ProgramRun RunGenfens(const std::string& arguments, const std::string& input = "", const std::string& bookName = "",
                      const std::string& bookText = "") {
    WorkDir dir(nullptr);
    fs::copy_file(VARDENO_SOURCE_DIR "/data/Vardeno.ini", dir.path / "Vardeno.ini");
    if (!bookName.empty()) std::ofstream(dir.path / bookName, std::ios::binary) << bookText;
    return RunProgram(dir.path, arguments, input);
}

// The FENs of the genfens lines, in order, and the other lines apart.
struct Openings {
    std::vector<std::string> fens;
    std::vector<std::string> others;
};

Openings ReadOpenings(const std::string& out) {
    Openings openings;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(PREFIX, 0) == 0)
            openings.fens.push_back(line.substr(PREFIX.size()));
        else
            openings.others.push_back(line);
    }
    return openings;
}

// The position of a FEN without its counters: what tells two openings apart.
std::string PositionPart(const std::string& fen) {
    std::istringstream in(fen);
    std::string part, field;
    for (int i = 0; i < 4 && in >> field; i++) part += (i ? " " : "") + field;
    return part;
}

// Each opening a full FEN that the engine's reader takes, with a legal move
// for the side to move, the side that moved not left in check, and no two
// alike.
void ExpectSoundOpenings(const std::vector<std::string>& fens, size_t count) {
    EXPECT_EQ(fens.size(), count);
    static const std::regex full("^[1-8pnbrqkPNBRQK/]+ [wb] (-|[KQkq]+) (-|[a-h][36]) [0-9]+ [0-9]+$");
    std::set<std::string> positions;
    for (const std::string& fen : fens) {
        SCOPED_TRACE(fen);
        EXPECT_TRUE(std::regex_match(fen, full));
        Position pos;
        ASSERT_EQ(LoadTestPosition(fen.c_str(), pos), 0);
        EXPECT_GT(CountMoves(pos), 0);
        Position mover = pos;
        mover.nSideToMove ^= 1;
        CompletePosition(mover);
        EXPECT_FALSE(mover.bInCheck) << "the side that moved is in check";
        EXPECT_TRUE(positions.insert(PositionPart(fen)).second) << "a repetition";
    }
}

const std::string QUIT = " quit";

TEST(Genfens, OpeningsFromTheArgumentsAsFrameworksSendThem) {
    const ProgramRun first = RunGenfens("'genfens 30 seed 42 book None'" + QUIT);
    EXPECT_EQ(first.nStatus, 0);
    EXPECT_EQ(first.err, "");
    const Openings openings = ReadOpenings(first.out);
    ExpectSoundOpenings(openings.fens, 30);
    // From the initial position, 8 or 9 plies: move 5, White or Black to move.
    for (const std::string& fen : openings.fens) {
        SCOPED_TRACE(fen);
        EXPECT_EQ(fen.substr(fen.rfind(' ')), " 5");
    }
    // Nothing but the banner besides them: no error, no protocol chosen.
    for (const std::string& line : openings.others)
        EXPECT_TRUE(line.empty() || line[0] == '#' || line == "feature done=0") << line;

    // The same seed the same openings, another seed others.
    EXPECT_EQ(ReadOpenings(RunGenfens("'genfens 30 seed 42 book None'" + QUIT).out).fens, openings.fens);
    const std::vector<std::string> other = ReadOpenings(RunGenfens("'genfens 30 seed 43 book None'" + QUIT).out).fens;
    ExpectSoundOpenings(other, 30);
    EXPECT_NE(other, openings.fens);
    // Fewer of the same seed are the first of them.
    const std::vector<std::string> fewer = ReadOpenings(RunGenfens("'genfens 7 seed 42 book None'" + QUIT).out).fens;
    EXPECT_EQ(fewer, std::vector<std::string>(openings.fens.begin(), openings.fens.begin() + 7));
}

// Under UCI the same words give the same openings, whatever the settings of
// the searches (threads, table, lines, level): frameworks set Threads 1 and
// Hash 16 or so, which are taken in silence. genfens before uci chooses no
// protocol, so uci still answers after it; a genfens during a search ends the
// search first, which gives its bestmove.
TEST(Genfens, SameOpeningsUnderUciWhateverTheSettings) {
    const std::vector<std::string> expected =
        ReadOpenings(RunGenfens("'genfens 12 seed 2024 book None'" + QUIT).out).fens;
    ASSERT_EQ(expected.size(), 12u);
    const char* const settings[] = {
        "setoption name Threads value 1\nsetoption name Hash value 16\n",
        "setoption name Threads value 3\nsetoption name Hash value 1\nsetoption name MultiPV value 4\n",
        "setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 800\n",
        "position startpos moves e2e4\ngo depth 6\n",
    };
    for (const char* szSettings : settings) {
        SCOPED_TRACE(szSettings);
        const ProgramRun run = RunGenfens(
            "", std::string("uci\n") + szSettings + "isready\ngenfens 12 seed 2024 book None\nisready\nquit\n");
        EXPECT_EQ(run.nStatus, 0);
        const Openings openings = ReadOpenings(run.out);
        EXPECT_EQ(openings.fens, expected);
        for (const std::string& line : openings.others)
            EXPECT_EQ(line.rfind("info string", 0), std::string::npos) << line;
        EXPECT_EQ(Occurrences(run.out, "\nreadyok\n"), 2u) << run.out;
        // a search before it has given its move first
        if (std::string(szSettings).find("go ") != std::string::npos) {
            EXPECT_EQ(Occurrences(run.out, "\nbestmove "), 1u) << run.out;
            EXPECT_LT(run.out.find("\nbestmove "), run.out.find(PREFIX)) << run.out;
        }
    }

    const ProgramRun before = RunGenfens("'genfens 12 seed 2024 book None' uci quit");
    EXPECT_EQ(ReadOpenings(before.out).fens, expected);
    EXPECT_NE(before.out.find("\nuciok\n"), std::string::npos) << before.out;

    const ProgramRun during =
        RunGenfens("", "uci\nposition startpos\ngo infinite\ngenfens 12 seed 2024 book None\nquit\n");
    EXPECT_EQ(ReadOpenings(during.out).fens, expected);
    const size_t bestmove = during.out.find("\nbestmove ");
    ASSERT_NE(bestmove, std::string::npos) << during.out;
    EXPECT_LT(bestmove, during.out.find(PREFIX)) << during.out;
}

// The start positions of a book file, one a line (FEN or EPD), to which a
// few random plies are added.
const std::vector<std::string> BOOK = {
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5 bm Nc3; id \"open sicilian\";",
};

// Every position 2 or 3 plies from the start, without counters.
std::set<std::string> PositionsAfterPlies(const std::string& start) {
    std::set<std::string> found;
    Position pos;
    if (LoadTestPosition(start.c_str(), pos) != 0) return found;
    std::vector<Position> level = {pos};
    for (int ply = 1; ply <= 3; ply++) {
        std::vector<Position> next;
        for (const Position& p : level) {
            Move list[MAX_MOVES];
            uint16_t count;
            GenerateMoves(p, list, count, 0);
            for (int i = 0; i < count; i++) {
                Position child = p;
                MakeMove(list[i], child);
                if (ply >= 2) {
                    char szFen[128];
                    found.insert(PositionPart(WriteFen(child, szFen)));
                }
                next.push_back(child);
            }
        }
        level = std::move(next);
    }
    return found;
}

TEST(Genfens, OpeningsFromABookFile) {
    std::string text = "# openings\n\n" + BOOK[0] + "\nnot a position\n" + BOOK[1] + "\r\n" + BOOK[2] + "\n";
    const std::string command = "'genfens 20 seed 9 book openings.epd'" + QUIT;
    const ProgramRun run = RunGenfens(command, "", "openings.epd", text);
    EXPECT_EQ(run.nStatus, 0);
    const std::vector<std::string> fens = ReadOpenings(run.out).fens;
    ExpectSoundOpenings(fens, 20);
    std::set<std::string> reachable;
    for (const std::string& start : BOOK) {
        const std::set<std::string> positions = PositionsAfterPlies(start);
        reachable.insert(positions.begin(), positions.end());
    }
    std::set<std::string> moveNumbers;
    for (const std::string& fen : fens) {
        SCOPED_TRACE(fen);
        EXPECT_TRUE(reachable.count(PositionPart(fen))) << "no book position 2 or 3 plies before it";
        moveNumbers.insert(fen.substr(fen.rfind(' ') + 1));
    }
    // The move numbers go on from the book's: the starts at moves 1, 3 and 5.
    for (const std::string& number : moveNumbers)
        EXPECT_TRUE(number == "2" || number == "3" || number == "4" || number == "5" || number == "6" || number == "7")
            << number;
    EXPECT_GT(moveNumbers.size(), 1u);
    EXPECT_EQ(ReadOpenings(RunGenfens(command, "", "openings.epd", text).out).fens, fens);
    EXPECT_NE(
        ReadOpenings(RunGenfens("'genfens 20 seed 10 book openings.epd'" + QUIT, "", "openings.epd", text).out).fens,
        fens);
    // None, in any case, is no book at all.
    EXPECT_EQ(ReadOpenings(RunGenfens("'genfens 20 seed 9 book none'" + QUIT, "", "openings.epd", text).out).fens,
              ReadOpenings(RunGenfens("'genfens 20 seed 9 book None'" + QUIT).out).fens);
}

// What is no genfens the program can answer gives one info line, which no
// reader of openings takes for one, and no openings.
TEST(Genfens, WrongWordsAndMissingBooks) {
    struct WrongCase {
        const char* szCommand;
        const char* szAnswer;
    };
    const WrongCase cases[] = {
        {"genfens", "info string usage: genfens N seed S book <file|None>: a count of 0 to 1000000 openings first"},
        {"genfens ten seed 1 book None",
         "info string usage: genfens N seed S book <file|None>: a count of 0 to 1000000 openings first"},
        {"genfens -1 seed 1 book None",
         "info string usage: genfens N seed S book <file|None>: a count of 0 to 1000000 openings first"},
        {"genfens 5 seed x book None",
         "info string usage: genfens N seed S book <file|None>: \"seed x\" is none of its words"},
        {"genfens 5 seed 1 frob 2",
         "info string usage: genfens N seed S book <file|None>: \"frob 2\" is none of its words"},
        {"genfens 5 seed", "info string usage: genfens N seed S book <file|None>: \"seed\" is none of its words"},
        {"genfens 5 seed 1 book missing.epd", "info string no book file missing.epd for genfens"},
        {"genfens 5 seed 1 book empty.epd", "info string no position in empty.epd for genfens"},
    };
    for (const WrongCase& c : cases) {
        SCOPED_TRACE(c.szCommand);
        const ProgramRun run = RunGenfens("", std::string("uci\n") + c.szCommand + "\nquit\n", "empty.epd", "# none\n");
        EXPECT_EQ(run.nStatus, 0);
        const Openings openings = ReadOpenings(run.out);
        EXPECT_TRUE(openings.fens.empty());
        EXPECT_EQ(Occurrences(run.out, "info string"), 1u) << run.out;
        EXPECT_NE(run.out.find(std::string("\n") + c.szAnswer + "\n"), std::string::npos) << run.out;
    }
    // None asked for: none made, nothing said.
    const ProgramRun none = RunGenfens("'genfens 0 seed 1 book None'" + QUIT);
    EXPECT_EQ(none.out.find("info string"), std::string::npos) << none.out;
    // Other first arguments are still no commands.
    EXPECT_EQ(RunGenfens("'genfensx 3' quit").nStatus, 2);
}

}  // namespace
