/*
 * Checks the HTML pages of analysed games by writing them and searching their text. MakePly and
 * MakeGame fill in the records by hand, so no search is needed; the page writers put them into a
 * ReportFolder on disk, and the tests read the files back, through ReadGamePageRow for the index
 * row held in a game page's comment and through ReadText for the raw bytes. The graph, the board
 * diagram and the escaping are also called directly, with their output in a string. Expected
 * strings are tied to the exact markup, so a change of attribute order or spacing shows up here.
 * What a test needs it makes itself, so the order of the tests does not matter.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analyse/report.h"
#include "analyse/svg.h"
#include "board/board.h"
#include "board/fen.h"
#include "tests/engine_process.h"

namespace {

namespace fs = std::filesystem;

// Owns a temporary folder for the length of a test. The destructor removes it with its contents,
// also when a failed ASSERT returns from the test early. A copy would own the same path and remove
// it a second time, so pass it by pointer or reference.
struct ReportFolder {
    fs::path path = front_end::MakeTempDir("vardeno-report");
    ~ReportFolder() { fs::remove_all(path); }
    std::string Name() const { return path.string(); }
};

// Binary mode keeps line ends as they are on disk, which the byte comparisons rely on. A file that
// cannot be opened gives an empty string and no error.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts occurrences that do not overlap: after a hit the search goes on behind it, so "aa" is
// found twice in "aaaa". szPart must not be empty, as the step would then be 0 and the loop would
// never end.
size_t CountOf(const std::string& szText, const std::string& szPart) {
    size_t n = 0;
    for (size_t at = szText.find(szPart); at != std::string::npos; at = szText.find(szPart, at + szPart.size())) n++;
    return n;
}

// The position before the move and its squares are the same for each ply made here: the start
// position and e2-e4 (52 to 36, counted from a8 = 0 row by row), whatever szSan says. A test that
// looks at a diagram therefore sees the start position.
PlyReport MakePly(int nMoveNumber, int nSide, const char* szSan, int bAnalysed, int bMate, int nScore,
                  double dWhiteChance, int nJudgement) {
    PlyReport ply{};
    ply.nMoveNumber = nMoveNumber;
    ply.nSide = nSide;
    ply.szSan = szSan;
    ply.szFenBefore = START_FEN;
    ply.nFrom = 52;
    ply.nTo = 36;
    ply.bAnalysed = bAnalysed;
    ply.bMateAfter = bMate;
    ply.nScoreAfter = nScore;
    ply.dWhiteChance = dWhiteChance;
    ply.nJudgement = nJudgement;
    return ply;
}

// A four-ply game in which Black's second move is a blunder that lets White mate in 1. Tests reach
// into it by index: tags[0] is Event, tags[2] is White and plies[3] is the blunder, so keep that
// order.
GameReport MakeGame(uint64_t nGame, const std::string& szWhite, const std::string& szBlack) {
    GameReport game{};
    game.nGame = nGame;
    game.tags = {{"Event", "Autumn open"}, {"Date", "2023.10.01"}, {"White", szWhite}, {"Black", szBlack},
                 {"Result", "1-0"}};
    game.szResult = "1-0";
    game.plies = {MakePly(1, WHITE, "e4", 1, 0, 30, 0.53, JUDGED_GOOD),
                  MakePly(1, BLACK, "f6", 1, 0, 110, 0.60, JUDGED_INACCURACY),
                  MakePly(2, WHITE, "d4", 1, 0, 120, 0.61, JUDGED_GOOD),
                  MakePly(2, BLACK, "g5", 1, 1, 1, 1.0, JUDGED_BLUNDER)};
    // Only the blunder gets a better move: e7-e5, 12 to 28.
    game.plies[3].szBestSan = "e5";
    game.plies[3].nBestFrom = 12;
    game.plies[3].nBestTo = 28;
    game.plies[3].szBestLine = "2... e5 3. dxe5";
    // White's chance goes from 0.61 before the move to 1.0 after it, so Black loses 0.39.
    game.plies[3].dLoss = 0.39;
    // Moves, average loss, inaccuracies, mistakes, blunders. The counts agree with the judgements
    // of the plies, but the averages are set by hand and not worked out from dLoss. Black's third
    // has no exact binary form, which makes it a test of how the row writes its numbers.
    game.sides[WHITE] = {2, 5.0, 0, 0, 0};
    game.sides[BLACK] = {2, 1.0 / 3.0, 1, 0, 1};
    return game;
}

// Compares field by field with EXPECT, so that one run shows each field that differs.
void ExpectSameRow(const IndexRow& read, const IndexRow& written) {
    EXPECT_EQ(read.nGame, written.nGame);
    EXPECT_EQ(read.szWhite, written.szWhite);
    EXPECT_EQ(read.szBlack, written.szBlack);
    EXPECT_EQ(read.szEvent, written.szEvent);
    EXPECT_EQ(read.szDate, written.szDate);
    EXPECT_EQ(read.szResult, written.szResult);
    EXPECT_EQ(read.nPlies, written.nPlies);
    for (int side = WHITE; side <= BLACK; side++) {
        SCOPED_TRACE(side);
        EXPECT_EQ(read.sides[side].nMoves, written.sides[side].nMoves);
        // Exact equality, with no tolerance: the row's text has to carry enough digits to give the
        // double back, and 17 significant ones are enough for any IEEE double.
        EXPECT_EQ(read.sides[side].dAverageLoss, written.sides[side].dAverageLoss);  // the same double
        EXPECT_EQ(read.sides[side].nInaccuracies, written.sides[side].nInaccuracies);
        EXPECT_EQ(read.sides[side].nMistakes, written.sides[side].nMistakes);
        EXPECT_EQ(read.sides[side].nBlunders, written.sides[side].nBlunders);
    }
}

// Where the row's line begins: after the doctype and the html element's tag.
size_t RowLineStart(const std::string& szPage) {
    // The offset is the length of this fixed text. EXPECT is used because ASSERT returns without a
    // value and cannot stand in a function that returns one.
    const std::string szStart = "<!DOCTYPE html>\n<html lang=\"en\">\n";
    EXPECT_EQ(szPage.compare(0, szStart.size(), szStart), 0);
    return szStart.size();
}

// The text of each <svg ...>...</svg> of a page.
std::vector<std::string> SvgsOf(const std::string& szPage) {
    std::vector<std::string> svgs;
    // The 6 is the length of "</svg>", so the closing tag is part of the text. The elements come
    // in page order, which lets the tests take the graph as the first and the diagrams after it.
    for (size_t at = szPage.find("<svg"); at != std::string::npos; at = szPage.find("<svg", at + 1))
        svgs.push_back(szPage.substr(at, szPage.find("</svg>", at) + 6 - at));
    return svgs;
}

TEST(ReportPages, GamePageNames) {
    struct Case {
        uint64_t nGame;
        const char* szName;
    };
    // The number is padded to six digits and never cut: 999999 just fills them, 1000000 makes the
    // name a digit longer, and the largest 64-bit number must not pass through a signed or
    // narrower type.
    const Case cases[] = {{1, "game-000001.html"},
                          {42, "game-000042.html"},
                          {999999, "game-999999.html"},
                          {1000000, "game-1000000.html"},
                          {18446744073709551615ull, "game-18446744073709551615.html"}};
    for (const Case& c : cases) EXPECT_EQ(GamePageName(c.nGame), c.szName);
}

// The row draws on three parts of the record: names, event and date from the tags, the number of
// plies from the list of plies, and the figures of each side from its summary.
TEST(ReportPages, IndexRowOfAGame) {
    GameReport game = MakeGame(42, "Adams, Ann", "Baker, Bo");
    const IndexRow row = MakeIndexRow(game);
    EXPECT_EQ(row.nGame, 42u);
    EXPECT_EQ(row.szWhite, "Adams, Ann");
    EXPECT_EQ(row.szBlack, "Baker, Bo");
    EXPECT_EQ(row.szEvent, "Autumn open");
    EXPECT_EQ(row.szDate, "2023.10.01");
    EXPECT_EQ(row.szResult, "1-0");
    EXPECT_EQ(row.nPlies, 4);
    EXPECT_EQ(row.sides[BLACK].nBlunders, 1);
    // tags the game lacks are empty; the movetext's result comes before the tag's
    game.tags = {{"Result", "1/2-1/2"}};
    game.szResult = "*";
    const IndexRow bare = MakeIndexRow(game);
    EXPECT_EQ(bare.szWhite, "");
    EXPECT_EQ(bare.szEvent, "");
    EXPECT_EQ(bare.szResult, "*");
}

// Names that could end the row's comment, split its line, or fool a reader
// of quotes: each must come back byte for byte, and the comment must stay
// one comment.
TEST(ReportPages, RowRoundTripWithAwkwardText) {
    struct Case {
        const char* szWhite;
        const char* szEvent;
        double dAverage;
    };
    // The row escapes with a percent sign, so "%41" must come back as these three characters and
    // not as "A". The bytes cover UTF-8 sequences of two, three and four bytes and a lone 0xe9
    // that is not UTF-8. The averages need all their digits (1.0 / 3.0, and 0.1 + 0.2, which is
    // not 0.3) or a large exponent (1e-300, 1e300).
    const Case cases[] = {
        {"Plain, Name", "Open", 12.5},
        {"O'Neil \"Kid\"", "a \"quoted\" event", 1.0 / 3.0},
        {"double -- dash", "ends in a dash -", 0.1 + 0.2},
        {"--> early end", "<!-- another -->", 1e-300},
        {"<script>alert(1)</script>", "R&D <Open>", 123456.789},
        {"M\xc3\xbcller, \xc5\x81ukasz \xe2\x80\x93 \xe5\xb0\x86\xe6\xa3\x8b", "\xf0\x9f\x98\x80 emoji", 0.0},
        {"Latin-1 Ren\xe9", "line\nbreak\tand\rreturn", 99.99},
        {"100% sure %41", "key=value game=7 plies=3", 7.0},
        {"", "", 1e300},
    };
    ReportFolder folder;
    uint64_t nGame = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szWhite);
        // MakeGame's third argument is Black's name, so the event's text is tried as a name too.
        GameReport game = MakeGame(nGame, c.szWhite, c.szEvent);
        // Added behind the Event that MakeGame puts first. If the last tag won, the row would hold
        // this text in place of the case's.
        game.tags.push_back({"Event", "the first Event tag counts"});
        game.tags[0].szValue = c.szEvent;
        game.sides[WHITE].dAverageLoss = c.dAverage;
        const IndexRow written = MakeIndexRow(game);
        // ASSERT, since without the page there is nothing to read back.
        ASSERT_EQ(WriteGamePage(game, folder.Name()), 0);
        // A fresh row for each case, so that a field the reader leaves alone cannot pass with the
        // value of the case before.
        IndexRow read{};
        ASSERT_EQ(ReadGamePageRow(folder.Name(), nGame, read), 0);
        ExpectSameRow(read, written);

        // the comment is the third line, and the first "-->" of the page ends it
        const std::string szPage = ReadText(folder.path / GamePageName(nGame));
        const size_t lineStart = RowLineStart(szPage), lineEnd = szPage.find('\n', lineStart);
        const std::string szLine = szPage.substr(lineStart, lineEnd - lineStart);
        EXPECT_EQ(szLine.rfind("<!-- vardeno-analyse row:", 0), 0u) << szLine;
        // The first closing mark must be the last three characters of this line; a name that got
        // through unescaped would bring one earlier.
        EXPECT_EQ(szPage.find("-->"), lineEnd - 3);
        // Cuts off the opening mark of 4 characters and the closing one of 3, hence the 7.
        const std::string szInside = szLine.substr(4, szLine.size() - 7);
        // Two dashes in a row are not allowed inside an XML comment, and a dash at the end would
        // join the closing mark to make "--->".
        EXPECT_EQ(szInside.find("--"), std::string::npos) << szInside;
        EXPECT_NE(szInside.back(), '-');
        nGame++;
    }
}

TEST(ReportPages, RowNotReadFromAWrongOrBrokenPage) {
    ReportFolder folder;
    const GameReport game = MakeGame(7, "White", "Black");
    ASSERT_EQ(WriteGamePage(game, folder.Name()), 0);
    IndexRow row{};
    EXPECT_EQ(ReadGamePageRow(folder.Name(), 8, row), -1) << "no page of game 8";

    // game 7's page under game 8's name: the row says which game it is
    fs::copy_file(folder.path / GamePageName(7), folder.path / GamePageName(8));
    EXPECT_EQ(ReadGamePageRow(folder.Name(), 8, row), -1);

    // The good text is kept in memory: the broken pages are made from it, and it is written back
    // at the end to show that the failures came from the text and not from the folder.
    const std::string szPage = ReadText(folder.path / GamePageName(7));
    const size_t lineStart = RowLineStart(szPage), lineEnd = szPage.find('\n', lineStart);
    struct Case {
        const char* szWhat;
        std::string szText;
    };
    // Each edit depends on how the row is written, for instance plies=4 from MakeGame's four
    // plies. When a pattern matches nothing, regex_replace returns the page unchanged, the read
    // succeeds and the case fails, so a change of the format cannot turn a case into an empty one.
    // The first case ends halfway through the comment, before its closing mark; in "%G1" the G is
    // no hex digit.
    const Case cases[] = {
        {"cut short", szPage.substr(0, (lineStart + lineEnd) / 2)},
        {"no row", "<!DOCTYPE html>\n<html></html>\n"},
        {"empty", ""},
        {"a number not one", std::regex_replace(szPage, std::regex("plies=4"), "plies=4x")},
        {"a field missing", std::regex_replace(szPage, std::regex(" black_blunders=[0-9]+"), "")},
        {"a field twice", std::regex_replace(szPage, std::regex(" plies=4"), " plies=4 plies=4")},
        {"an unknown field", std::regex_replace(szPage, std::regex(" plies=4"), " plies=4 colour=1")},
        {"a bad escape", std::regex_replace(szPage, std::regex("white=\"White\""), "white=\"Wh%G1te\"")},
        {"an open quote", std::regex_replace(szPage, std::regex("white=\"White\""), "white=\"White")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szWhat);
        // The stream is a temporary, destroyed at the end of the statement, so the text is flushed
        // and the file closed before the next line reads it. Opening it also empties the file of
        // the case before.
        std::ofstream(folder.path / GamePageName(7), std::ios::binary) << c.szText;
        EXPECT_EQ(ReadGamePageRow(folder.Name(), 7, row), -1);
    }
    // the page put back as written reads again
    std::ofstream(folder.path / GamePageName(7), std::ios::binary) << szPage;
    EXPECT_EQ(ReadGamePageRow(folder.Name(), 7, row), 0);
}

TEST(ReportPages, TextEscapedForHtmlAndSvg) {
    struct Case {
        const char* szText;
        const char* szHtml;
    };
    // Text that is not valid UTF-8 is taken byte by byte: from 0xa0 up a byte counts as a Latin-1
    // letter, while 0x80 to 0x9f become U+FFFD (ef bf bd). The surrogate ed a0 80 thus gives
    // U+00ED, U+00A0 and U+FFFD, and the lone c3 at the end gives U+00C3, written c3 83.
    const Case cases[] = {
        {"a & b", "a &amp; b"},
        {"<script>", "&lt;script&gt;"},
        {"\"quoted\" 'single'", "&quot;quoted&quot; &#39;single&#39;"},
        {"M\xc3\xbcller \xe2\x80\x93 \xf0\x9f\x98\x80", "M\xc3\xbcller \xe2\x80\x93 \xf0\x9f\x98\x80"},  // UTF-8 kept
        {"Ren\xe9", "Ren\xc3\xa9"},                                   // a Latin-1 letter made UTF-8
        {"bell\x07 nul-free\x1f", "bell\xef\xbf\xbd nul-free\xef\xbf\xbd"},  // controls replaced
        {"tab\there", "tab here"},
        {"\x80\x9f", "\xef\xbf\xbd\xef\xbf\xbd"},                     // neither UTF-8 nor Latin-1 text
        {"cut \xc3", "cut \xc3\x83"},                                 // a sequence cut short
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xef\xbf\xbd"},             // a surrogate is not UTF-8
        {"\xc0\xaf", "\xc3\x80\xc2\xaf"},                             // nor an overlong form
    };
    for (const Case& c : cases) {
        // Starts with a character in it to show that the function appends and leaves what is
        // there.
        std::string out = "x";
        AppendEscaped(out, c.szText);
        EXPECT_EQ(out, std::string("x") + c.szHtml) << c.szText;
    }
}

TEST(ReportPages, NamesEscapedOnEveryPage) {
    ReportFolder folder;
    GameReport game = MakeGame(3, "<script>alert(1)</script>", "Tom & \"Jerry\"");
    game.tags.push_back({"Site", "<img onerror=alert(2)>"});
    // Put on the blunder, a ply whose better line the game page prints.
    game.plies[3].szBestLine = "2... e5 <b>3. dxe5</b>";
    ASSERT_EQ(WriteGamePage(game, folder.Name()), 0);
    ASSERT_EQ(WriteIndexPage({MakeIndexRow(game)}, folder.Name()), 0);
    for (const char* szName : {"game-000003.html", "index.html"}) {
        SCOPED_TRACE(szName);
        const std::string szPage = ReadText(folder.path / szName);
        EXPECT_EQ(szPage.find("<script"), std::string::npos);
        EXPECT_EQ(szPage.find("<img"), std::string::npos);
        EXPECT_EQ(szPage.find("<b>3."), std::string::npos);
        // The searches above would also succeed on a page that left the names out; these two show
        // that the names are there in their escaped form.
        EXPECT_NE(szPage.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
        EXPECT_NE(szPage.find("Tom &amp; &quot;Jerry&quot;"), std::string::npos);
        // nothing from outside the page: no scripts, no links but to the pages
        EXPECT_EQ(CountOf(szPage, "http"), CountOf(szPage, "http://www.w3.org/2000/svg\""));
        EXPECT_EQ(szPage.find("src="), std::string::npos);
        EXPECT_EQ(szPage.find("@import"), std::string::npos);
        EXPECT_EQ(szPage.find("url("), std::string::npos);
    }
}

// The evaluations as the move list prints them, mates among them, and the
// graph's points at its edges for them.
TEST(ReportPages, MatesInTheEvaluations) {
    GameReport game = MakeGame(5, "White", "Black");
    // With bMate set the score counts moves to mate: 3 is White mating, -2 is Black mating, and 0
    // is a mate already on the board, where only the chance (0.0 here) tells that Black gave it.
    // Without it the score is in hundredths of a pawn, so 215 prints as +2.15.
    game.plies = {MakePly(30, WHITE, "Qh5", 1, 0, 215, 0.69, JUDGED_GOOD),
                  MakePly(30, BLACK, "Kg8", 1, 1, 3, 1.0, JUDGED_GOOD),
                  MakePly(31, WHITE, "Qe8", 1, 1, -2, 0.0, JUDGED_BLUNDER),
                  MakePly(31, BLACK, "Qd1+", 1, 0, -5, 0.49, JUDGED_BLUNDER),
                  MakePly(32, WHITE, "Kh2", 1, 0, 0, 0.5, JUDGED_GOOD),
                  MakePly(32, BLACK, "Qd6#", 1, 1, 0, 0.0, JUDGED_GOOD)};
    ReportFolder folder;
    ASSERT_EQ(WriteGamePage(game, folder.Name()), 0);
    const std::string szPage = ReadText(folder.path / GamePageName(5));
    // U+2212, the minus sign, in UTF-8. The page prints this and not the ASCII hyphen, so -5 is
    // this sign followed by 0.05.
    const char* const minus = "\xe2\x88\x92";
    for (const std::string& szEval : {std::string("+2.15"), std::string("#3"), "#" + std::string(minus) + "2",
                                      std::string(minus) + "0.05", std::string("0.00"), std::string("mate")})
        EXPECT_NE(szPage.find("<span class=\"eval\">" + szEval + "</span>"), std::string::npos) << szEval;

    std::string szGraph;
    DrawEvalGraph(game.plies, szGraph);
    std::smatch plot;
    // The plot's top and height are read from the drawing itself, so the test does not depend on
    // the graph's measures.
    ASSERT_TRUE(std::regex_search(szGraph, plot, std::regex("class=\"plot\" x=\"\\d+\" y=\"(\\d+)\" width=\"\\d+\" "
                                                            "height=\"(\\d+)\"")));
    // In SVG y grows downwards: the bottom edge is the larger number.
    const double top = std::stod(plot[1]), bottom = top + std::stod(plot[2]);
    std::smatch line;
    ASSERT_TRUE(std::regex_search(szGraph, line, std::regex("<polyline[^>]* points=\"([^\"]+)\"")));
    std::vector<double> ys;
    std::istringstream points(line[1].str());
    // The points are "x,y" pairs parted by spaces; the part behind the comma is the height.
    for (std::string point; points >> point;) ys.push_back(std::stod(point.substr(point.find(',') + 1)));
    ASSERT_EQ(ys.size(), 6u);
    EXPECT_DOUBLE_EQ(ys[1], top) << "White mates: the top edge";
    EXPECT_DOUBLE_EQ(ys[2], bottom) << "Black mates: the bottom edge";
    EXPECT_DOUBLE_EQ(ys[5], bottom) << "Black has mated";
    // A chance of 0.69 for White lies below the top edge but above the middle, so its y is between
    // the two.
    EXPECT_GT(ys[0], top);
    EXPECT_LT(ys[0], (top + bottom) / 2);
    // one marker for each move judged, in its judgement's colour
    EXPECT_EQ(CountOf(szGraph, "class=\"marker\""), 2u);
    // The judgement's colour must not fill anything else in the graph, or this count would rise
    // above the two markers.
    EXPECT_EQ(CountOf(szGraph, std::string("fill=\"") + JudgementColour(JUDGED_BLUNDER) + "\""), 2u);
}

TEST(ReportPages, GameWithoutAnalysedPlies) {
    GameReport game = MakeGame(9, "White", "Black");
    for (PlyReport& ply : game.plies) {
        // MakePly returns a finished record before the assignment begins, so it may read the SAN
        // of the ply it replaces. The new record also drops the better move and line that MakeGame
        // gave the blunder.
        ply = MakePly(ply.nMoveNumber, ply.nSide, ply.szSan.c_str(), 0, 0, 0, 0, JUDGED_GOOD);
    }
    game.sides[WHITE] = game.sides[BLACK] = SideSummary{};
    // The second game has no plies at all, and a number of its own so that both pages fit in one
    // folder.
    GameReport empty = game;
    empty.nGame = 10;
    empty.plies.clear();
    ReportFolder folder;
    for (const GameReport* g : {&game, &empty}) {
        SCOPED_TRACE(g->nGame);
        ASSERT_EQ(WriteGamePage(*g, folder.Name()), 0);
        const std::string szPage = ReadText(folder.path / GamePageName(g->nGame));
        const std::vector<std::string> svgs = SvgsOf(szPage);
        ASSERT_EQ(svgs.size(), 1u) << "the graph and no diagram";
        EXPECT_NE(svgs[0].find("no move was analysed"), std::string::npos);
        EXPECT_EQ(svgs[0].find("<polyline"), std::string::npos);
        EXPECT_EQ(svgs[0].find("class=\"share\""), std::string::npos);
        EXPECT_EQ(szPage.find("class=\"eval\""), std::string::npos);
        IndexRow row{};
        ASSERT_EQ(ReadGamePageRow(folder.Name(), g->nGame, row), 0);
        // The row must also survive with zero moves and averages, and with zero plies for the
        // empty game.
        ExpectSameRow(row, MakeIndexRow(*g));
    }
    // No mark follows the move: f6 was an inaccuracy in MakeGame but is judged good here.
    EXPECT_NE(ReadText(folder.path / GamePageName(9)).find(">f6</span>"), std::string::npos);
    EXPECT_NE(ReadText(folder.path / GamePageName(10)).find("The game has no moves."), std::string::npos);
}

// A gap in the scores splits the graph: one area and line for each run.
TEST(ReportPages, GraphGapsWhereNoScore) {
    std::vector<PlyReport> plies;
    // The runs are two, three and one plies long. Each has its area, which makes 3; a line needs
    // two points, so there are 2; the single ply is drawn as a lone point.
    const int analysed[] = {1, 1, 0, 1, 1, 1, 0, 0, 1};
    for (int i = 0; i < 9; i++)
        plies.push_back(MakePly(1 + i / 2, i % 2, "a3", analysed[i], 0, 10, 0.51, JUDGED_GOOD));
    std::string szGraph;
    DrawEvalGraph(plies, szGraph);
    EXPECT_EQ(CountOf(szGraph, "class=\"share\""), 3u);
    EXPECT_EQ(CountOf(szGraph, "<polyline"), 2u);
    EXPECT_EQ(CountOf(szGraph, "class=\"lone\""), 1u) << "the last ply, alone between gap and end";
}

// The move numbers along the graph's foot: every move of a short game,
// every fifth of a long one, from wherever the game began.
TEST(ReportPages, GraphMoveTicks) {
    struct Case {
        int nFirstMove, nFirstSide, nPlies;
        const char* szTicks;
    };
    // Ticks stand on multiples of the step and are not counted from the first move. The step grows
    // with the length: 1 for seven moves, 5 for sixty, and 2 for the 40 plies from Black's 23rd,
    // which run to White's 43rd and so give 24 to 42.
    const Case cases[] = {
        {1, WHITE, 14, "1 2 3 4 5 6 7"},
        {1, WHITE, 120, "5 10 15 20 25 30 35 40 45 50 55 60"},
        {23, BLACK, 3, "23 24"},
        {23, BLACK, 40, "24 26 28 30 32 34 36 38 40 42"},
        {41, WHITE, 1, "41"},
        {1, WHITE, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nFirstMove) + " " + std::to_string(c.nPlies));
        std::vector<PlyReport> plies;
        // The number is stepped before the side is turned, and grows by 1 only after a Black move,
        // for which side is 1: from Black's 23rd come 23, 24 and 24.
        for (int i = 0, side = c.nFirstSide, move = c.nFirstMove; i < c.nPlies; i++, move += side, side = 1 - side)
            plies.push_back(MakePly(move, side, "a3", 1, 0, 0, 0.5, JUDGED_GOOD));
        std::string szGraph;
        DrawEvalGraph(plies, szGraph);
        std::string szTicks;
        // Has a name because the iterator keeps a pointer to the regex, which must outlive the
        // loop.
        const std::regex tick("class=\"tick\">(\\d+)</text>");
        for (std::sregex_iterator it(szGraph.begin(), szGraph.end(), tick), end; it != end; ++it) {
            if (!szTicks.empty()) szTicks += ' ';
            szTicks += (*it)[1].str();
        }
        EXPECT_EQ(szTicks, c.szTicks);
    }
}

// Draws with "d1" as the prefix of the drawings' ids, which the tests below look for. Without
// squares given there are no arrows.
std::string DiagramOf(const char* szFen, int nPlayedFrom = NO_ARROW, int nPlayedTo = NO_ARROW,
                      int nBestFrom = NO_ARROW, int nBestTo = NO_ARROW) {
    std::string out;
    EXPECT_EQ(DrawBoardDiagram(szFen, nPlayedFrom, nPlayedTo, nBestFrom, nBestTo, "d1", out), 0) << szFen;
    return out;
}

TEST(ReportPages, DiagramSquaresAndPieces) {
    struct Case {
        const char* szFen;
        size_t nPieces;
        size_t nKinds;  // the drawings in its defs
    };
    // Each kind of piece is drawn once and used as often as it stands on the board: the start
    // position has 32 pieces but 6 kinds for each side, so 12. The pawn and two kings of the last
    // case give 3 and 3.
    const Case cases[] = {
        {START_FEN, 32, 12},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 2, 2},
        {"4k3/8/8/8/8/8/8/4K3", 2, 2},  // the placement alone
        // a Chess960 game's castling letters, and an en-passant square
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 32, 12},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 32, 12},
        {"8/P7/8/8/8/8/k6K/8 w - - 0 1", 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szFen);
        const std::string szSvg = DiagramOf(c.szFen);
        EXPECT_EQ(CountOf(szSvg, "<use class=\"piece\""), c.nPieces);
        EXPECT_EQ(CountOf(szSvg, "<g id=\"d1-"), c.nKinds);
        EXPECT_EQ(CountOf(szSvg, std::string("<rect x=")), 65u) << "64 squares and the border";
        EXPECT_EQ(CountOf(szSvg, std::string("fill=\"") + LIGHT_SQUARE_COLOUR + "\""), 32u);
        EXPECT_EQ(CountOf(szSvg, std::string("fill=\"") + DARK_SQUARE_COLOUR + "\""), 32u);
        EXPECT_EQ(CountOf(szSvg, "class=\"arrow"), 0u);
    }

    // each piece on its square, a8 at the top left and White at the bottom
    const std::string szStart = DiagramOf(START_FEN);
    struct Placed {
        const char* szPiece;
        int sq;
    };
    // Squares count from a8 = 0 along the rows, so the file is sq & 7 and the row from the top sq
    // >> 3: 60 is file 4, row 7, which is e1, and 15 is file 7, row 1, which is h7.
    const Placed placed[] = {{"wk", 60}, {"wq", 59}, {"bk", 4}, {"bq", 3}, {"br", 0}, {"wr", 63}, {"wn", 57},
                             {"bb", 5},  {"wp", 48}, {"bp", 15}};
    for (const Placed& p : placed) {
        // The board begins DIAGRAM_MARGIN from the left and 4 from the top. The white king on 60
        // is thus 4 squares in from that left edge and 7 squares down.
        const std::string szUse = std::string("<use class=\"piece\" href=\"#d1-") + p.szPiece + "\" x=\"" +
                                  std::to_string(DIAGRAM_MARGIN + (p.sq & 7) * DIAGRAM_SQUARE) + "\" y=\"" +
                                  std::to_string(4 + (p.sq >> 3) * DIAGRAM_SQUARE) + "\"/>";
        EXPECT_NE(szStart.find(szUse), std::string::npos) << szUse;
    }
    // light square a8 at the top left, dark h8 beside it
    EXPECT_NE(szStart.find(std::string("<rect x=\"") + std::to_string(DIAGRAM_MARGIN) + "\" y=\"4\" width=\"" +
                           std::to_string(DIAGRAM_SQUARE) + "\" height=\"" + std::to_string(DIAGRAM_SQUARE) +
                           "\" fill=\"" + LIGHT_SQUARE_COLOUR + "\"/>"),
              std::string::npos);
    // the coordinates
    for (const char* szLabel : {">a</text>", ">h</text>", ">1</text>", ">8</text>"})
        EXPECT_EQ(CountOf(szStart, szLabel), 1u) << szLabel;
}

TEST(ReportPages, DiagramArrows) {
    struct Case {
        int nPlayedFrom, nPlayedTo, nBestFrom, nBestTo;
        size_t nPlayed, nBest;
    };
    // An arrow needs two different squares, both in 0 to 63. Either arrow can be left out without
    // the other.
    const Case cases[] = {
        {52, 36, 62, 45, 1, 1},
        {52, 36, NO_ARROW, NO_ARROW, 1, 0},
        {NO_ARROW, NO_ARROW, 57, 42, 0, 1},
        {60, 60, 62, 62, 0, 0},  // a Chess960 king that stays where it is
        {64, 36, -5, 10, 0, 0},  // squares off the board
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nPlayedFrom) + " " + std::to_string(c.nBestFrom));
        const std::string szSvg = DiagramOf(START_FEN, c.nPlayedFrom, c.nPlayedTo, c.nBestFrom, c.nBestTo);
        EXPECT_EQ(CountOf(szSvg, std::string("class=\"arrow played\" fill=\"") + PLAYED_ARROW_COLOUR), c.nPlayed);
        EXPECT_EQ(CountOf(szSvg, std::string("class=\"arrow best\" fill=\"") + BEST_ARROW_COLOUR), c.nBest);
    }
    // e2-e4's arrow points at e4's centre, drawn over the pieces
    const std::string szSvg = DiagramOf(START_FEN, 52, 36);
    // Square 36 is file 4, row 4, so its centre lies four and a half squares from the board's left
    // and top edges. The coordinates are printed with one decimal, hence the ".0".
    const std::string szTip = std::to_string(DIAGRAM_MARGIN + 4 * DIAGRAM_SQUARE + DIAGRAM_SQUARE / 2) + ".0," +
                              std::to_string(4 + 4 * DIAGRAM_SQUARE + DIAGRAM_SQUARE / 2) + ".0";
    EXPECT_NE(szSvg.find(szTip), std::string::npos) << szTip;
    // SVG paints in document order, so the first arrow must come after the last piece to lie on
    // top.
    EXPECT_GT(szSvg.find("class=\"arrow"), szSvg.rfind("<use"));
}

TEST(ReportPages, DiagramOfAnUnreadableFen) {
    // In turn: nothing at all, fields without a placement, nine ranks, and a letter that is no
    // piece.
    for (const char* szFen : {"", " w - - 0 1", "8/8/8/8/8/8/8/8/k w - - 0 1",
                              "xnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"}) {
        // On failure the output must be as it was, with no half-drawn board added to it.
        std::string out = "kept";
        EXPECT_EQ(DrawBoardDiagram(szFen, 52, 36, NO_ARROW, NO_ARROW, "d1", out), -1) << szFen;
        EXPECT_EQ(out, "kept");
    }
}

// A diagram at every mistake and blunder, each with drawings of its own
// names; the page keeps the judgements' marks and the engine's line.
TEST(ReportPages, GamePageHoldsItsParts) {
    // Together with MakeGame's plies there are four judged moves: inaccuracies at plies 2 and 6, a
    // blunder at 4 and a mistake at 5. Each gets a marker in the graph, but an inaccuracy gets no
    // diagram, which leaves two.
    GameReport game = MakeGame(12, "White", "Black");
    game.plies.push_back(MakePly(3, WHITE, "Bb5", 1, 0, 100, 0.59, JUDGED_MISTAKE));
    game.plies.push_back(MakePly(3, BLACK, "a6", 1, 0, 90, 0.58, JUDGED_INACCURACY));
    ReportFolder folder;
    ASSERT_EQ(WriteGamePage(game, folder.Name()), 0);
    const std::string szPage = ReadText(folder.path / GamePageName(12));
    const std::vector<std::string> svgs = SvgsOf(szPage);
    ASSERT_EQ(svgs.size(), 3u) << "the graph and two diagrams";
    // The prefix is "d" and the ply's number, counted from 1. Ids must be unique in a page, or the
    // second diagram would use the first one's drawings.
    EXPECT_NE(svgs[1].find("id=\"d4-wk\""), std::string::npos) << "the blunder of ply 4";
    EXPECT_NE(svgs[2].find("id=\"d5-wk\""), std::string::npos) << "the mistake of ply 5";
    // The backslash keeps the two question marks and the "<" from being read as a trigraph, which
    // before C++17 stands for "{".
    EXPECT_NE(szPage.find(">g5?\?</span>"), std::string::npos);
    EXPECT_NE(szPage.find(">Bb5?</span>"), std::string::npos);
    EXPECT_NE(szPage.find(">a6?!</span>"), std::string::npos);
    EXPECT_NE(szPage.find("2... e5 3. dxe5"), std::string::npos);
    EXPECT_NE(szPage.find("<a href=\"index.html\">"), std::string::npos);
    // The closing quote is part of the search, so that ply-1 could not match a ply-10.
    for (int ply = 1; ply <= 6; ply++) EXPECT_EQ(CountOf(szPage, "id=\"ply-" + std::to_string(ply) + "\""), 1u);
    EXPECT_EQ(CountOf(szPage, "href=\"#ply-"), 4u) << "the graph's markers";
    EXPECT_EQ(szPage.find("<script"), std::string::npos);
}

TEST(ReportPages, IndexPageRows) {
    std::vector<IndexRow> rows;
    // Neither rising nor falling, so that a page that sorted its rows would fail the order checked
    // below.
    for (uint64_t n : {3, 1, 1000000}) {
        GameReport game = MakeGame(n, "White " + std::to_string(n), "Black");
        game.sides[WHITE].dAverageLoss = 12.25 * n;
        rows.push_back(MakeIndexRow(game));
    }
    ReportFolder folder;
    ASSERT_EQ(WriteIndexPage(rows, folder.Name()), 0);
    const std::string szPage = ReadText(folder.path / "index.html");
    // in the order given, each linking to its page
    const size_t at3 = szPage.find("href=\"game-000003.html\">3<"), at1 = szPage.find("href=\"game-000001.html\">1<"),
                 atMillion = szPage.find("href=\"game-1000000.html\">1000000<");
    ASSERT_NE(at3, std::string::npos);
    ASSERT_NE(at1, std::string::npos);
    ASSERT_NE(atMillion, std::string::npos);
    EXPECT_LT(at3, at1);
    EXPECT_LT(at1, atMillion);
    EXPECT_EQ(CountOf(szPage, "<tr><td class=\"num\"><a href="), 3u);
    // 36.75 is exact in binary and lies halfway; rounding half up and half to even both give 36.8.
    EXPECT_NE(szPage.find(">36.8</td>"), std::string::npos) << "12.25 * 3 with one decimal";
    EXPECT_NE(szPage.find(">0.3</td>"), std::string::npos) << "Black's third";
    EXPECT_NE(szPage.find("3 games"), std::string::npos);
    // Writes over the index of three games, so this shows both the empty list and the replacing of
    // an old page.
    EXPECT_EQ(WriteIndexPage({}, folder.Name()), 0);
    EXPECT_NE(ReadText(folder.path / "index.html").find("0 games"), std::string::npos);
}

// The same records give the same bytes: nothing of the time, the machine or
// the folder goes into a page; a page written again replaces the old one
// and leaves no part file behind.
TEST(ReportPages, DeterministicBytes) {
    const GameReport game = MakeGame(77, "Adams", "M\xc3\xbcller");
    ReportFolder first, second;
    for (const ReportFolder* folder : {&first, &second}) {
        ASSERT_EQ(WriteGamePage(game, folder->Name()), 0);
        ASSERT_EQ(WriteIndexPage({MakeIndexRow(game)}, folder->Name()), 0);
    }
    for (const char* szName : {"game-000077.html", "index.html"}) {
        SCOPED_TRACE(szName);
        const std::string szFirst = ReadText(first.path / szName);
        // ReadText gives an empty string for a missing file, and two missing files would compare
        // equal.
        EXPECT_FALSE(szFirst.empty());
        EXPECT_EQ(szFirst, ReadText(second.path / szName));
        EXPECT_EQ(szFirst.find(first.Name()), std::string::npos);
    }

    GameReport changed = game;
    // tags[2] is White. Only the first folder's page is written again, under the same name.
    changed.tags[2].szValue = "Adams, changed";
    ASSERT_EQ(WriteGamePage(changed, first.Name()), 0);
    IndexRow row{};
    ASSERT_EQ(ReadGamePageRow(first.Name(), 77, row), 0);
    EXPECT_EQ(row.szWhite, "Adams, changed");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(first.path)) names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    // The whole list is compared, so a leftover file of any name fails. The parentheses around the
    // vector keep the macro from splitting it at the comma.
    EXPECT_EQ(names, (std::vector<std::string>{"game-000077.html", "index.html"}));
}

TEST(ReportPages, UnwritableFolder) {
    ReportFolder folder;
    // Two levels below a fresh folder, so the path surely does not exist; the writers must report
    // that and not create it.
    const std::string szMissing = (folder.path / "no" / "such").string();
    EXPECT_EQ(WriteGamePage(MakeGame(1, "W", "B"), szMissing), -1);
    EXPECT_EQ(WriteIndexPage({}, szMissing), -1);
    IndexRow row{};
    EXPECT_EQ(ReadGamePageRow(szMissing, 1, row), -1);
}

}  // namespace
