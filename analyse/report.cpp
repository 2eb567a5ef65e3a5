/*
 * Writes the analysis of chess games as HTML pages, one for each game and an index over them.
 * WriteGamePage builds its page in one string and puts an IndexRow, coded as a comment, near the
 * top; ReadGamePageRow reads that row back later, and WriteIndexPage lists the rows it is given.
 * The writer and the reader of the row must agree on keys, coding and number format. Both kinds of
 * page go to disk through WritePageFile, and failure comes back as -1.
 */
#include "analyse/report.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analyse/svg.h"
#include "board/board.h"
#include "core/platform.h"

// The third line of every game page, inside its html element: its index
// row, so that the index can be made again from the pages alone.
const char* const rowMarker = "<!-- vardeno-analyse row:";

// How far into a page its row is looked for, and the longest line read.
const int rowSearchLines = 4;
// 67,108,864 bytes: a bound on the memory ReadLine takes for a file without line ends.
const size_t rowLineLimit = 1 << 26;

// Indexed by judgement, as judgementMarks is: the order must follow JUDGED_GOOD to JUDGED_BLUNDER,
// entry 0 being the one that shows nothing.
const char* const judgementNames[4] = {"", "Inaccuracy", "Mistake", "Blunder"};
const char* const judgementMarks[4] = {"", "?!", "?", "?\?"};

// What the pages share: one sheet, inline, generic fonts only.
const char* const pageStyle =
    "body{margin:0;background:#eef0f3;color:#1d2330;font:15px/1.45 sans-serif}\n"
    "main{max-width:1000px;margin:0 auto;padding:18px 32px 36px;background:#fff;min-height:100vh;"
    "box-shadow:0 0 0 1px #dfe3ea}\n"
    "a{color:#1b5fa8;text-decoration:none}a:hover{text-decoration:underline}\n"
    "nav{font-size:14px;margin:0 0 10px}\n"
    "h1{font-size:28px;line-height:1.2;margin:2px 0 6px;font-weight:700}\n"
    "h2{font-size:16px;margin:26px 0 10px;padding-bottom:4px;border-bottom:1px solid #e3e6ec;color:#394150;"
    "text-transform:uppercase;letter-spacing:.05em}\n"
    ".number{margin:0;color:#6b7280;font-size:13px;text-transform:uppercase;letter-spacing:.06em}\n"
    ".meta{margin:0;color:#4b5563}.meta b{color:#1d2330}\n"
    ".elo{color:#6b7280;font-weight:400;font-size:20px}\n"
    "table{border-collapse:collapse}\n"
    "th{font-weight:600;color:#4b5563;font-size:13px}\n"
    ".summary th,.summary td{padding:6px 14px;border-bottom:1px solid #e6e8ee;text-align:right}\n"
    ".summary .name{text-align:left}\n"
    ".num{text-align:right;font-variant-numeric:tabular-nums}\n"
    ".swatch{display:inline-block;width:11px;height:11px;border-radius:2px;border:1px solid #6b7280;"
    "margin-right:7px;vertical-align:-1px}\n"
    "svg.graph{width:100%;height:auto;display:block}\n"
    "svg text{font-family:sans-serif;font-size:12px;fill:#4b5563}\n"
    "svg text.axis{font-size:13px;fill:#1d2330}\n"
    "svg text.coord{font-size:11px;fill:#5b6070}\n"
    ".legend{font-size:13px;color:#4b5563;margin:6px 0 0}\n"
    ".dot{display:inline-block;width:10px;height:10px;border-radius:50%;margin:0 5px 0 14px;vertical-align:-1px}\n"
    ".moves{width:100%}\n"
    ".moves td{padding:3px 10px;vertical-align:baseline}\n"
    ".moves tr.odd td{background:#f7f8fa}\n"
    ".moves td.no{color:#6b7280;text-align:right;width:3em}\n"
    ".moves td.ply{width:12em}\n"
    ".san{font-weight:600}\n"
    ".eval{color:#6b7280;font-family:monospace;font-size:13px;margin-left:10px}\n"
    ".j1{color:#a07800}.j2{color:#d06000}.j3{color:#c41d1d}\n"
    ".card{display:flex;gap:22px;align-items:flex-start;margin:8px 0 16px;padding:14px;border:1px solid #e1e4ea;"
    "border-radius:6px;background:#fafbfc}\n"
    ".card.j2{border-left:5px solid #f07c00}.card.j3{border-left:5px solid #d62828}\n"
    ".card svg{flex:none}\n"
    ".note{color:#1d2330;max-width:420px}.note p{margin:0 0 9px}\n"
    ".note .title{font-size:17px;font-weight:700}\n"
    ".badge{display:inline-block;padding:1px 9px;border-radius:10px;color:#fff;font-size:12px;font-weight:700;"
    "margin-right:8px;vertical-align:2px}\n"
    ".badge.j2{background:#f07c00}.badge.j3{background:#d62828}\n"
    ".line{font-family:monospace;font-size:13px;color:#394150}\n"
    ".key{display:inline-block;width:20px;height:7px;border-radius:3px;vertical-align:middle;margin:0 5px 0 0}\n"
    ".keys{font-size:13px;color:#4b5563}\n"
    ".index{width:100%}\n"
    ".index th,.index td{padding:5px 8px;border-bottom:1px solid #e6e8ee;text-align:left}\n"
    ".index td.num,.index th.num{text-align:right}\n"
    ".index tbody tr:nth-child(odd) td{background:#f7f8fa}\n"
    ".index th.group{text-align:center;border-bottom:1px solid #c9ced8}\n"
    ".index .sep{border-left:1px solid #e0e3ea}\n"
    "footer{margin-top:28px;font-size:14px}\n";

// The first tag of that name wins. An absent tag and one with an empty value both come back as an
// empty string, which the callers treat as not given.
static std::string TagValue(const std::vector<PgnTag>& tags, const char* szName) {
    for (const PgnTag& tag : tags)
        if (tag.szName == szName) return tag.szValue;
    return "";
}

// AppendEscaped adds to a string that exists already; the value returned here can stand inside a
// longer concatenation.
static std::string Escaped(const std::string& szText) {
    std::string out;
    AppendEscaped(out, szText);
    return out;
}

// A name as the heading shows it: "?" for one the game does not give.
static std::string ShownName(const std::string& szName) { return szName.empty() ? "?" : Escaped(szName); }

// The format must take exactly one double. snprintf cuts a result at 63 characters; the longest
// that %.17g makes, such as -1.7976931348623157e+308, takes 24.
static std::string Formatted(const char* szFormat, double d) {
    char sz[64];
    std::snprintf(sz, sizeof sz, szFormat, d);
    return sz;
}

// Pads with zeros to six digits, so names sort in the order of the games up to 999999: 42 gives
// game-000042.html, while 1234567 keeps its seven digits. ReadGamePageRow and the index links find
// a page by this name alone, so another pattern would cut off the pages already written.
std::string GamePageName(uint64_t nGame) {
    std::string szNumber = std::to_string(nGame);
    if (szNumber.size() < 6) szNumber.insert(0, 6 - szNumber.size(), '0');
    return "game-" + szNumber + ".html";
}

IndexRow MakeIndexRow(const GameReport& game) {
    IndexRow row{};
    row.nGame = game.nGame;
    row.szWhite = TagValue(game.tags, "White");
    row.szBlack = TagValue(game.tags, "Black");
    row.szEvent = TagValue(game.tags, "Event");
    row.szDate = TagValue(game.tags, "Date");
    // game.szResult goes before the Result tag. Where neither has a value the row's result stays
    // empty, which the game page shows as * and the index as a blank.
    row.szResult = game.szResult.empty() ? TagValue(game.tags, "Result") : game.szResult;
    row.nPlies = (int)game.plies.size();
    row.sides[WHITE] = game.sides[WHITE];
    row.sides[BLACK] = game.sides[BLACK];
    return row;
}

// row comment

// Text inside the row's comment: every byte that could end the comment, or
// split the row, or is not plain ASCII, as %XX; so no "--" or ">" appears.
static void AppendRowText(std::string& out, const std::string& szText) {
    // The unsigned type matters: as a signed char, 0xC3 would reach %02X as FFFFFFC3 and be cut to
    // %FF. This way an é in UTF-8 becomes %C3%A9, and the result 1-0 becomes 1%2D0.
    for (unsigned char c : szText) {
        // The percent sign is coded too, or a text holding %41 would read back as A.
        if (c < 0x20 || c >= 0x7f || c == '%' || c == '"' || c == '-' || c == '<' || c == '>' || c == '&') {
            char sz[4];
            std::snprintf(sz, sizeof sz, "%%%02X", c);
            out += sz;
        } else {
            out += (char)c;
        }
    }
}

// Capitals only, because AppendRowText writes its codes with %02X; a lower-case digit fails the
// row.
static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The reverse of AppendRowText. A code cut short or with a wrong digit fails the whole text, and
// szText is then left half filled, so it must not be used after -1.
static int ReadRowText(const std::string& szCoded, std::string& szText) {
    szText.clear();
    for (size_t i = 0; i < szCoded.size(); i++) {
        if (szCoded[i] != '%') {
            szText += szCoded[i];
            continue;
        }
        // Both digits must lie inside the text: for %2D the size is 3 and i + 2 is 2, which
        // passes; for %2 the size is 2, which fails.
        if (i + 2 >= szCoded.size()) return -1;
        const int high = HexDigit(szCoded[i + 1]), low = HexDigit(szCoded[i + 2]);
        if (high < 0 || low < 0) return -1;
        szText += (char)(high * 16 + low);
        i += 2;
    }
    return 0;
}

// The averages go out with 17 digits, so that they read back as the same
// double and the index made again prints exactly what the first one did.
static std::string RowComment(const IndexRow& row) {
    // A blank stands before each key and before the closing -->, because ReadRowComment ends an
    // unquoted number at the next blank. Texts may hold blanks themselves and are quoted instead.
    std::string out = rowMarker;
    out += " game=" + std::to_string(row.nGame) + " plies=" + std::to_string(row.nPlies);
    const char* const names[5] = {"white", "black", "event", "date", "result"};
    const std::string* const texts[5] = {&row.szWhite, &row.szBlack, &row.szEvent, &row.szDate, &row.szResult};
    for (int i = 0; i < 5; i++) {
        out += std::string(" ") + names[i] + "=\"";
        AppendRowText(out, *texts[i]);
        out += "\"";
    }
    for (int side = WHITE; side <= BLACK; side++) {
        const SideSummary& s = row.sides[side];
        const std::string who = side == WHITE ? " white_" : " black_";
        out += who + "moves=" + std::to_string(s.nMoves) + who + "acpl=" + Formatted("%.17g", s.dAverageLoss) + who +
               "inaccuracies=" + std::to_string(s.nInaccuracies) + who + "mistakes=" + std::to_string(s.nMistakes) +
               who + "blunders=" + std::to_string(s.nBlunders);
    }
    return out + " -->";
}

// Takes a value only if strtoll uses all of it and the number lies from nLow to nHigh. n may have
// changed even when -1 is returned.
static int ReadInteger(const std::string& szValue, long long nLow, long long nHigh, long long& n) {
    if (szValue.empty() || szValue.size() > 20) return -1;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an older error would reject a good
    // number.
    errno = 0;
    n = std::strtoll(szValue.c_str(), &end, 10);
    return *end || errno || n < nLow || n > nHigh ? -1 : 0;
}

// Reads what RowComment wrote, and strictly: the keys may come in another order, but each must be
// there exactly once, and an unknown one fails the row. The values are collected as text first and
// converted afterwards, and row is set only when all of them are good.
static int ReadRowComment(const std::string& szLine, IndexRow& row) {
    if (szLine.compare(0, std::strlen(rowMarker), rowMarker) != 0) return -1;
    // A key's place here is its index into values below: 0 and 1 are numbers, 2 to 6 texts, then
    // come five for each side. A new key has to fit that numbering and be written by RowComment,
    // and pages written without it would no longer read.
    const char* const keys[] = {"game",           "plies",           "white",          "black",
                                "event",          "date",            "result",         "white_moves",
                                "white_acpl",     "white_inaccuracies", "white_mistakes", "white_blunders",
                                "black_moves",    "black_acpl",      "black_inaccuracies", "black_mistakes",
                                "black_blunders"};
    const int nKeys = sizeof keys / sizeof keys[0];
    std::string values[nKeys];
    bool found[nKeys] = {};

    size_t at = std::strlen(rowMarker);
    for (;;) {
        while (at < szLine.size() && szLine[at] == ' ') at++;
        // The end mark must be the whole rest of the line. A line cut off before it runs out of an
        // equals sign, a closing quote or a blank, and returns -1.
        if (szLine.compare(at, std::string::npos, "-->") == 0) break;
        const size_t equals = szLine.find('=', at);
        if (equals == std::string::npos) return -1;
        const std::string szKey = szLine.substr(at, equals - at);
        size_t end;
        std::string szValue;
        if (equals + 1 < szLine.size() && szLine[equals + 1] == '"') {
            // The next quote is the closing one, since AppendRowText writes a quote inside the
            // text as %22.
            end = szLine.find('"', equals + 2);
            if (end == std::string::npos || ReadRowText(szLine.substr(equals + 2, end - equals - 2), szValue) != 0)
                return -1;
            end++;
        } else {
            // An unquoted number needs a blank after it; the last one has the blank in front of
            // -->.
            end = szLine.find(' ', equals + 1);
            if (end == std::string::npos) return -1;
            szValue = szLine.substr(equals + 1, end - equals - 1);
        }
        int k = 0;
        while (k < nKeys && szKey != keys[k]) k++;
        if (k == nKeys || found[k]) return -1;
        found[k] = true;
        values[k] = szValue;
        at = end;
    }
    for (int k = 0; k < nKeys; k++)
        if (!found[k]) return -1;

    IndexRow read{};
    long long n;
    if (ReadInteger(values[0], 0, 0x7fffffffffffffffLL, n) != 0) return -1;
    read.nGame = (uint64_t)n;
    if (ReadInteger(values[1], 0, 0x7fffffff, n) != 0) return -1;
    read.nPlies = (int)n;
    read.szWhite = values[2];
    read.szBlack = values[3];
    read.szEvent = values[4];
    read.szDate = values[5];
    read.szResult = values[6];
    for (int side = WHITE; side <= BLACK; side++) {
        // With WHITE as 0 and BLACK as 1 this gives 7 or 12, the places of white_moves and
        // black_moves in keys. The average at base + 1 is missing from countKeys because it is a
        // double and is read apart.
        const int base = 7 + 5 * side;
        SideSummary& s = read.sides[side];
        int* const counts[4] = {&s.nMoves, &s.nInaccuracies, &s.nMistakes, &s.nBlunders};
        const int countKeys[4] = {base, base + 2, base + 3, base + 4};
        for (int i = 0; i < 4; i++) {
            if (ReadInteger(values[countKeys[i]], 0, 0x7fffffff, n) != 0) return -1;
            *counts[i] = (int)n;
        }
        const std::string& szAverage = values[base + 1];
        char* end = nullptr;
        s.dAverageLoss = std::strtod(szAverage.c_str(), &end);
        // *end is not zero when something follows the number. The empty value needs its own test:
        // strtod would stop at the terminating zero at once, and the average would pass as 0.
        if (szAverage.empty() || *end) return -1;
    }
    row = read;
    return 0;
}

// files

static std::string PathOf(const std::string& szFolder, const std::string& szName) {
    // Without a folder the bare name is used, which means the current directory.
    if (szFolder.empty()) return szName;
    const char last = szFolder.back();
    return last == '/' || last == '\\' ? szFolder + szName : szFolder + PATH_SEPARATOR + szName;
}

// Writes the whole text under a name of its own first, then renames it: a
// run stopped in the middle leaves the page as it was, or no page, never a
// part of one.
static int WritePageFile(const std::string& szFolder, const std::string& szName, const std::string& text) {
    const std::string szPath = PathOf(szFolder, szName);
    const std::string szPart = szPath + ".part";
    // Binary mode, so that the C library leaves the line ends alone and the file holds the string
    // byte for byte.
    FILE* file = std::fopen(szPart.c_str(), "wb");
    if (!file) return -1;
    bool bOk = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first in the condition so that the file is closed even after a short write.
    // Its result counts as well, since buffered bytes may meet a full disk only here.
    bOk = std::fclose(file) == 0 && bOk;
#ifdef _WIN32
    // Windows renames onto no existing file.
    if (bOk) std::remove(szPath.c_str());
#endif
    // After a failed write the rename is skipped, so an older page stays and only the .part file
    // goes.
    if (!bOk || std::rename(szPart.c_str(), szPath.c_str()) != 0) {
        std::remove(szPart.c_str());
        return -1;
    }
    return 0;
}

// One line of the file, without its end; -1 at the end of the file or past
// the longest line.
static int ReadLine(FILE* file, std::string& szLine) {
    szLine.clear();
    // An int, so that EOF differs from the byte 0xFF.
    int c;
    while ((c = std::getc(file)) != EOF && c != '\n') {
        if (szLine.size() >= rowLineLimit) return -1;
        szLine += (char)c;
    }
    // A last line without a line end still counts; only the end of the file with nothing read
    // before it is a failure. An empty line inside the file gives 0 and an empty string.
    if (c == EOF && szLine.empty()) return -1;
    // ReadRowComment wants --> to be the last characters, so a page with CRLF line ends would fail
    // if the \r stayed.
    if (!szLine.empty() && szLine.back() == '\r') szLine.pop_back();
    return 0;
}

// Gives 0 only if the page opens, has a marker line near its top, and that row reads well and
// carries the number asked for. In every other case it gives -1 and leaves row untouched, without
// telling the cases apart.
int ReadGamePageRow(const std::string& szFolder, uint64_t nGame, IndexRow& row) {
    FILE* file = std::fopen(PathOf(szFolder, GamePageName(nGame)).c_str(), "rb");
    if (!file) return -1;
    std::string szLine;
    int nResult = -1;
    for (int i = 0; i < rowSearchLines && ReadLine(file, szLine) == 0; i++) {
        if (szLine.compare(0, std::strlen(rowMarker), rowMarker) != 0) continue;
        IndexRow read;
        // The number is compared so that a page copied or renamed to another game's file name is
        // not taken for that game.
        if (ReadRowComment(szLine, read) == 0 && read.nGame == nGame) {
            row = read;
            nResult = 0;
        }
        // The first marker line decides: after a bad row no other one is looked for.
        break;
    }
    std::fclose(file);
    return nResult;
}

// the game page

static std::string HeadOf(const std::string& szTitle) {
    // szTitle goes in as it is, so it must be escaped already.
    return "<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           szTitle + "</title>\n<style>\n" + pageStyle + "</style>\n</head>\n";
}

// An evaluation after a move, White's view: "+0.35", "−1.20", "#3", "#−2";
// "mate" where the move mated; empty without a score.
static std::string EvalText(const PlyReport& ply) {
    // The UTF-8 bytes of U+2212, the minus sign; HeadOf declares the page as UTF-8.
    const char* const minus = "\xe2\x88\x92";
    if (!ply.bAnalysed) return "";
    // In this branch nScoreAfter is a distance to mate and is printed whole, not divided by 100 as
    // below. Zero is taken out first, as it has no sign to show.
    if (ply.bMateAfter) {
        if (ply.nScoreAfter == 0) return "mate";
        return ply.nScoreAfter > 0 ? "#" + std::to_string(ply.nScoreAfter)
                                   : "#" + std::string(minus) + std::to_string(-(long long)ply.nScoreAfter);
    }
    if (ply.nScoreAfter == 0) return "0.00";
    // The sign is taken off here and put on by hand, so that the minus is the same character as in
    // a mate score: -120 gives 1.20, and the next line adds the minus.
    const std::string szPawns = Formatted("%.2f", std::fabs(ply.nScoreAfter / 100.0));
    return (ply.nScoreAfter > 0 ? "+" : minus) + szPawns;
}

// "23." for White's move, "23..." for Black's.
static std::string MoveNumberText(const PlyReport& ply) {
    return std::to_string(ply.nMoveNumber) + (ply.nSide == WHITE ? "." : "...");
}

static void AppendPlyCell(const std::vector<PlyReport>& plies, size_t i, std::string& out) {
    const PlyReport& ply = plies[i];
    // A judgement outside the known range is shown as a good move, because the value is used as an
    // index into judgementMarks.
    const int nJudgement = ply.nJudgement >= JUDGED_GOOD && ply.nJudgement <= JUDGED_BLUNDER ? ply.nJudgement : 0;
    // Ids count from 1: the ply at index 0 is ply-1, and its card, if it has one, is diagram-1.
    out += "<td class=\"ply\" id=\"ply-" + std::to_string(i + 1) + "\"><span class=\"san";
    if (nJudgement != JUDGED_GOOD) out += " j" + std::to_string(nJudgement);
    out += "\">" + Escaped(ply.szSan) + judgementMarks[nJudgement] + "</span>";
    const std::string szEval = EvalText(ply);
    if (!szEval.empty()) out += "<span class=\"eval\">" + szEval + "</span>";
    out += "</td>";
}

// The card under a mistake or a blunder: the position before it with both
// moves drawn, what it cost, the engine's move and line.
static void AppendMistakeCard(const std::vector<PlyReport>& plies, size_t i, std::string& out) {
    const PlyReport& ply = plies[i];
    // Used as an index without a check: AppendMoveList calls this for mistakes and blunders alone.
    const int nJudgement = ply.nJudgement;
    const std::string szJ = std::to_string(nJudgement);
    out += "<tr class=\"detail\"><td></td><td colspan=\"3\"><div class=\"card j" + szJ + "\" id=\"diagram-" +
           std::to_string(i + 1) + "\">\n";
    const bool bBest = !ply.szBestSan.empty();
    // Different for each card on the page, as i is: index 6 gives d7.
    std::string szId = "d";
    szId += std::to_string(i + 1);
    DrawBoardDiagram(ply.szFenBefore, ply.nFrom, ply.nTo, bBest ? ply.nBestFrom : NO_ARROW,
                     bBest ? ply.nBestTo : NO_ARROW, szId, out);
    out += "<div class=\"note\">\n<p class=\"title\"><span class=\"badge j" + szJ + "\">" +
           judgementNames[nJudgement] + "</span>" + MoveNumberText(ply) + " " + Escaped(ply.szSan) +
           judgementMarks[nJudgement] + "</p>\n";
    const char* const szMover = ply.nSide == WHITE ? "White" : "Black";
    if (ply.bAnalysed) {
        // dWhiteChance is White's share, so Black's is the rest up to 1. The score before the move
        // is got by adding the loss back: with Black to move, dWhiteChance 0.70 and dLoss 0.25
        // give 0.30 after and 0.55 before, shown as a fall from 55% to 30%. The sum is capped at
        // 1, so no more than 100% is shown.
        const double dAfter = ply.nSide == WHITE ? ply.dWhiteChance : 1.0 - ply.dWhiteChance;
        const double dBefore = dAfter + ply.dLoss > 1 ? 1.0 : dAfter + ply.dLoss;
        // The percentages are the mover's own, but EvalText keeps to White's view: a plus after
        // Black's move is bad for Black.
        out += std::string("<p>") + szMover + "&#39;s expected score falls from " + Formatted("%.0f%%", 100 * dBefore) +
               " to " + Formatted("%.0f%%", 100 * dAfter) + ". Evaluation after the move: " + EvalText(ply) +
               ".</p>\n";
    }
    // Without an engine move this paragraph, its line and the colour key below stay out, just as
    // the second arrow does above.
    if (bBest) {
        out += "<p>The engine&#39;s move: <span class=\"san\">" + Escaped(ply.szBestSan) + "</span></p>\n";
        if (!ply.szBestLine.empty()) out += "<p class=\"line\">" + Escaped(ply.szBestLine) + "</p>\n";
    }
    out += std::string("<p class=\"keys\"><span class=\"key\" style=\"background:") + PLAYED_ARROW_COLOUR +
           "\"></span>played";
    if (bBest)
        out += std::string(" &#160; <span class=\"key\" style=\"background:") + BEST_ARROW_COLOUR +
               "\"></span>the engine&#39;s move";
    out += std::string(" &#160; ") + szMover + " to move</p>\n</div>\n</div></td></tr>\n";
}

static void AppendMoveList(const std::vector<PlyReport>& plies, std::string& out) {
    if (plies.empty()) {
        out += "<p>The game has no moves.</p>\n";
        return;
    }
    out += "<table class=\"moves\">\n";
    // Counts the move rows for the stripes. The cards are rows of the same table, so an nth-child
    // rule in the sheet would count them too.
    int nRows = 0;
    for (size_t i = 0; i < plies.size();) {
        // a row: White's move and Black's answer, or Black's move alone
        const size_t first = i;
        out += std::string("<tr") + (nRows++ % 2 == 0 ? " class=\"odd\"" : "") + "><td class=\"no\">" + std::to_string(plies[i].nMoveNumber) + ".</td>";
        // True where the list starts with Black's move, or where White's move of that number is
        // not there. A placeholder fills White's cell and i stays where it is.
        if (plies[i].nSide == BLACK) {
            out += "<td class=\"ply\">&#8230;</td>";
        } else {
            AppendPlyCell(plies, i, out);
            i++;
        }
        // After a placeholder i still equals first, so the test holds and Black's ply is taken:
        // each pass uses up at least one ply, and the loop ends. After White's move the answer is
        // taken only if side and number fit; otherwise the cell stays empty and the next ply opens
        // its own row. Plies 12 White, 12 Black, 13 White give two rows, the second with an empty
        // cell.
        if (i < plies.size() && plies[i].nSide == BLACK && plies[i].nMoveNumber == plies[first].nMoveNumber) {
            AppendPlyCell(plies, i, out);
            i++;
        } else {
            out += "<td class=\"ply\"></td>";
        }
        // A filler that makes four columns, as many as a card's row covers with one cell and one
        // of colspan 3.
        out += "<td></td></tr>\n";
        // From first up to i are the one or two plies of this row, so the card for White's move
        // comes below Black's answer and before Black's own card.
        for (size_t k = first; k < i; k++)
            if (plies[k].nJudgement == JUDGED_MISTAKE || plies[k].nJudgement == JUDGED_BLUNDER)
                AppendMistakeCard(plies, k, out);
    }
    out += "</table>\n";
}

static void AppendSummary(const GameReport& game, std::string& out) {
    out += "<table class=\"summary\">\n<thead><tr><th class=\"name\">Side</th><th class=\"name\">Player</th><th>Moves</th>"
           "<th>Average centipawn loss</th><th>Inaccuracies ?!</th><th>Mistakes ?</th><th>Blunders ?\?</th>"
           "</tr></thead>\n<tbody>\n";
    for (int side = WHITE; side <= BLACK; side++) {
        // Nothing is counted here: these are the figures that MakeIndexRow copies, so the page and
        // the index agree.
        const SideSummary& s = game.sides[side];
        out += std::string("<tr><td class=\"name\"><span class=\"swatch\" style=\"background:") +
               (side == WHITE ? "#fbfbf8" : "#2a2a2a") + "\"></span>" + (side == WHITE ? "White" : "Black") +
               "</td><td class=\"name\">" + ShownName(TagValue(game.tags, side == WHITE ? "White" : "Black")) +
               "</td><td class=\"num\">" + std::to_string(s.nMoves) + "</td><td class=\"num\">" +
               Formatted("%.1f", s.dAverageLoss) + "</td><td class=\"num j1\">" + std::to_string(s.nInaccuracies) +
               "</td><td class=\"num j2\">" + std::to_string(s.nMistakes) + "</td><td class=\"num j3\">" +
               std::to_string(s.nBlunders) + "</td></tr>\n";
    }
    out += "</tbody>\n</table>\n";
}

// "Carlsen (2850)": the name and the rating where the game gives one.
static std::string PlayerHeading(const GameReport& game, int side) {
    std::string out = ShownName(TagValue(game.tags, side == WHITE ? "White" : "Black"));
    const std::string szElo = TagValue(game.tags, side == WHITE ? "WhiteElo" : "BlackElo");
    // PGN writes ? for an unknown value and - for a player without a rating, so neither is shown.
    if (!szElo.empty() && szElo != "?" && szElo != "-") out += " <span class=\"elo\">(" + Escaped(szElo) + ")</span>";
    return out;
}

// The whole page is made in memory and written at the end, replacing a page of the same number.
// The result is that of WritePageFile.
int WriteGamePage(const GameReport& game, const std::string& szFolder) {
    const IndexRow row = MakeIndexRow(game);
    // The row has to stay within the first lines, as ReadGamePageRow looks at no more than four.
    // It is one line whatever the tags hold, because AppendRowText codes control characters.
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n" + RowComment(row) + "\n";
    out += HeadOf(ShownName(row.szWhite) + " &#8211; " + ShownName(row.szBlack) +
                  (row.szEvent.empty() ? "" : ", " + Escaped(row.szEvent)));
    out += "<body>\n<main>\n<nav><a href=\"index.html\">&#8592; All games</a></nav>\n<header>\n";
    out += "<p class=\"number\">Game " + std::to_string(game.nGame) + "</p>\n";
    out += "<h1>" + PlayerHeading(game, WHITE) + " &#8211; " + PlayerHeading(game, BLACK) + "</h1>\n";

    // the event, where and when, and the result
    std::string szMeta;
    const char* const metaTags[] = {"Event", "Site", "Round", "Date"};
    for (const char* szTag : metaTags) {
        const std::string szValue = TagValue(game.tags, szTag);
        if (szValue.empty() || szValue == "?" || szValue == "????.??.??") continue;
        if (!szMeta.empty()) szMeta += " &#183; ";
        szMeta += (std::strcmp(szTag, "Round") == 0 ? "round " : "") + Escaped(szValue);
    }
    // Only after at least one value, so that the line does not begin with a separator.
    if (!szMeta.empty()) szMeta += " &#183; ";
    szMeta += "<b>" + (row.szResult.empty() ? std::string("*") : Escaped(row.szResult)) + "</b>";
    out += "<p class=\"meta\">" + szMeta + "</p>\n</header>\n";

    out += "<h2>Summary</h2>\n";
    AppendSummary(game, out);

    out += "<h2>Evaluation</h2>\n<figure style=\"margin:0\">\n";
    DrawEvalGraph(game.plies, out);
    out += "<figcaption class=\"legend\">White&#39;s expected score after each move (a mate at the edge); the light "
           "area is White&#39;s share.";
    // Starts after JUDGED_GOOD, which has no name or mark to explain.
    for (int j = JUDGED_INACCURACY; j <= JUDGED_BLUNDER; j++)
        out += std::string("<span class=\"dot\" style=\"background:") + JudgementColour(j) + "\"></span>" +
               judgementNames[j] + " " + judgementMarks[j];
    out += "</figcaption>\n</figure>\n";

    out += "<h2>Moves</h2>\n";
    AppendMoveList(game.plies, out);
    out += "<footer><a href=\"index.html\">&#8592; All games</a></footer>\n</main>\n</body>\n</html>\n";
    return WritePageFile(szFolder, GamePageName(game.nGame), out);
}

// the index page

int WriteIndexPage(const std::vector<IndexRow>& rows, const std::string& szFolder) {
    // The page is made from the rows alone and in the order given: nothing is sorted here and no
    // game page is opened. An empty list still gives a page, with 0 games and an empty table body.
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n" + HeadOf("Analysed games");
    out += "<body>\n<main>\n<header>\n<h1>Analysed games</h1>\n<p class=\"meta\">" + std::to_string(rows.size()) +
           (rows.size() == 1 ? " game" : " games") +
           "; for each side its average centipawn loss and its inaccuracies ?!, mistakes ? and blunders ??.</p>\n"
           "</header>\n";
    // Fifteen columns under two heading rows: seven cells reach through both, and two groups span
    // four each. The body writes 7 + 2 * 4 cells to match, so a new column has to be added in both
    // places.
    out += "<table class=\"index\">\n<thead>\n<tr><th rowspan=\"2\" class=\"num\">Game</th><th rowspan=\"2\">White</th>"
           "<th rowspan=\"2\">Black</th><th rowspan=\"2\">Event</th><th rowspan=\"2\">Date</th>"
           "<th rowspan=\"2\">Result</th><th rowspan=\"2\" class=\"num\">Plies</th>"
           "<th colspan=\"4\" class=\"group sep\">White</th><th colspan=\"4\" class=\"group sep\">Black</th></tr>\n<tr>";
    for (int side = WHITE; side <= BLACK; side++)
        out += "<th class=\"num sep\">ACPL</th><th class=\"num\">?!</th><th class=\"num\">?</th><th class=\"num\">?\?</th>";
    out += "</tr>\n</thead>\n<tbody>\n";
    for (const IndexRow& row : rows) {
        // A bare file name, which works because the index and the game pages are written to one
        // folder. It needs no escaping, being made of digits and fixed text.
        const std::string szLink = "<a href=\"" + GamePageName(row.nGame) + "\">";
        out += "<tr><td class=\"num\">" + szLink + std::to_string(row.nGame) + "</a></td><td>" + szLink +
               ShownName(row.szWhite) + "</a></td><td>" + szLink + ShownName(row.szBlack) + "</a></td><td>" +
               Escaped(row.szEvent) + "</td><td>" + Escaped(row.szDate) + "</td><td>" + Escaped(row.szResult) +
               "</td><td class=\"num\">" + std::to_string(row.nPlies) + "</td>";
        for (int side = WHITE; side <= BLACK; side++) {
            const SideSummary& s = row.sides[side];
            // The same rounding as in AppendSummary, so a game shows one and the same average here
            // and on its page.
            out += "<td class=\"num sep\">" + Formatted("%.1f", s.dAverageLoss) + "</td><td class=\"num j1\">" +
                   std::to_string(s.nInaccuracies) + "</td><td class=\"num j2\">" + std::to_string(s.nMistakes) +
                   "</td><td class=\"num j3\">" + std::to_string(s.nBlunders) + "</td>";
        }
        out += "</tr>\n";
    }
    out += "</tbody>\n</table>\n</main>\n</body>\n</html>\n";
    return WritePageFile(szFolder, "index.html", out);
}
