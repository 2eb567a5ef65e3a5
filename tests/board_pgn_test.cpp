// Portable Game Notation: games read from small texts (tags, movetext,
// comments, annotations, variations, line ends, faults and limits), written
// in export form and read back as the same games.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/castling.h"
#include "board/fen.h"
#include "board/pgn.h"
#include "tests/pgn_same.h"
#include "tests/test_positions.h"

using namespace std::string_literals;

namespace {

// The text as a file of its own, read from its start.
FILE* FileOf(const std::string& szText) {
    // The C library opens a temporary file in binary update mode, so CR, LF and NUL bytes reach
    // the reader exactly as the case spells them, and it deletes the file once closed. The caller
    // owns the handle and closes it.
    FILE* file = std::tmpfile();
    // A fatal ASSERT needs a function returning void, so a failure is recorded here and the null
    // handle passed on; the steps below and the callers check for it.
    EXPECT_NE(file, nullptr);
    if (file && !szText.empty()) {
        EXPECT_EQ(std::fwrite(szText.data(), 1, szText.size(), file), szText.size());
    }
    // The C standard asks for a repositioning between writing and reading one stream; this one
    // also puts the reader at the first byte.
    if (file) std::rewind(file);
    return file;
}

// A line of moves in a form of its own: moves in coordinates, $n, {comment}
// (a long one by its length), variations in parentheses.
std::string LineSummary(const PgnLine& line) {
    // An empty line gives an empty string, which is why the tables expect "()" for an empty
    // variation and two spaces between the bars for a game without moves.
    std::string s;
    // a word, between what opens and closes it
    auto add = [&s](const char* szOpen, const std::string& szWord, const char* szClose) {
        // The blank goes in front of a word once something precedes it, so the summary has no
        // blank at either end.
        if (!s.empty()) s += ' ';
        s += szOpen;
        s += szWord;
        s += szClose;
    };
    auto comment = [&](const std::string& szText) {
        // The length counts bytes, not characters. A comment of exactly 40 bytes is still shown in
        // full, while the longest one allowed shrinks to "{1048576 bytes}", keeping the expected
        // strings readable.
        if (szText.size() > 40)
            add("{", std::to_string(szText.size()), " bytes}");
        else
            add("{", szText, "}");
    };
    // These are the comments standing before the line's first move; comments after a move belong
    // to that move and come out in the loop below.
    for (const std::string& szComment : line.comments) comment(szComment);
    // Long lines shrink to their length, as in "<10000 half-moves>". Glyphs, comments and
    // variations hanging on those moves are then left out of the summary, so a case about them has
    // to keep its line at 40 half-moves or fewer.
    if (line.moves.size() > 40) {
        add("<", std::to_string(line.moves.size()), " half-moves>");
        return s;
    }
    for (const PgnMove& m : line.moves) {
        add("", MoveText(m.move), "");
        // Glyphs come first, then comments, then variations, whatever their order in the text: "1.
        // e4 {best by test} $1" is summed up as "e2e4 $1 {best by test}". The summary therefore
        // does not test how the kinds were interleaved, just the order within a kind.
        for (int nNag : m.nags) add("$", std::to_string(nNag), "");
        for (const std::string& szComment : m.comments) comment(szComment);
        // Recursion follows the nesting of the game, so a variation prints with its own comments
        // and inner variations inside its parentheses.
        for (const PgnLine& variation : m.variations) add("(", LineSummary(variation), ")");
    }
    return s;
}

// What the reader gives for each game of the text, a line each:
// "game N line L: tags [960] | moves | result" or "bad game N line L: message".
std::vector<PgnGame> readGames;  // the games it read, for the writer's tests

// Runs the reader over the whole text and gives one line for each verdict, good or bad. As a side
// effect it refills readGames with the good games alone; the next call clears them, so a test that
// needs them longer has to copy them first.
std::string ReadSummaries(const std::string& szText) {
    readGames.clear();
    FILE* file = FileOf(szText);
    if (!file) return "no file";
    PgnReader reader;
    StartPgnReader(reader, file, "test.pgn");
    std::string summaries;
    // The bound ends the loop even if the reader were not to report the end. It also means that
    // games after the hundredth are left out of the summaries and of readGames, so texts passed in
    // must stay within that number.
    for (int n = 0; n < 100; n++) {
        PgnGame game;
        PgnError error;
        const int nVerdict = ReadPgnGame(reader, game, error);
        if (nVerdict == PGN_END) break;
        std::string s;
        if (nVerdict == PGN_BAD_GAME) {
            s = "bad game " + std::to_string(error.nGame) + " line " + std::to_string(error.nLine) + ": " + error.szMessage;
        } else {
            // The flag is global, so it is compared before SetupPgnStart is called and shows what
            // ReadPgnGame itself left behind for this game.
            EXPECT_EQ(bChess960, game.bChess960);
            Position start;
            EXPECT_EQ(SetupPgnStart(game, start), 0);
            s = "game " + std::to_string(game.nGame) + " line " + std::to_string(game.nLine) + ":";
            // Tags keep the order the reader holds them in; a value above 100 bytes is given by
            // its size, so the longest one reads "Event=1048576 bytes".
            for (const PgnTag& tag : game.tags)
                s += " " + tag.szName + "=" + (tag.szValue.size() > 100 ? std::to_string(tag.szValue.size()) + " bytes" : tag.szValue);
            if (game.bChess960) s += " 960";
            s += " | " + LineSummary(game.moves) + " | " + game.szResult;
            readGames.push_back(game);
        }
        // Newlines stand between summaries and not after the last. The counting test relies on
        // this: it takes the number of games to be the newlines plus one.
        summaries += (summaries.empty() ? "" : "\n") + s;
    }
    std::fclose(file);
    return summaries;
}

// Shared by the tests below because reading a game can switch the global bChess960 on. The reset
// comes after a whole test, not between the cases of a table, so within a test the flag depends on
// the reader setting it anew for the game at hand.
class Pgn : public testing::Test {
  protected:
    // GoogleTest calls this after a test even when an assertion failed, so a Chess960 game read
    // last does not change how later tests run. The flag is cleared before the start position is
    // set up.
    void TearDown() override {
        bChess960 = 0;
        Position start;
        SetupStartPosition(start);
    }
};

// Variations nested one in another to the depth.
std::string Nested(int nDepth) {
    // Nested(2) gives "1. e4 (1. d4 (1. d4)) *". A variation starts from the position before the
    // move it replaces, so at any depth d4 is played from the initial position and stays legal;
    // the depth alone decides the verdict.
    std::string s = "1. e4";
    for (int i = 0; i < nDepth; i++) s += " (1. d4";
    return s + std::string(nDepth, ')') + " *";
}

std::string NestedSummary(int nDepth) {
    std::string s = "game 1 line 1: | e2e4";
    for (int i = 0; i < nDepth; i++) s += " (d2d4";
    return s + std::string(nDepth, ')') + " | *";
}

// Knights out and back: a legal main line of any length.
std::string KnightDance(int nPlies) {
    // Four half-moves bring the pieces back to the initial position, so the index modulo 4 gives a
    // move that is legal there. The text has no move numbers, which the reader does not need.
    static const char* const dance[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    std::string s;
    for (int i = 0; i < nPlies; i++) s += std::string(dance[i % 4]) + " ";
    return s + "*";
}

// Used to pass the limits on a whole game. Seventeen comments of 1048576 bytes make 17825792,
// above the 16777216 allowed, where sixteen would just reach it. 50001 times "(1. d4) " adds 50001
// variations and as many moves, 100003 in all with the first e4, above 100000.
std::string Repeated(const std::string& szText, int nTimes) {
    std::string s;
    for (int i = 0; i < nTimes; i++) s += szText;
    return s;
}

// The longest comment accepted and the shortest refused; tag values are tested with the same pair.
// They stand above readCases because objects of one source file are initialized in the order of
// their definitions, and the table builds its texts from them. The expected messages spell the
// number out, so a changed limit needs those edited as well.
const std::string X_MAX(PGN_MAX_COMMENT, 'x');
const std::string X_OVER(PGN_MAX_COMMENT + 1, 'x');

// One text and what the reader makes of it. Five tests run over the table, so a new case must also
// hold with its line ends changed, agree with the quick count unless it is marked as junk, and
// have its good games survive being written and read back.
struct ReadCase {
    const char* szWhat;
    // A string with its own length, since some texts hold NUL bytes. Such literals need the s
    // suffix; a plain literal would end at its first NUL.
    std::string szText;
    std::string szExpected;  // ReadSummaries's lines
    bool bJunk;              // bytes no text holds: CountPgnGames may count otherwise
};

// Several limits come in pairs, the last value accepted and the first refused: depth 100 and 101,
// main lines of 10000 and 10001 half-moves. A result ends its game at once, even in the middle of
// a line, so "1. c4 1-0 *" is two games, the second a lone "*" without tags or moves.
const ReadCase readCases[] = {
    {"tags and moves", "[Event \"A\"]\n[White \"x\"]\n\n1. e4 e5 2. Nf3 1-0\n",
     "game 1 line 1: Event=A White=x | e2e4 e7e5 g1f3 | 1-0", false},
    {"movetext alone", "1. d4 d5 *", "game 1 line 1: | d2d4 d7d5 | *", false},
    {"escapes in a tag", R"([White "Kasparov, \"Gary\""]
[Path "C:\\dir\\"]
[Note "a\nb"]

*
)",
     R"(game 1 line 1: White=Kasparov, "Gary" Path=C:\dir\ Note=a\nb |  | *)", false},
    {"byte-order mark", "\xEF\xBB\xBF[Event \"A\"]\n\n1. e4 *\n", "game 1 line 1: Event=A | e2e4 | *", false},
    {"escape lines", "%first line\n[Event \"A\"]\n%{ not a comment\n\n1. e4\n% 1-0\n*\n", "game 1 line 2: Event=A | e2e4 | *", false},
    {"annotations and comments", "1. e4 {best by test} $1 e5!? 2. Nf3?? ; to the end\n Nc6 $14 (2... d6) $0 *",
     "game 1 line 1: | e2e4 $1 {best by test} e7e5 $5 g1f3 $4 {to the end} b8c6 $14 $0 (d7d6) | *", false},
    {"every mark", "1. e4! e5? 2. Nf3!! Nc6?? 3. Bb5 !? a6 ?! 4. Ba4 !!? *",
     "game 1 line 1: | e2e4 $1 e7e5 $2 g1f3 $3 b8c6 $4 f1b5 $5 a7a6 $6 b5a4 | *", false},
    {"blanks in comments", "{ game\n comment }\n1. e4 {a\n  b\tc } {} *", "game 1 line 1: | {game comment} e2e4 {a b c} {} | *", false},
    {"UTF-8 in tags and comments", "[White \"M\xC3\xBCller\"]\n\n1. e4 {tr\xC3\xA8s bien} *",
     "game 1 line 1: White=M\xC3\xBCller | e2e4 {tr\xC3\xA8s bien} | *", false},
    {"move numbers", "1.e4 1...e5 2 . Nf3 2.. Nc6 3.Bb5 *", "game 1 line 1: | e2e4 e7e5 g1f3 b8c6 f1b5 | *", false},
    {"en passant's note", "1. e4 d5 2. e5 f5 3. exf6 e.p. exf6 *", "game 1 line 1: | e2e4 d7d5 e4e5 f7f5 e5f6 e7f6 | *", false},
    {"results", "1. e4 1/2-1/2\n1. d4 0-1 1. c4 1-0 *", "game 1 line 1: | e2e4 | 1/2-1/2\ngame 2 line 2: | d2d4 | 0-1\n"
     "game 3 line 2: | c2c4 | 1-0\ngame 4 line 2: |  | *", false},
    // variations, each from the position before the move it replaces
    {"nested variations", "1. e4 e5 (1... c5 2. Nf3 (2. c3 d5) d6) 2. Nf3 *",
     "game 1 line 1: | e2e4 e7e5 (c7c5 g1f3 (c2c3 d7d5) d7d6) g1f3 | *", false},
    {"variations side by side", "1. e4 e5 (1... d5 2. exd5) ({first} 1... e6 {after}) 2. Nf3 () *",
     "game 1 line 1: | e2e4 e7e5 (d7d5 e4d5) ({first} e7e6 {after}) g1f3 () | *", false},
    {"a variation replaying its move", "1. e4 e5 (1... e4) *", "bad game 1 line 1: illegal move e4 at move 1 for Black", false},
    {"depth 100", Nested(100), NestedSummary(100), false},
    {"depth 101", Nested(101), "bad game 1 line 1: variations nested deeper than 100", false},
    // games one after another, a broken one among them
    {"the second of three games broken", R"([Event "1"]

1. e4 e5 1-0

[Event "2"]

1. e4 e5 2. Nf3 Nc6
3. Ke3 Nf6 4. Bc4 0-1

[Event "3"]

1. d4 1/2-1/2
)",
     "game 1 line 1: Event=1 | e2e4 e7e5 | 1-0\nbad game 2 line 8: illegal move Ke3 at move 3 for White\n"
     "game 3 line 10: Event=3 | d2d4 | 1/2-1/2", false},
    {"the rest of a broken game passed over", "1. e4 e5 2. Qh6 Nc6 3. Bc4 *\n1. d4 *\n",
     "bad game 1 line 1: illegal move Qh6 at move 2 for White\ngame 2 line 2: | d2d4 | *", false},
    {"lines counted through comments", "[Event \"a\"]\n\n1. e4 {multi\nline\ncomment} e5 *\n\n[Event \"b\"]\n\n1. Qh5 *\n",
     "game 1 line 1: Event=a | e2e4 {multi line comment} e7e5 | *\nbad game 2 line 9: illegal move Qh5 at move 1 for White", false},
    {"the next tags end a game", "[Event \"a\"]\n[Result \"0-1\"]\n\n1. e4\n[Event \"b\"]\n\n1. d4 *\n",
     "game 1 line 1: Event=a Result=0-1 | e2e4 | 0-1\ngame 2 line 5: Event=b | d2d4 | *", false},
    {"a variation open at the next tags", "1. e4 (1. d4\n[Event \"b\"]\n\n*\n",
     "bad game 1 line 1: a variation not closed before the next game\ngame 2 line 2: Event=b |  | *", false},
    {"a comment before movetext alone", "1. e4 *\n{about the next} 1. d4 *\n",
     "game 1 line 1: | e2e4 | *\ngame 2 line 2: | {about the next} d2d4 | *", false},
    {"a comment before tags", "1. e4 *\n{between}\n[Event \"b\"]\n\n*", "game 1 line 1: | e2e4 | *\ngame 2 line 3: Event=b |  | *", false},
    {"nothing", "", "", false},
    {"comments only", "  \n{just a comment}\n; and another\n", "", false},
    // the start position
    {"a FEN with Black to move", "[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 12\"]\n\n12... e5 13. Nf3 Nc6 14. Bz5 *",
     "bad game 1 line 3: illegal move Bz5 at move 14 for White", false},
    {"ambiguous", "[FEN \"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1\"]\n\n1. Nd2 *", "bad game 1 line 3: ambiguous move Nd2 at move 1 for White", false},
    {"Chess960 by its castling letters", "[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1\"]\n\n"
     "1. e4 e5 2. Nf3 Nf6 3. Bc4 Bc5 4. O-O O-O *",
     "game 1 line 1: FEN=rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1 960 | e2e4 e7e5 g1f3 g8f6 f1c4 f8c5 e1g1 e8g8 | *", false},
    {"Chess960 by rooks off the corners", "[FEN \"1k6/8/8/8/8/8/8/RK5R w KQ - 0 1\"]\n\n1. O-O-O *",
     "game 1 line 1: FEN=1k6/8/8/8/8/8/8/RK5R w KQ - 0 1 960 | b1c1 | *", false},
    {"Chess960 by its Variant tag", "[Variant \"chess 960\"]\n\n1. e4 *\n\n[Variant \"Fischerandom\"]\n[FEN \"5k2/8/8/8/8/8/8/6KR w K - 0 1\"]\n\n1. O-O+ Ke7 *\n\n"
     "[Variant \"Crazyhouse\"]\n\n1. e4 *",
     "game 1 line 1: Variant=chess 960 960 | e2e4 | *\ngame 2 line 5: Variant=Fischerandom FEN=5k2/8/8/8/8/8/8/6KR w K - 0 1 960 | g1g1 f8e7 | *\n"
     "game 3 line 10: Variant=Crazyhouse | e2e4 | *", false},
    {"no Black king", "[FEN \"8/8/8/8/8/8/8/4K3 w - - 0 1\"]\n\n1. Kd1 *\n\n[Event \"next\"]\n\n*",
     "bad game 1 line 1: impossible FEN \"8/8/8/8/8/8/8/4K3 w - - 0 1\": Black has not one king\ngame 2 line 5: Event=next |  | *", false},
    {"two White kings", "[FEN \"4k3/8/8/8/8/8/8/3KK3 w - - 0 1\"]\n*",
     "bad game 1 line 1: impossible FEN \"4k3/8/8/8/8/8/8/3KK3 w - - 0 1\": White has not one king", false},
    {"a pawn on the last rank", "[FEN \"P3k3/8/8/8/8/8/8/4K3 w - - 0 1\"]\n*",
     "bad game 1 line 1: impossible FEN \"P3k3/8/8/8/8/8/8/4K3 w - - 0 1\": a pawn on the first or last rank", false},
    {"the side not to move in check", "[FEN \"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1\"]\n*",
     "bad game 1 line 1: impossible FEN \"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1\": the side not to move is in check", false},
    {"a malformed FEN", "[Event \"a\"]\n[FEN \"garbage\"]\n*", "bad game 1 line 2: impossible FEN \"garbage\": malformed", false},
    {"castling with no rook", "[FEN \"4k3/8/8/8/8/8/8/4K3 w KQ - 0 1\"]\n*",
     "bad game 1 line 1: impossible FEN \"4k3/8/8/8/8/8/8/4K3 w KQ - 0 1\": malformed", false},
    // broken tags: the game is passed over to its end
    {"a value not closed", "[Event \"abc]\n1. e4 *\n\n[Event \"ok\"]\n1. d4 *\n",
     "bad game 1 line 1: broken tag Event: its value is not closed on its line\ngame 2 line 4: Event=ok | d2d4 | *", false},
    {"no ] in the middle of the tags", "[Event \"a\"]\n[Site \"b\" x]\n[Date \"c\"]\n\n1. e4 *\n\n[Event \"next\"]\n\n*\n",
     "bad game 1 line 2: broken tag Site: no ] after its value\ngame 2 line 7: Event=next |  | *", false},
    {"no ] at the line end", "[Event \"a\"\n1. e4 *", "bad game 1 line 1: broken tag Event: no ] after its value", false},
    {"a name that is no symbol", "[Ev@nt \"a\"]\n\n*\n", "bad game 1 line 1: broken tag: its name is not a symbol", false},
    {"no name", "[ \"a\"]\n\n*\n", "bad game 1 line 1: broken tag: its name is not a symbol", false},
    {"no quotes", "[Event a]\n\n*\n", "bad game 1 line 1: broken tag Event: no value in quotes", false},
    {"a control character in a tag", "[Event \"a\x01z\"]\n\n*\n", "bad game 1 line 1: broken tag Event: a control character (0x01) in its value", false},
    // movetext that is no PGN
    {"a result inside a variation", "1. e4 (1. d4 1-0) *\n1. c4 *", "bad game 1 line 1: the result 1-0 inside a variation\ngame 2 line 2: | c2c4 | *", false},
    {"a ) too many", "1. e4 ) *", "bad game 1 line 1: a ) that closes no variation", false},
    {"a variation first", "(1. e4) *", "bad game 1 line 1: a variation before any move", false},
    {"a null move", "1. e4 -- *", "bad game 1 line 1: illegal move -- at move 1 for Black", false},
    {"a glyph out of range", "1. e4 $256 *", "bad game 1 line 1: an annotation glyph above $255", false},
    {"a stray character", "1. e4 & e5 *", "bad game 1 line 1: unexpected character '&'", false},
    {"a [ inside the movetext", "1. e4 [e5] *", "bad game 1 line 1: a [ inside the movetext", false},
    {"a word too long", "1. e4 " + std::string(300, 'e') + " *", "bad game 1 line 1: a word longer than 255 characters at move 1 for Black", false},
    // truncated files
    {"a comment open at the end", "1. e4 {unclosed\ncomment", "bad game 1 line 1: truncated game: a comment not closed at the end of the file", false},
    {"a variation open at the end", "1. e4 e5\n2. Nf3 (2. d4\n", "bad game 1 line 2: truncated game: a variation not closed at the end of the file", false},
    {"moves to the end", "[Result \"1-0\"]\n\n1. e4 e5", "game 1 line 1: Result=1-0 | e2e4 e7e5 | 1-0", false},
    {"tags to the end", "[Event \"a\"]\n", "game 1 line 1: Event=a |  | *", false},
    // bytes no text holds: the reader finds the next tags
    {"binary in the movetext", "[Event \"a\"]\n\n1. e4 \x00\x01\xff e5 *\n1. d4 *\n[Event \"b\"]\n\n1. c4 *\n"s,
     "bad game 1 line 3: not PGN text: byte 0x00\ngame 2 line 5: Event=b | c2c4 | *", true},
    {"a picture", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10"s, "bad game 1 line 1: not PGN text: byte 0x89", true},
    {"a control character", "1. e4 \x07 e5 *", "bad game 1 line 1: not PGN text: byte 0x07", true},
    {"a NUL in a comment", "1. e4 {a\0b} e5 *\n\n[Event \"b\"]\n*"s,
     "bad game 1 line 1: not PGN text: a NUL byte in a comment\ngame 2 line 3: Event=b |  | *", true},
    // limits
    {"the longest comment", "1. e4 {" + X_MAX + "} e5 *", "game 1 line 1: | e2e4 {1048576 bytes} e7e5 | *", false},
    {"a comment too long", "1. e4 {" + X_OVER + "} e5 *\n\n[Event \"next\"]\n*",
     "bad game 1 line 1: a comment longer than 1048576 bytes\ngame 2 line 3: Event=next |  | *", false},
    {"the longest tag value", "[Event \"" + X_MAX + "\"]\n\n*", "game 1 line 1: Event=1048576 bytes |  | *", false},
    {"a tag value too long", "[Event \"" + X_OVER + "\"]\n\n1. e4 *\n\n[Event \"next\"]\n*",
     "bad game 1 line 1: tag Event: its value is longer than 1048576 bytes\ngame 2 line 5: Event=next |  | *", false},
    {"too much text", "1. e4 " + Repeated("{" + X_MAX + "} ", 17) + "*",
     "bad game 1 line 1: game too large: more than 16777216 bytes of comments, tags and annotations", false},
    {"the longest main line", KnightDance(10000), "game 1 line 1: | <10000 half-moves> | *", false},
    {"a main line too long", KnightDance(10001), "bad game 1 line 1: more than 10000 half-moves in the main line", false},
    {"too many moves", "1. e4 " + Repeated("(1. d4) ", 50001) + "*", "bad game 1 line 1: more than 100000 moves and variations", false},
};

TEST_F(Pgn, ReadsGames) {
    for (const ReadCase& c : readCases) {
        SCOPED_TRACE(c.szWhat);
        // The summaries are compared as one string, so a game too many, a missing one or a wrong
        // order fails as surely as a wrong move. The check is not fatal, and the remaining cases
        // still run.
        EXPECT_EQ(ReadSummaries(c.szText), c.szExpected);
    }
}

// Replaces the newline characters wherever they stand, inside comments too. A backslash followed
// by the letter n, as in the Note tag, is two other characters and stays.
std::string WithLineEnds(const std::string& szText, const char* szEnd) {
    std::string s;
    for (char c : szText) s += c == '\n' ? std::string(szEnd) : std::string(1, c);
    return s;
}

// CR LF and CR alone end lines as LF does: the same games, faults and line numbers.
TEST_F(Pgn, ReadsEveryLineEnd) {
    for (const ReadCase& c : readCases) {
        SCOPED_TRACE(c.szWhat);
        // The expected text is the same as for LF, so a CR LF pair has to count as one line end;
        // counted as two, the line numbers of later games and faults would be too high.
        EXPECT_EQ(ReadSummaries(WithLineEnds(c.szText, "\r\n")), c.szExpected);
        EXPECT_EQ(ReadSummaries(WithLineEnds(c.szText, "\r")), c.szExpected);
    }
}

// The quick count agrees with the reader on every text that is text.
TEST_F(Pgn, CountsGamesAsTheReaderReadsThem) {
    for (const ReadCase& c : readCases) {
        // On bytes that are no text the reader skips to the next tags, which the count need not
        // imitate.
        if (c.bJunk) continue;
        SCOPED_TRACE(c.szWhat);
        const std::string szSummaries = ReadSummaries(c.szText);
        // Broken games have a summary line and so belong to the number the count must give. The
        // empty string is handled apart, because zero newlines plus one would make a game of no
        // text at all.
        const uint64_t nRead = szSummaries.empty() ? 0 : std::count(szSummaries.begin(), szSummaries.end(), '\n') + 1;
        // ReadSummaries has closed its own file, so the count gets a fresh one holding the same
        // bytes.
        FILE* file = FileOf(c.szText);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(CountPgnGames(file), nRead);
        std::fclose(file);
    }
}

// Starts from an empty string because WritePgnGame adds to what its argument holds;
// WrittenGamesStayApart uses that to put many games into one text.
std::string Written(const PgnGame& game) {
    std::string out;
    WritePgnGame(game, out);
    return out;
}

// Every game the table reads, written and read back, is the same game, and
// written again the same text: in lines of at most 80 characters but for a
// single word.
TEST_F(Pgn, WrittenGamesReadBackTheSame) {
    for (const ReadCase& c : readCases) {
        SCOPED_TRACE(c.szWhat);
        // Called for readGames; the summary itself is checked in ReadsGames.
        ReadSummaries(c.szText);
        // The copy is needed because reading the written text back, inside the loop, clears and
        // refills readGames.
        const std::vector<PgnGame> games = readGames;
        for (const PgnGame& game : games) {
            const std::string szWritten = Written(game);
            // Walks the text line by line: end is the newline closing the line that starts at at.
            // This counts on the text ending in a newline, which the export form does with the
            // blank line after its result.
            for (size_t at = 0, end; at < szWritten.size(); at = end + 1) {
                end = szWritten.find('\n', at);
                const std::string szLine = szWritten.substr(at, end - at);
                // The search for a blank starts at the second character, because a comment broken
                // over lines continues with a leading blank; a line with no other blank is a
                // single word and may be longer. A ";" comment runs to its line end and a tag has
                // to close on its own line, so neither can be broken.
                EXPECT_TRUE(szLine.size() <= 80 || szLine.find(' ', 1) == std::string::npos || szLine[0] == ';' ||
                            szLine[0] == '[')
                    << szLine.substr(0, 100);
            }
            ReadSummaries(szWritten);
            // Fatal, because the next checks index the first game. Messages are cut to 2000 bytes
            // since some of the texts run to a megabyte.
            ASSERT_EQ(readGames.size(), 1u) << szWritten.substr(0, 2000);
            EXPECT_TRUE(SamePgnGame(readGames[0], game)) << szWritten.substr(0, 2000);
            // Comparing the texts as well shows that writing is stable: a second round through
            // reader and writer changes nothing, not even a line break.
            EXPECT_EQ(Written(readGames[0]), szWritten);
        }
    }
}

// All the table's games written one after another read back as those games,
// in order: the export form keeps games apart, tags or none.
TEST_F(Pgn, WrittenGamesStayApart) {
    std::vector<PgnGame> games;
    for (const ReadCase& c : readCases) {
        ReadSummaries(c.szText);
        // Broken games add nothing here, as readGames holds just the good ones. Together the cases
        // may yield at most 100 games, the number ReadSummaries stops at when it reads them all
        // back.
        games.insert(games.end(), readGames.begin(), readGames.end());
    }
    std::string szAll;
    // All games go into one string with nothing put between them, so the separation has to come
    // from what the writer ends a game with. Standard and Chess960 games, with and without tags,
    // follow one another.
    for (const PgnGame& game : games) WritePgnGame(game, szAll);
    ReadSummaries(szAll);
    // Fatal, so that the loop below does not index past the shorter list when two games ran
    // together or one was split.
    ASSERT_EQ(readGames.size(), games.size());
    for (size_t i = 0; i < games.size(); i++) EXPECT_TRUE(SamePgnGame(readGames[i], games[i])) << i;
}

// A text and its export form. The other test file has a struct of the same name; both are in
// unnamed namespaces, so they are separate types and do not clash.
struct WriteCase {
    const char* szWhat;
    std::string szText;     // read, then written
    std::string szWritten;  // the export form
};

// Black's move carries its number when something stands between it and White's: "1. e4 {c} 1...
// e5". A comment holding "}" has to be written with ";" up to the line end. In the broken comment,
// "{" and 77 letters take 78 columns and " %b}" would reach 82, so the line breaks before the
// blank; keeping that blank stops "%" from opening the line, where it would make the reader skip
// the line. In the knight case the first line stops at 79 columns, as "Ng1" would bring it to 83.
const WriteCase writeCases[] = {
    {"tags with escapes", R"([Event "A"]
[Black "x \"y\" \\"]
1. e4 e5 *)",
     R"([Event "A"]
[Black "x \"y\" \\"]

1. e4 e5 *

)"},
    {"Black's number after a comment, a glyph or a variation",
     "1. e4 {c} e5 $1 2. Nf3 (2. d4 exd4) (2. Nc3) Nc6 3. Bb5 $2 a6 *",
     "1. e4 {c} 1... e5 $1 2. Nf3 (2. d4 exd4) (2. Nc3) 2... Nc6 3. Bb5 $2 3... a6 *\n\n"},
    {"a variation of Black's move", "1. e4 e5 (1... c5 2. Nf3) 2. Nf3 *", "1. e4 e5 (1... c5 2. Nf3) 2. Nf3 *\n\n"},
    {"a start with Black to move", "[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 12\"]\n12... e5 13. Nf3 *",
     "[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 12\"]\n\n12... e5 13. Nf3 *\n\n"},
    {"a comment holding }", "1. e4 ; a } b\ne5 (1... d5 ; x } y\n) *", "1. e4 ; a } b\n1... e5 (1... d5 ; x } y\n) *\n\n"},
    {"empty variations and comments", "1. e4 () ({c}) {} *", "1. e4 {} () ({c}) *\n\n"},
    {"a game without moves", "*", "*\n\n"},
    {"Chess960 castling", "[FEN \"5k2/8/8/8/8/8/8/6KR w H - 0 1\"]\n1. g1h1 Kg7 *", "[FEN \"5k2/8/8/8/8/8/8/6KR w H - 0 1\"]\n\n1. O-O+ Kg7 *\n\n"},
    {"a long comment broken at its spaces, no line begun by %", "{" + std::string(77, 'a') + " %b} *",
     "{" + std::string(77, 'a') + "\n %b} *\n\n"},
    {"lines of 80 characters", KnightDance(36),
     "1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8 5. Nf3 Nf6 6. Ng1 Ng8 7. Nf3 Nf6 8.\n"
     "Ng1 Ng8 9. Nf3 Nf6 10. Ng1 Ng8 11. Nf3 Nf6 12. Ng1 Ng8 13. Nf3 Nf6 14. Ng1 Ng8\n"
     "15. Nf3 Nf6 16. Ng1 Ng8 17. Nf3 Nf6 18. Ng1 Ng8 *\n\n"},
    {"lenient forms made standard", "1. e2e4 e7-e5 2. Ng1f3 Nb8c6 3. Bf1b5 a6!? 4. Ba4 Nf6 5. 0-0 *",
     "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 $5 4. Ba4 Nf6 5. O-O *\n\n"},
};

TEST_F(Pgn, WritesTheExportForm) {
    for (const WriteCase& c : writeCases) {
        SCOPED_TRACE(c.szWhat);
        ReadSummaries(c.szText);
        // A case must give exactly one good game, because just the first is written and compared.
        ASSERT_EQ(readGames.size(), 1u);
        EXPECT_EQ(Written(readGames[0]), c.szWritten);
    }
}

// A move a caller put where it is not legal ends its line.
TEST_F(Pgn, WriterStopsAtAMoveNotLegal) {
    ReadSummaries("1. e4 e5 2. Nf3 *");
    ASSERT_EQ(readGames.size(), 1u);
    PgnGame game = readGames[0];
    // Puts e7e5 first, which White cannot play from the initial position. The line ends before its
    // first move, so the legal moves behind it are dropped too, and with no tags in the game the
    // result is all that is written.
    std::swap(game.moves.moves[0], game.moves.moves[1]);
    EXPECT_EQ(Written(game), "*\n\n");
}

// Many games through the reader's one chunk of the file: each read, the
// numbers counted on, and the quick count the same.
TEST_F(Pgn, ReadsAHundredThousandGames) {
    const int nGames = 100000;
    // A game takes 32 bytes and four lines: tag, blank, moves, blank. The file comes to 3200000
    // bytes.
    FILE* file = FileOf(Repeated("[Event \"e\"]\n\n1. e4 e5 2. Nf3 *\n\n", nGames));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(CountPgnGames(file), (uint64_t)nGames);
    PgnReader reader;
    StartPgnReader(reader, file, "many.pgn");
    // One object serves all the reads, unlike in ReadSummaries, so moves left over from the game
    // before would show up as more than three.
    PgnGame game;
    PgnError error;
    int nRead = 0;
    while (ReadPgnGame(reader, game, error) == PGN_GAME) {
        nRead++;
        if (game.nGame != (uint64_t)nRead || game.nLine != (uint32_t)(4 * nRead - 3) || game.moves.moves.size() != 3) break;
    }
    EXPECT_EQ(nRead, nGames);
    // The loop above stops at any verdict other than a good game. Asking once more has to give the
    // end, so the end of the file can be reported repeatedly and no broken game stopped the loop
    // with more text behind it.
    EXPECT_EQ(ReadPgnGame(reader, game, error), PGN_END);
    std::fclose(file);
}

}  // namespace
