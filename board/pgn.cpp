#include "board/pgn.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <strings.h>

#include "board/attacks.h"
#include "board/castling.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/san.h"

// The reader's chunk of the file: all it holds of the file at a time.
const size_t PGN_CHUNK = 1 << 16;
// The longest word (a move, a tag name) the reader keeps; a longer one is
// no PGN.
const size_t PGN_MAX_WORD = 255;
const int MAX_NAG = 255;
const size_t MOVETEXT_WIDTH = 80;

// ---- characters

static int Refill(PgnReader& r) {
    if (r.bEnd) return 0;
    const size_t n = std::fread(r.buffer.data(), 1, r.buffer.size(), r.file);
    r.nStart = 0;
    r.nEnd = n;
    if (n == 0) {
        r.bEnd = 1;
        return 0;
    }
    if (r.bFirst) {
        r.bFirst = 0;
        if (n >= 3 && (unsigned char)r.buffer[0] == 0xEF && (unsigned char)r.buffer[1] == 0xBB &&
            (unsigned char)r.buffer[2] == 0xBF)
            r.nStart = 3;
    }
    return 1;
}

// The next byte, -1 at the end of the file.
static inline int PeekByte(PgnReader& r) {
    while (r.nStart == r.nEnd)
        if (!Refill(r)) return -1;
    return (unsigned char)r.buffer[r.nStart];
}

// The next character without taking it: every line end ('\n', "\r\n" or '\r' alone) is '\n'.
static inline int PeekChar(PgnReader& r) {
    const int c = PeekByte(r);
    return c == '\r' ? '\n' : c;
}

static inline bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
static inline bool IsSpace(int c) { return IsBlank(c) || c == '\n'; }
// what no text holds, outside a comment
static inline bool IsBinary(int c) { return c >= 0 && ((c < 32 && !IsSpace(c) && c != '\r') || c >= 127); }
static inline bool IsControl(int c) { return (c < 32 && c != '\t') || c == 127; }
static inline bool IsLetterOrDigit(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
static inline bool IsSymbolChar(int c) { return IsLetterOrDigit(c) || (c > 0 && std::strchr("_+#=:-", c)); }

// Takes the next character, as PeekChar gives it, and counts the lines.
static int TakeChar(PgnReader& r) {
    int c = PeekByte(r);
    if (c < 0) return -1;
    r.nStart++;
    if (c == '\r') {
        if (PeekByte(r) == '\n') r.nStart++;
        c = '\n';
    }
    if (c == '\n') {
        r.nLine++;
        r.bColumnZero = 1;
        r.bLineBlank = 1;
    } else {
        r.bColumnZero = 0;
        if (!IsBlank(c)) r.bLineBlank = 0;
    }
    return c;
}

// Takes the rest of the line and its end.
static void SkipLine(PgnReader& r) {
    for (int c = TakeChar(r); c >= 0 && c != '\n'; c = TakeChar(r)) {
    }
}

// Passes over everything up to the next line whose first character but
// blanks is '[': where the reader finds its footing again after bytes that
// are no text.
static void SkipToTags(PgnReader& r) {
    for (int c = PeekChar(r); c >= 0 && !(c == '[' && r.bLineBlank); c = PeekChar(r)) TakeChar(r);
}

void StartPgnReader(PgnReader& reader, FILE* file, const char* szFileName) {
    reader.file = file;
    reader.szFileName = szFileName ? szFileName : "";
    reader.nLine = 1;
    reader.nGame = 0;
    reader.buffer.assign(PGN_CHUNK, 0);
    reader.nStart = reader.nEnd = 0;
    reader.bEnd = 0;
    reader.bFirst = 1;
    reader.bColumnZero = 1;
    reader.bLineBlank = 1;
}

// ---- tokens

enum {
    TOKEN_END,      // the end of the file
    TOKEN_TAG,      // '[', left for the tag reader
    TOKEN_SYMBOL,   // a move, or a word that stands where one would
    TOKEN_NUMBER,   // a move number, its periods passed over, or an unknown mark ("!!?")
    TOKEN_NAG,      // $n, !, ?, !!, ??, !? or ?!: nNag, -1 when out of range
    TOKEN_COMMENT,  // {...} or ;...: szText
    TOKEN_OPEN,     // (
    TOKEN_CLOSE,    // )
    TOKEN_RESULT,   // szText
    TOKEN_BINARY,   // a byte that is no text: nNag holds it
    TOKEN_STRAY,    // a character that begins no token: szText
};

struct PgnToken {
    int nType;       // TOKEN_*
    uint32_t nLine;  // where it begins
    int bLineStart;  // nothing but blanks before it on its line
    int bTooLong;    // a comment or word longer than its limit: the rest of it is not kept
    int bOpen;       // a comment that the end of the file cuts off
    int bBinary;     // a comment holding a NUL byte
    int nNag;
    std::string szText;
};

// The NAG of a mark such as "!?", 0 for none.
static int SuffixNag(const char* sz) {
    static const char* const marks[] = {"!", "?", "!!", "??", "!?", "?!"};
    for (int i = 0; i < 6; i++)
        if (std::strcmp(sz, marks[i]) == 0) return i + 1;
    return 0;
}

// A comment's text, its blanks and line ends made single spaces and none at
// either end; to the end of the line for ';' (the line end left), else to '}'.
static void ReadComment(PgnReader& r, PgnToken& t, bool bToLineEnd) {
    t.nType = TOKEN_COMMENT;
    bool bSpace = false;
    for (;;) {
        const int c = PeekChar(r);
        if (c < 0) {
            if (!bToLineEnd) t.bOpen = 1;
            return;
        }
        if (bToLineEnd && c == '\n') return;
        TakeChar(r);
        if (!bToLineEnd && c == '}') return;
        if (c == 0) t.bBinary = 1;
        if (IsSpace(c)) {
            bSpace = !t.szText.empty();
            continue;
        }
        if (t.szText.size() + (bSpace ? 2 : 1) > PGN_MAX_COMMENT) {
            t.bTooLong = 1;
            continue;
        }
        if (bSpace) t.szText += ' ';
        bSpace = false;
        t.szText += (char)c;
    }
}

static void NextToken(PgnReader& r, PgnToken& t) {
    t.szText.clear();
    t.bTooLong = t.bOpen = t.bBinary = 0;
    t.nNag = 0;
    int c;
    for (;;) {
        c = PeekChar(r);
        if (c == '%' && r.bColumnZero)
            SkipLine(r);  // an escape line, for other programs
        else if (IsSpace(c) || c == '.')
            TakeChar(r);
        else
            break;
    }
    t.nLine = r.nLine;
    t.bLineStart = r.bLineBlank;
    if (c < 0) {
        t.nType = TOKEN_END;
        return;
    }
    if (c == '[') {
        t.nType = TOKEN_TAG;
        return;
    }
    TakeChar(r);
    switch (c) {
    case '{':
        return ReadComment(r, t, false);
    case ';':
        return ReadComment(r, t, true);
    case '(':
        t.nType = TOKEN_OPEN;
        return;
    case ')':
        t.nType = TOKEN_CLOSE;
        return;
    case '*':
        t.nType = TOKEN_RESULT;
        t.szText = '*';
        return;
    case '$':
        t.nType = TOKEN_NAG;
        if (!std::isdigit(PeekChar(r))) {
            t.nType = TOKEN_STRAY;
            t.szText = '$';
            return;
        }
        while (std::isdigit(PeekChar(r))) {
            const int digit = TakeChar(r) - '0';
            if (t.nNag >= 0) t.nNag = t.nNag * 10 + digit;
            if (t.nNag > MAX_NAG) t.nNag = -1;
        }
        return;
    case '!':
    case '?':
        t.nType = TOKEN_NAG;
        t.szText += (char)c;
        while ((PeekChar(r) == '!' || PeekChar(r) == '?') && t.szText.size() < 3) t.szText += (char)TakeChar(r);
        t.nNag = SuffixNag(t.szText.c_str());
        if (t.nNag == 0) t.nType = TOKEN_NUMBER;  // an unknown mark, passed over as move numbers are
        return;
    }
    if (IsLetterOrDigit(c) || c == '-') {
        // A word that begins with a digit is a move number, a result or
        // castling with zeros, and ends at a period; the others may hold
        // periods ("e.p.") and marks glued to them ("e4!?").
        const bool bNumeral = std::isdigit(c);
        t.szText += (char)c;
        for (int d = PeekChar(r); IsSymbolChar(d) || d == '/' || d == '!' || d == '?' || (d == '.' && !bNumeral);
             d = PeekChar(r)) {
            TakeChar(r);
            if (t.szText.size() < PGN_MAX_WORD)
                t.szText += (char)d;
            else
                t.bTooLong = 1;
        }
        const std::string& s = t.szText;
        if (s == "1-0" || s == "0-1" || s == "1/2-1/2")
            t.nType = TOKEN_RESULT;
        else if (bNumeral && s.find_first_not_of("0123456789") == std::string::npos)
            t.nType = TOKEN_NUMBER;
        else
            t.nType = TOKEN_SYMBOL;
        return;
    }
    if (IsBinary(c)) {
        t.nType = TOKEN_BINARY;
        t.nNag = c;
        return;
    }
    t.nType = TOKEN_STRAY;
    t.szText = (char)c;
}

// ---- games

// How the reader finds the next game after a fault.
enum {
    FAULT_IN_TAGS,      // the rest of the tag section and the game's movetext are passed over
    FAULT_IN_MOVETEXT,  // the rest of the movetext is passed over, comments and all
    FAULT_NOT_TEXT,     // bytes no text holds: everything up to the next tag section
};

// What ended a line of moves: LINE_FAILED is Fail's false.
enum { LINE_FAILED = 0, LINE_RESULT, LINE_CLOSED, LINE_NEXT_GAME, LINE_FILE_END };

struct GameReading {
    PgnReader& reader;
    PgnGame& game;
    PgnError& error;
    PgnToken token;     // the last token read
    int bHeld;          // token is read but not yet taken
    size_t nText;       // bytes the game's comments, tags and annotations take
    size_t nMoves;      // moves and variations in all its lines
    int nFault;         // FAULT_*
    uint32_t nFenLine;  // where its FEN tag stands
};

static PgnToken& PeekToken(GameReading& g) {
    if (!g.bHeld) NextToken(g.reader, g.token);
    g.bHeld = 1;
    return g.token;
}

static PgnToken& TakeToken(GameReading& g) {
    PeekToken(g);
    g.bHeld = 0;
    return g.token;
}

__attribute__((format(printf, 4, 5))) static bool Fail(GameReading& g, int nFault, uint32_t nLine, const char* szFormat,
                                                       ...) {
    char szMessage[640];
    va_list args;
    va_start(args, szFormat);
    std::vsnprintf(szMessage, sizeof szMessage, szFormat, args);
    va_end(args);
    g.error.nLine = nLine;
    g.error.szMessage = szMessage;
    g.nFault = nFault;
    return false;
}

// Counts the room a piece of the game takes against its limit.
static bool Spend(GameReading& g, size_t nBytes, uint32_t nLine) {
    g.nText += nBytes;
    if (g.nText <= PGN_MAX_GAME_TEXT) return true;
    return Fail(g, FAULT_IN_MOVETEXT, nLine, "game too large: more than %u bytes of comments, tags and annotations",
                (unsigned)PGN_MAX_GAME_TEXT);
}

// One tag pair, on one line: [Name "Value"], the value with \" and \\.
static bool ReadTag(GameReading& g) {
    PgnReader& r = g.reader;
    const uint32_t nLine = r.nLine;
    TakeChar(r);  // '['
    while (IsBlank(PeekChar(r))) TakeChar(r);
    std::string szName;
    while (IsSymbolChar(PeekChar(r)) && szName.size() <= PGN_MAX_WORD) szName += (char)TakeChar(r);
    if (szName.empty() || szName.size() > PGN_MAX_WORD || !(IsBlank(PeekChar(r)) || PeekChar(r) == '"'))
        return Fail(g, FAULT_IN_TAGS, nLine, "broken tag: its name is not a symbol");
    const char* name = szName.c_str();
    while (IsBlank(PeekChar(r))) TakeChar(r);
    if (PeekChar(r) != '"') return Fail(g, FAULT_IN_TAGS, nLine, "broken tag %s: no value in quotes", name);
    TakeChar(r);
    std::string szValue;
    bool bTooLong = false;
    for (;;) {
        int c = PeekChar(r);
        if (c < 0 || c == '\n')
            return Fail(g, FAULT_IN_TAGS, nLine, "broken tag %s: its value is not closed on its line", name);
        TakeChar(r);
        if (c == '"') break;
        if (c == '\\' && (PeekChar(r) == '"' || PeekChar(r) == '\\')) c = TakeChar(r);
        if (IsControl(c))
            return Fail(g, FAULT_IN_TAGS, nLine, "broken tag %s: a control character (0x%02X) in its value", name, c);
        if (szValue.size() < PGN_MAX_COMMENT)
            szValue += (char)c;
        else
            bTooLong = true;
    }
    while (IsBlank(PeekChar(r))) TakeChar(r);
    if (PeekChar(r) != ']') return Fail(g, FAULT_IN_TAGS, nLine, "broken tag %s: no ] after its value", name);
    TakeChar(r);
    if (bTooLong)
        return Fail(g, FAULT_IN_TAGS, nLine, "tag %s: its value is longer than %u bytes", name,
                    (unsigned)PGN_MAX_COMMENT);
    if (!Spend(g, szName.size() + szValue.size() + 2 * sizeof(std::string), nLine)) {
        g.nFault = FAULT_IN_TAGS;
        return false;
    }
    if (strcasecmp(name, "FEN") == 0) g.nFenLine = nLine;
    g.game.tags.push_back(PgnTag{std::move(szName), std::move(szValue)});
    return true;
}

// The names the Variant tag gives Chess960, in any case, with or without blanks.
static bool IsChess960Variant(const std::string& szValue) {
    std::string s;
    for (char c : szValue)
        if (!IsSpace((unsigned char)c) && c != '-' && c != '_') s += (char)std::tolower((unsigned char)c);
    return s == "chess960" || s == "960" || s == "fischerandom" || s == "fischerrandom" || s == "fischerrandomchess";
}

static const char FEN_MALFORMED[] = "malformed";

// The game's first position: its FEN's, read as Chess960 reads it when the
// game is one, or the standard start; what is wrong when no game can start there.
static const char* ReadGameStart(const PgnGame& game, Position& pos) {
    bChess960 = game.bChess960;
    if (game.szFen.empty()) {
        SetupStartPosition(pos);  // its castling squares prepared
        return nullptr;
    }
    if (game.szFen.size() > 200 || ReadFen(game.szFen.c_str(), pos) != 0) return FEN_MALFORMED;
    CompletePosition(pos);
    for (int side = WHITE; side <= BLACK; side++)
        if (PopCount(pos.bbPieces[KING][side]) != 1)
            return side == WHITE ? "White has not one king" : "Black has not one king";
    if ((pos.bbPieces[PAWN][WHITE] | pos.bbPieces[PAWN][BLACK]) & (rankMask[0] | rankMask[7]))
        return "a pawn on the first or last rank";
    if (InCheck(pos, 1 - pos.nSideToMove)) return "the side not to move is in check";
    return nullptr;
}

int SetupPgnStart(const PgnGame& game, Position& pos) { return ReadGameStart(game, pos) ? -1 : 0; }

// The half-move the game's first position stands at: 0 for White's first.
static uint32_t StartPly(const PgnGame& game, const Position& start) {
    const uint32_t nNumber = game.szFen.empty() ? 1 : FenMoveNumber(game.szFen.c_str());
    return (nNumber - 1) * 2 + (uint32_t)start.nSideToMove;
}

// The variant and the start position the tags give. A FEN whose castling
// only Chess960 reads (file letters, rooks off the corners) makes the game one.
static bool SetupFromTags(GameReading& g, Position& pos) {
    PgnGame& game = g.game;
    for (const PgnTag& tag : game.tags) {
        if (strcasecmp(tag.szName.c_str(), "FEN") == 0) game.szFen = tag.szValue;
        if (strcasecmp(tag.szName.c_str(), "Variant") == 0) game.bChess960 = IsChess960Variant(tag.szValue);
    }
    const char* szFault = ReadGameStart(game, pos);
    if (szFault == FEN_MALFORMED && !game.bChess960) {
        game.bChess960 = 1;
        szFault = ReadGameStart(game, pos);
        if (szFault == FEN_MALFORMED) {
            game.bChess960 = 0;
            bChess960 = 0;
        }
    }
    if (!szFault) return true;
    return Fail(g, FAULT_IN_MOVETEXT, g.nFenLine, "impossible FEN \"%.100s\": %s", game.szFen.c_str(), szFault);
}

// The move in the token, played on pos: it must be legal there.
static bool ReadMove(GameReading& g, PgnToken& t, Position& pos, Position& before, PgnLine& line, int nDepth,
                     uint32_t& nPly) {
    const char* szSide = pos.nSideToMove == WHITE ? "White" : "Black";
    const unsigned nNumber = nPly / 2 + 1;
    if (t.bTooLong)
        return Fail(g, FAULT_IN_MOVETEXT, t.nLine, "a word longer than %u characters at move %u for %s",
                    (unsigned)PGN_MAX_WORD, nNumber, szSide);
    // en passant's note, apart from its move
    if (!line.moves.empty() && (t.szText == "e.p." || t.szText == "ep")) return true;
    Move move;
    const int nFound = ReadSan(pos, t.szText.c_str(), move);
    if (nFound != SAN_MOVE)
        return Fail(g, FAULT_IN_MOVETEXT, t.nLine, "%s move %s at move %u for %s",
                    nFound == SAN_AMBIGUOUS ? "ambiguous" : "illegal", t.szText.c_str(), nNumber, szSide);
    if (nDepth == 0 && line.moves.size() >= PGN_MAX_PLIES)
        return Fail(g, FAULT_IN_MOVETEXT, t.nLine, "more than %u half-moves in the main line", (unsigned)PGN_MAX_PLIES);
    if (++g.nMoves > PGN_MAX_MOVES)
        return Fail(g, FAULT_IN_MOVETEXT, t.nLine, "more than %u moves and variations", (unsigned)PGN_MAX_MOVES);
    // the annotation glued to the move
    size_t nMark = t.szText.size();
    while (nMark > 0 && (t.szText[nMark - 1] == '!' || t.szText[nMark - 1] == '?')) nMark--;
    const int nNag = SuffixNag(t.szText.c_str() + nMark);
    PgnMove& added = line.moves.emplace_back();
    added.move = move;
    if (nNag) {
        if (!Spend(g, sizeof(int), t.nLine)) return false;
        added.nags.push_back(nNag);
    }
    before = pos;
    MakeMove(move, pos);
    nPly++;
    return true;
}

// Reads a line of moves from pos, up to its end: the result, the next
// game's tags or the end of the file for the main line, ')' for a variation.
static int ReadLine(GameReading& g, Position pos, PgnLine& line, int nDepth, uint32_t nPly, uint32_t nOpenLine) {
    Position before = pos;  // where the line's last move was played: its variations start there
    for (;;) {
        PgnToken& t = TakeToken(g);
        const uint32_t nLine = t.nLine;
        switch (t.nType) {
        case TOKEN_COMMENT:
            if (t.bBinary) return Fail(g, FAULT_NOT_TEXT, nLine, "not PGN text: a NUL byte in a comment");
            if (t.bOpen)
                return Fail(g, FAULT_IN_MOVETEXT, nLine, "truncated game: a comment not closed at the end of the file");
            if (t.bTooLong)
                return Fail(g, FAULT_IN_MOVETEXT, nLine, "a comment longer than %u bytes", (unsigned)PGN_MAX_COMMENT);
            if (!Spend(g, t.szText.size() + sizeof(std::string), nLine)) return LINE_FAILED;
            (line.moves.empty() ? line.comments : line.moves.back().comments).push_back(std::move(t.szText));
            break;
        case TOKEN_NUMBER:
            break;
        case TOKEN_NAG:
            if (t.nNag < 0) return Fail(g, FAULT_IN_MOVETEXT, nLine, "an annotation glyph above $%d", MAX_NAG);
            // one before the line's first move annotates nothing
            if (line.moves.empty()) break;
            if (!Spend(g, sizeof(int), nLine)) return LINE_FAILED;
            line.moves.back().nags.push_back(t.nNag);
            break;
        case TOKEN_SYMBOL:
            if (!ReadMove(g, t, pos, before, line, nDepth, nPly)) return LINE_FAILED;
            break;
        case TOKEN_OPEN: {
            if (line.moves.empty()) return Fail(g, FAULT_IN_MOVETEXT, nLine, "a variation before any move");
            if (nDepth >= PGN_MAX_DEPTH)
                return Fail(g, FAULT_IN_MOVETEXT, nLine, "variations nested deeper than %d", PGN_MAX_DEPTH);
            if (++g.nMoves > PGN_MAX_MOVES)
                return Fail(g, FAULT_IN_MOVETEXT, nLine, "more than %u moves and variations", (unsigned)PGN_MAX_MOVES);
            PgnLine& variation = line.moves.back().variations.emplace_back();
            if (ReadLine(g, before, variation, nDepth + 1, nPly - 1, nLine) == LINE_FAILED) return LINE_FAILED;
            break;
        }
        case TOKEN_CLOSE:
            if (nDepth == 0) return Fail(g, FAULT_IN_MOVETEXT, nLine, "a ) that closes no variation");
            return LINE_CLOSED;
        case TOKEN_RESULT:
            if (nDepth > 0)
                return Fail(g, FAULT_IN_MOVETEXT, nLine, "the result %s inside a variation", t.szText.c_str());
            return LINE_RESULT;
        case TOKEN_TAG:
            // the '[' is still to be read: it begins the next game
            if (!t.bLineStart) return Fail(g, FAULT_IN_MOVETEXT, nLine, "a [ inside the movetext");
            if (nDepth > 0) return Fail(g, FAULT_IN_MOVETEXT, nOpenLine, "a variation not closed before the next game");
            return LINE_NEXT_GAME;
        case TOKEN_END:
            if (nDepth > 0)
                return Fail(g, FAULT_IN_MOVETEXT, nOpenLine,
                            "truncated game: a variation not closed at the end of the file");
            return LINE_FILE_END;
        case TOKEN_BINARY:
            return Fail(g, FAULT_NOT_TEXT, nLine, "not PGN text: byte 0x%02X", t.nNag);
        default:
            return Fail(g, FAULT_IN_MOVETEXT, nLine, "unexpected character '%s'", t.szText.c_str());
        }
    }
}

// After a fault: passes over the rest of the game, the tag section's rest
// too when the fault was in it, to the token after its result or to the next
// game's tags; bytes that are no text, everything up to the next tag section.
static void SkipRestOfGame(GameReading& g) {
    PgnReader& r = g.reader;
    bool bMovetext = g.nFault == FAULT_IN_MOVETEXT;
    if (g.nFault == FAULT_NOT_TEXT) {
        g.bHeld = 0;
        SkipToTags(r);
        return;
    }
    for (;;) {
        const PgnToken& t = PeekToken(g);
        if (t.nType == TOKEN_END) return;
        if (t.nType == TOKEN_TAG && bMovetext && t.bLineStart) return;
        TakeToken(g);
        if (t.nType == TOKEN_TAG) {
            SkipLine(r);
            continue;
        }
        if (t.nType == TOKEN_RESULT) return;
        if (t.nType == TOKEN_BINARY || t.bBinary || t.bTooLong) {
            SkipToTags(r);
            return;
        }
        bMovetext = true;
    }
}

static void ClearGame(PgnGame& game) {
    game.tags.clear();
    game.szFen.clear();
    game.bChess960 = 0;
    game.moves = PgnLine{};
    game.szResult.clear();
    game.nGame = 0;
    game.nLine = 0;
}

// The game after its first token: tags, the start position, the moves.
static int ReadGameBody(GameReading& g, std::vector<std::string>& before, size_t nBeforeText) {
    PgnGame& game = g.game;
    while (PeekToken(g).nType == TOKEN_TAG) {
        TakeToken(g);
        if (!ReadTag(g)) {
            SkipLine(g.reader);
            return PGN_BAD_GAME;
        }
    }
    // comments between the last game and this one, when this one has no
    // tags to begin with
    if (game.tags.empty())
        game.moves.comments = std::move(before);
    else
        g.nText -= nBeforeText;
    Position start;
    if (!SetupFromTags(g, start)) return PGN_BAD_GAME;
    const int nEnd = ReadLine(g, start, game.moves, 0, StartPly(game, start), 0);
    if (nEnd == LINE_FAILED) return PGN_BAD_GAME;
    if (nEnd == LINE_RESULT) {
        game.szResult = g.token.szText;
        return PGN_GAME;
    }
    game.szResult = '*';
    for (const PgnTag& tag : game.tags)
        if (tag.szName == "Result" && (tag.szValue == "1-0" || tag.szValue == "0-1" || tag.szValue == "1/2-1/2"))
            game.szResult = tag.szValue;
    return PGN_GAME;
}

int ReadPgnGame(PgnReader& reader, PgnGame& game, PgnError& error) {
    ClearGame(game);
    error = PgnError{};
    GameReading g{reader, game, error, PgnToken{}, 0, 0, 0, FAULT_IN_MOVETEXT, 0};

    // Comments before the game's first token belong to no game, unless the
    // game is movetext alone; one too long, or too many, begin a game that
    // they make unreadable.
    std::vector<std::string> before;
    uint32_t nBeforeLine = 0;
    for (;;) {
        PgnToken& t = PeekToken(g);
        const size_t nCost = t.szText.size() + sizeof(std::string);
        if (t.nType != TOKEN_COMMENT || t.bTooLong || t.bOpen || t.bBinary || g.nText + nCost > PGN_MAX_GAME_TEXT)
            break;
        g.nText += nCost;
        if (before.empty()) nBeforeLine = t.nLine;
        before.push_back(std::move(t.szText));
        TakeToken(g);
    }
    const PgnToken& first = PeekToken(g);
    if (first.nType == TOKEN_END) return PGN_END;
    game.nGame = error.nGame = ++reader.nGame;
    game.nLine = before.empty() || first.nType == TOKEN_TAG ? first.nLine : nBeforeLine;
    const int nVerdict = ReadGameBody(g, before, g.nText);
    if (nVerdict == PGN_BAD_GAME) SkipRestOfGame(g);
    return nVerdict;
}

// ---- writing

// Movetext in lines of at most MOVETEXT_WIDTH characters, broken between
// words. A word waits in szWord until the next comes, so that a ')' can
// still join it.
struct MovetextWriter {
    std::string& out;
    size_t nLineStart;     // where the line being written begins in out
    std::string szWord;    // the word not written yet
    std::string szPrefix;  // what the next word begins with: "(" of a variation
    bool bWordEndsLine;    // szWord is a ';' comment: nothing may follow it on its line
    bool bBreak;           // the next word begins a line
};

static void FlushWord(MovetextWriter& w) {
    if (w.szWord.empty()) return;
    const size_t nColumn = w.out.size() - w.nLineStart;
    if (nColumn > 0 && (w.bBreak || nColumn + 1 + w.szWord.size() > MOVETEXT_WIDTH)) {
        w.out += '\n';
        w.nLineStart = w.out.size();
    } else if (nColumn > 0) {
        w.out += ' ';
    }
    // a line that begins with '%' is one the readers pass over
    if (w.out.size() == w.nLineStart && w.szWord[0] == '%') w.out += ' ';
    w.out += w.szWord;
    w.szWord.clear();
    w.bBreak = w.bWordEndsLine;
    w.bWordEndsLine = false;
}

static void PutWord(MovetextWriter& w, const std::string& szWord) {
    FlushWord(w);
    w.szWord = w.szPrefix + szWord;
    w.szPrefix.clear();
}

// Ends a variation: its ')' joins the last word, unless that is a ';'
// comment or there is none.
static void CloseVariation(MovetextWriter& w) {
    if (!w.szPrefix.empty() || w.bWordEndsLine)
        PutWord(w, ")");
    else
        w.szWord += ')';
}

// A comment in braces, its words where the lines break; one that holds a '}'
// (it came after ';') after ';' again, to the end of its line.
static void PutComment(MovetextWriter& w, const std::string& szText) {
    if (szText.find('}') != std::string::npos) {
        PutWord(w, "; " + szText);
        w.bWordEndsLine = true;
        return;
    }
    size_t at = 0;
    std::string szOpen = "{";
    while (at < szText.size()) {
        size_t space = szText.find(' ', at);
        if (space == std::string::npos) space = szText.size();
        PutWord(w, szOpen + szText.substr(at, space - at));
        szOpen.clear();
        at = space + 1;
    }
    if (!szOpen.empty()) PutWord(w, "{");
    w.szWord += '}';
}

static void WriteMoves(MovetextWriter& w, Position pos, const PgnLine& line, uint32_t nPly) {
    bool bNumber = true;  // the next Black move needs its number
    for (const std::string& szComment : line.comments) PutComment(w, szComment);
    for (const PgnMove& played : line.moves) {
        Move move;
        // a move that is not legal where it stands ends its line
        if (!FindLegalMove(pos, played.move, move)) break;
        char szNumber[16];
        if (pos.nSideToMove == WHITE || bNumber) {
            std::snprintf(szNumber, sizeof szNumber, "%u.%s", nPly / 2 + 1, pos.nSideToMove == WHITE ? "" : "..");
            PutWord(w, szNumber);
        }
        char szSan[SAN_SIZE];
        PutWord(w, WriteSan(pos, move, szSan));
        bNumber = !played.nags.empty() || !played.comments.empty() || !played.variations.empty();
        for (int nNag : played.nags) {
            char szNag[16];
            std::snprintf(szNag, sizeof szNag, "$%d", nNag);
            PutWord(w, szNag);
        }
        for (const std::string& szComment : played.comments) PutComment(w, szComment);
        for (const PgnLine& variation : played.variations) {
            FlushWord(w);
            w.szPrefix = '(';
            WriteMoves(w, pos, variation, nPly);
            CloseVariation(w);
        }
        MakeMove(move, pos);
        nPly++;
    }
}

void WritePgnGame(const PgnGame& game, std::string& out) {
    for (const PgnTag& tag : game.tags) {
        out += '[';
        out += tag.szName;
        out += " \"";
        for (char c : tag.szValue) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += "\"]\n";
    }
    if (!game.tags.empty()) out += '\n';
    MovetextWriter w{out, out.size(), std::string(), std::string(), false, false};
    Position start;
    if (SetupPgnStart(game, start) == 0) WriteMoves(w, start, game.moves, StartPly(game, start));
    PutWord(w, game.szResult.empty() ? "*" : game.szResult);
    FlushWord(w);
    out += "\n\n";
}

// ---- counting

uint64_t CountPgnGames(FILE* file) {
    fpos_t where;
    const bool bSeekable = std::fgetpos(file, &where) == 0;
    PgnReader r;
    StartPgnReader(r, file, "");
    enum { BETWEEN_GAMES, IN_TAGS, IN_MOVETEXT };
    int nState = BETWEEN_GAMES;
    int nDepth = 0;  // variations open: a result inside one ends no game
    uint64_t nGames = 0;
    for (int c = PeekChar(r); c >= 0; c = PeekChar(r)) {
        if (c == '%' && r.bColumnZero) {
            SkipLine(r);
        } else if (IsSpace(c) || c == '.') {
            TakeChar(r);
        } else if (c == '[') {
            // a tag line; after movetext, the next game's when it begins its line
            if (nState != IN_TAGS && (nState == BETWEEN_GAMES || r.bLineBlank)) {
                nGames++;
                nState = IN_TAGS;
                nDepth = 0;
            }
            SkipLine(r);
        } else if (c == '{') {
            while (c >= 0 && c != '}') c = TakeChar(r);
        } else if (c == ';') {
            SkipLine(r);
        } else {
            // a word: its result ends the game, anything else is movetext
            std::string szWord;
            szWord += (char)TakeChar(r);
            if (IsLetterOrDigit(c) || c == '-')
                for (int d = PeekChar(r); IsSymbolChar(d) || d == '/' || d == '!' || d == '?'; d = PeekChar(r)) {
                    TakeChar(r);
                    if (szWord.size() < 8) szWord += (char)d;
                }
            const bool bResult = szWord == "*" || szWord == "1-0" || szWord == "0-1" || szWord == "1/2-1/2";
            if (nState == BETWEEN_GAMES) {
                nGames++;
                nDepth = 0;
            }
            nDepth += c == '(' ? 1 : c == ')' && nDepth > 0 ? -1 : 0;
            nState = bResult && nDepth == 0 ? BETWEEN_GAMES : IN_MOVETEXT;
        }
    }
    if (bSeekable) std::fsetpos(file, &where);
    return nGames;
}
