#include "analyse/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "board/board.h"
#include "board/fen.h"

// the graph's plot area inside its frame
const int graphLeft = 58;
const int graphRight = 12;
const int graphTop = 10;
const int graphBottom = 40;

// the graph's colours: Black's share above the line, White's below
const char* const graphBlackShare = "#4a4e57";
const char* const graphWhiteShare = "#eef0f3";
const char* const graphLine = "#1b6fc2";

// the pieces' colours and outlines
const char* const whitePieceFill = "#fbfbf8";
const char* const whitePieceLine = "#1e1e1e";
const char* const blackPieceFill = "#2a2a2a";
const char* const blackPieceLine = "#000000";
const char* const blackPieceDetail = "#e8e8e8";

// Each piece as shapes in a box of 100 units, its foot at the bottom: the
// outline and fill come from the group around it, DETAIL marks the inner
// lines drawn in the contrasting colour. By type (KING ... PAWN).
const char* const pieceShapes[6] = {
    // king: a cross over a body of two lobes, a collar and a foot
    "<path d=\"M46 36V25H39V18H46V9H54V18H61V25H54V36Z\"/>"
    "<path d=\"M33 73C13 60 19 33 39 41C41 35 45 33 50 33C55 33 59 35 61 41C81 33 87 60 67 73Z\"/>"
    "<path d=\"M31 82L34 72H66L69 82Z\"/>"
    "<path d=\"M20 91H80V86Q80 82 75 82H25Q20 82 20 86Z\"/>"
    "<path d=\"M50 43V70M34 64Q50 58 66 64\" fill=\"none\" stroke=\"DETAIL\"/>",
    // queen: a crown of five points with balls, a band and a foot
    "<path d=\"M30 72L16 30L33 52L35 23L45 50L50 18L55 50L65 23L67 52L84 30L70 72Z\"/>"
    "<circle cx=\"16\" cy=\"28\" r=\"5.5\"/><circle cx=\"35\" cy=\"21\" r=\"5.5\"/>"
    "<circle cx=\"50\" cy=\"15\" r=\"5.5\"/><circle cx=\"65\" cy=\"21\" r=\"5.5\"/>"
    "<circle cx=\"84\" cy=\"28\" r=\"5.5\"/>"
    "<path d=\"M30 82L33 72H67L70 82Z\"/>"
    "<path d=\"M20 91H80V86Q80 82 75 82H25Q20 82 20 86Z\"/>"
    "<path d=\"M32 65Q50 59 68 65\" fill=\"none\" stroke=\"DETAIL\"/>",
    // rook: a tower with three merlons
    "<path d=\"M31 80L34 44H66L69 80Z\"/>"
    "<path d=\"M26 44V17H37V26H44V17H56V26H63V17H74V44Z\"/>"
    "<path d=\"M20 91H80V85Q80 80 75 80H25Q20 80 20 85Z\"/>"
    "<path d=\"M33 50H67M32 74H68\" fill=\"none\" stroke=\"DETAIL\"/>",
    // bishop: a mitre with its slit and knob, a collar and a foot
    "<path d=\"M34 82L39 72H61L66 82Z\"/>"
    "<path d=\"M35 72V65H65V72Z\"/>"
    "<path d=\"M50 20C32 33 28 53 38 65H62C72 53 68 33 50 20Z\"/>"
    "<circle cx=\"50\" cy=\"15\" r=\"5.5\"/>"
    "<path d=\"M22 91H78V86Q78 82 73 82H27Q22 82 22 86Z\"/>"
    "<path d=\"M58 33L47 47\" fill=\"none\" stroke=\"DETAIL\" stroke-width=\"5\"/>",
    // knight: a horse's head and neck facing the queen's side
    "<path d=\"M30 82C31 70 37 61 46 55C38 57 31 62 24 63C18 63 14 58 15 52C16 46 23 39 29 32"
    "C32 28 35 25 37 21L39 11L46 19C58 17 69 24 74 37C79 49 80 66 77 82Z\"/>"
    "<path d=\"M20 91H80V86Q80 82 75 82H25Q20 82 20 86Z\"/>"
    "<circle cx=\"34\" cy=\"35\" r=\"3.2\" fill=\"DETAIL\" stroke=\"none\"/>"
    "<circle cx=\"20\" cy=\"53\" r=\"2\" fill=\"DETAIL\" stroke=\"none\"/>"
    "<path d=\"M55 23C66 29 72 42 72 60\" fill=\"none\" stroke=\"DETAIL\"/>",
    // pawn: a head on a collar, a flared body and a foot
    "<path d=\"M34 83C37 71 44 63 45 51H55C56 63 63 71 66 83Z\"/>"
    "<path d=\"M26 91H74V87Q74 83 69 83H31Q26 83 26 87Z\"/>"
    "<ellipse cx=\"50\" cy=\"51\" rx=\"11\" ry=\"4\"/>"
    "<circle cx=\"50\" cy=\"35\" r=\"12\"/>",
};

const char pieceLetters[6] = {'k', 'q', 'r', 'b', 'n', 'p'};

const char* JudgementColour(int nJudgement) {
    switch (nJudgement) {
    case JUDGED_INACCURACY: return "#e8b500";
    case JUDGED_MISTAKE: return "#f07c00";
    case JUDGED_BLUNDER: return "#d62828";
    default: return "#1b6fc2";
    }
}

// The length of the UTF-8 sequence at text[i], 0 when it is not one.
static size_t Utf8Length(const std::string& szText, size_t i) {
    const unsigned char c = szText[i];
    size_t n = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
    if (c >= 0xf5 || n == 0 || i + n > szText.size()) return 0;
    for (size_t k = 1; k < n; k++)
        if (((unsigned char)szText[i + k] & 0xc0) != 0x80) return 0;
    const unsigned char c1 = szText[i + 1];
    // overlong forms, the surrogates and what lies beyond U+10FFFF
    if ((c == 0xe0 && c1 < 0xa0) || (c == 0xed && c1 >= 0xa0) || (c == 0xf0 && c1 < 0x90) ||
        (c == 0xf4 && c1 >= 0x90))
        return 0;
    return n;
}

void AppendEscaped(std::string& out, const std::string& szText) {
    const char* const replacement = "\xef\xbf\xbd";
    for (size_t i = 0; i < szText.size(); i++) {
        const unsigned char c = szText[i];
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else if (c == '\'') out += "&#39;";
        else if (c == '\t') out += ' ';
        else if (c < 0x20 || c == 0x7f) out += replacement;
        else if (c < 0x80) out += (char)c;
        else if (size_t n = Utf8Length(szText, i)) {
            out.append(szText, i, n);
            i += n - 1;
        } else if (c < 0xa0) {
            out += replacement;
        } else {
            // a Latin-1 letter, written as UTF-8
            out += (char)(0xc0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3f));
        }
    }
}

static void AppendFormat(std::string& out, const char* szFormat, double a, double b) {
    char sz[256];
    std::snprintf(sz, sizeof sz, szFormat, a, b);
    out += sz;
}

// White's expected score after the ply, 0 to 1; a mate is at the edge.
static double WhiteShare(const PlyReport& ply) {
    if (ply.bMateAfter) {
        if (ply.nScoreAfter == 0) return ply.nSide == WHITE ? 1.0 : 0.0;
        return ply.nScoreAfter > 0 ? 1.0 : 0.0;
    }
    if (std::isnan(ply.dWhiteChance)) return 0.5;
    return ply.dWhiteChance < 0 ? 0.0 : ply.dWhiteChance > 1 ? 1.0 : ply.dWhiteChance;
}

// The moves between two numbered ticks: about sixteen ticks at most.
static int TickStep(int nMoves) {
    const int steps[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
    for (int step : steps)
        if (nMoves / step <= 16) return step;
    return 5000;
}

void DrawEvalGraph(const std::vector<PlyReport>& plies, std::string& out) {
    const int n = (int)plies.size();
    const double width = GRAPH_WIDTH - graphLeft - graphRight;
    const double height = GRAPH_HEIGHT - graphTop - graphBottom;
    // the position after the first ply at the left edge, after the last at the right
    auto xOf = [&](int nPly) { return graphLeft + (n > 1 ? width * (nPly - 1) / (n - 1) : width / 2); };
    auto yOf = [&](double dShare) { return graphTop + height * (1.0 - dShare); };

    out += "<svg class=\"graph\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
           std::to_string(GRAPH_WIDTH) + " " + std::to_string(GRAPH_HEIGHT) +
           "\" font-family=\"sans-serif\" role=\"img\" aria-label=\"White&#39;s expected score by move\">\n";
    out += "<rect class=\"plot\" x=\"" + std::to_string(graphLeft) + "\" y=\"" + std::to_string(graphTop) +
           "\" width=\"" + std::to_string((int)width) + "\" height=\"" + std::to_string((int)height) +
           "\" fill=\"" + graphBlackShare + "\"/>\n";

    // White's share: one area and one line for each run of scored plies
    for (int i = 0; i < n;) {
        if (!plies[i].bAnalysed) {
            i++;
            continue;
        }
        int end = i;
        while (end < n && plies[end].bAnalysed) end++;
        std::string points;
        for (int k = i; k < end; k++) AppendFormat(points, "%.1f,%.1f ", xOf(k + 1), yOf(WhiteShare(plies[k])));
        points.pop_back();
        out += "<polygon class=\"share\" fill=\"";
        out += graphWhiteShare;
        out += "\" points=\"";
        AppendFormat(out, "%.1f,%.1f ", xOf(i + 1), yOf(0));
        out += points;
        AppendFormat(out, " %.1f,%.1f\"/>\n", xOf(end), yOf(0));
        if (end - i == 1) {
            AppendFormat(out, "<line x1=\"%.1f\" y1=\"%.1f\" ", xOf(i + 1), yOf(0));
            AppendFormat(out, "x2=\"%.1f\" y2=\"%.1f\" stroke=\"", xOf(i + 1), yOf(WhiteShare(plies[i])));
            out += std::string(graphLine) + "\" stroke-width=\"2\"/>\n";
            AppendFormat(out, "<circle class=\"lone\" cx=\"%.1f\" cy=\"%.1f\" r=\"3.5\" fill=\"", xOf(i + 1),
                         yOf(WhiteShare(plies[i])));
            out += std::string(graphLine) + "\"/>\n";
        } else {
            out += "<polyline class=\"line\" fill=\"none\" stroke=\"" + std::string(graphLine) +
                   "\" stroke-width=\"2\" stroke-linejoin=\"round\" points=\"" + points + "\"/>\n";
        }
        i = end;
    }

    // the even line, the quarters, the frame, the axis labels
    for (int quarter = 0; quarter <= 4; quarter++) {
        const double y = yOf(quarter / 4.0);
        if (quarter == 2) {
            AppendFormat(out, "<line class=\"mid\" x1=\"%.1f\" y1=\"%.1f\" ", graphLeft, y);
            AppendFormat(out, "x2=\"%.1f\" y2=\"%.1f\" stroke=\"#8a8f99\" stroke-width=\"1\" "
                              "stroke-dasharray=\"6 4\"/>\n", graphLeft + width, y);
        } else if (quarter != 0 && quarter != 4) {
            AppendFormat(out, "<line x1=\"%.1f\" y1=\"%.1f\" ", graphLeft, y);
            AppendFormat(out, "x2=\"%.1f\" y2=\"%.1f\" stroke=\"#8a8f99\" stroke-opacity=\"0.35\"/>\n",
                         graphLeft + width, y);
        }
        AppendFormat(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" class=\"tick\">", graphLeft - 6, y + 4);
        out += std::to_string(quarter * 25) + "%</text>\n";
    }
    AppendFormat(out, "<rect x=\"%.1f\" y=\"%.1f\" ", graphLeft, graphTop);
    AppendFormat(out, "width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#5b6070\"/>\n", width, height);
    AppendFormat(out, "<text class=\"axis\" transform=\"translate(%.1f %.1f) rotate(-90)\" text-anchor=\"middle\">"
                      "White&#39;s expected score</text>\n", 14.0, graphTop + height / 2);
    AppendFormat(out, "<text class=\"axis\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">move</text>\n",
                 graphLeft + width / 2, GRAPH_HEIGHT - 4.0);
    if (std::none_of(plies.begin(), plies.end(), [](const PlyReport& p) { return p.bAnalysed; }))
        AppendFormat(out, "<text class=\"empty\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"#eef0f3\">"
                          "no move was analysed</text>\n", graphLeft + width / 2, graphTop + height / 2 - 8);

    // move-number ticks, at the first ply of every step-th move; a game too
    // short to reach one has its first move numbered
    const int nStep = TickStep(n / 2);
    std::vector<int> ticks;
    for (int i = 0; i < n; i++)
        if ((i == 0 || plies[i].nMoveNumber != plies[i - 1].nMoveNumber) && plies[i].nMoveNumber % nStep == 0)
            ticks.push_back(i);
    if (ticks.empty() && n > 0) ticks.push_back(0);
    for (int i : ticks) {
        const double x = xOf(i + 1);
        AppendFormat(out, "<line x1=\"%.1f\" y1=\"%.1f\" ", x, yOf(0));
        AppendFormat(out, "x2=\"%.1f\" y2=\"%.1f\" stroke=\"#5b6070\"/>\n", x, yOf(0) + 5);
        AppendFormat(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" class=\"tick\">", x, yOf(0) + 17);
        out += std::to_string(plies[i].nMoveNumber) + "</text>\n";
    }

    // the markers of the moves judged, linked to their place in the move list
    for (int i = 0; i < n; i++) {
        const PlyReport& ply = plies[i];
        if (!ply.bAnalysed || ply.nJudgement == JUDGED_GOOD) continue;
        out += "<a href=\"#ply-" + std::to_string(i + 1) + "\">";
        AppendFormat(out, "<circle class=\"marker\" cx=\"%.1f\" cy=\"%.1f\" r=\"6\" ", xOf(i + 1), yOf(WhiteShare(ply)));
        out += "fill=\"" + std::string(JudgementColour(ply.nJudgement)) + "\" stroke=\"#ffffff\" stroke-width=\"1.5\">";
        out += "<title>" + std::to_string(ply.nMoveNumber) + (ply.nSide == WHITE ? ". " : "... ");
        AppendEscaped(out, ply.szSan);
        out += "</title></circle></a>\n";
    }
    out += "</svg>\n";
}

// The centre of a square on the diagram.
static double SquareX(int sq) { return DIAGRAM_MARGIN + (sq & 7) * DIAGRAM_SQUARE + DIAGRAM_SQUARE / 2.0; }
static double SquareY(int sq) { return 4 + (sq >> 3) * DIAGRAM_SQUARE + DIAGRAM_SQUARE / 2.0; }

// An arrow from the centre of one square to the centre of the other, its
// head's point on the second.
static void DrawArrow(int nFrom, int nTo, const char* szColour, const char* szClass, std::string& out) {
    if (nFrom < 0 || nFrom > 63 || nTo < 0 || nTo > 63 || nFrom == nTo) return;
    const double x1 = SquareX(nFrom), y1 = SquareY(nFrom), x2 = SquareX(nTo), y2 = SquareY(nTo);
    const double length = std::hypot(x2 - x1, y2 - y1);
    const double ux = (x2 - x1) / length, uy = (y2 - y1) / length;
    const double nx = -uy, ny = ux;
    const double shaft = 3.5, head = 10, headLength = 15;
    const double bx = x2 - ux * headLength, by = y2 - uy * headLength;
    out += "<polygon class=\"";
    out += szClass;
    out += "\" fill=\"";
    out += szColour;
    out += "\" fill-opacity=\"0.8\" points=\"";
    AppendFormat(out, "%.1f,%.1f ", x1 + nx * shaft, y1 + ny * shaft);
    AppendFormat(out, "%.1f,%.1f ", bx + nx * shaft, by + ny * shaft);
    AppendFormat(out, "%.1f,%.1f ", bx + nx * head, by + ny * head);
    AppendFormat(out, "%.1f,%.1f ", x2, y2);
    AppendFormat(out, "%.1f,%.1f ", bx - nx * head, by - ny * head);
    AppendFormat(out, "%.1f,%.1f ", bx - nx * shaft, by - ny * shaft);
    AppendFormat(out, "%.1f,%.1f\"/>\n", x1 - nx * shaft, y1 - ny * shaft);
}

int DrawBoardDiagram(const std::string& szFen, int nPlayedFrom, int nPlayedTo, int nBestFrom, int nBestTo,
                     const std::string& szId, std::string& out) {
    // The placement alone: the castling field of a Chess960 game or a stray
    // en-passant square must not keep the pieces from being drawn.
    const std::string szPlacement = szFen.substr(0, szFen.find(' '));
    Position pos;
    if (szPlacement.empty() || szPlacement.size() > 100 || ReadFen(szPlacement.c_str(), pos) != 0) return -1;

    const int nBoard = 8 * DIAGRAM_SQUARE;
    const int nWidth = DIAGRAM_MARGIN + nBoard + 4;
    const int nHeight = 4 + nBoard + DIAGRAM_MARGIN;
    out += "<svg class=\"board\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(nWidth) +
           " " + std::to_string(nHeight) + "\" width=\"" + std::to_string(nWidth) + "\" height=\"" +
           std::to_string(nHeight) + "\" font-family=\"sans-serif\" role=\"img\" aria-label=\"the position before the move\">\n";

    // one drawing of each piece, placed by reference
    out += "<defs>\n";
    char szScale[16];
    std::snprintf(szScale, sizeof szScale, "%g", DIAGRAM_SQUARE / 100.0);
    for (int colour = WHITE; colour <= BLACK; colour++) {
        for (int type = KING; type <= PAWN; type++) {
            bool bUsed = false;
            for (int sq = 0; sq < 64; sq++) bUsed = bUsed || pos.board[sq] == PieceCode(colour, type);
            if (!bUsed) continue;
            std::string szShapes = pieceShapes[type];
            const char* szDetail = colour == WHITE ? whitePieceLine : blackPieceDetail;
            for (size_t at = szShapes.find("DETAIL"); at != std::string::npos; at = szShapes.find("DETAIL"))
                szShapes.replace(at, 6, szDetail);
            out += "<g id=\"" + szId + "-" + (colour == WHITE ? "w" : "b") + pieceLetters[type] + "\" transform=\"scale(" +
                   szScale + ")\" fill=\"" +
                   (colour == WHITE ? whitePieceFill : blackPieceFill) + "\" stroke=\"" +
                   (colour == WHITE ? whitePieceLine : blackPieceLine) +
                   "\" stroke-width=\"3.5\" stroke-linejoin=\"round\">" + szShapes + "</g>\n";
        }
    }
    out += "</defs>\n";

    // the squares, a8 at the top left
    for (int sq = 0; sq < 64; sq++) {
        const int file = sq & 7, row = sq >> 3;
        out += "<rect x=\"" + std::to_string(DIAGRAM_MARGIN + file * DIAGRAM_SQUARE) + "\" y=\"" +
               std::to_string(4 + row * DIAGRAM_SQUARE) + "\" width=\"" + std::to_string(DIAGRAM_SQUARE) +
               "\" height=\"" + std::to_string(DIAGRAM_SQUARE) + "\" fill=\"" +
               ((file + row) % 2 == 0 ? LIGHT_SQUARE_COLOUR : DARK_SQUARE_COLOUR) + "\"/>\n";
    }
    out += "<rect x=\"" + std::to_string(DIAGRAM_MARGIN) + "\" y=\"4\" width=\"" + std::to_string(nBoard) +
           "\" height=\"" + std::to_string(nBoard) + "\" fill=\"none\" stroke=\"#6b4f35\" stroke-width=\"1.5\"/>\n";

    // the coordinates: ranks down the left, files along the bottom
    for (int i = 0; i < 8; i++) {
        out += "<text class=\"coord\" x=\"" + std::to_string(DIAGRAM_MARGIN / 2) + "\" y=\"" +
               std::to_string(4 + i * DIAGRAM_SQUARE + DIAGRAM_SQUARE / 2 + 4) + "\" text-anchor=\"middle\">" +
               (char)('8' - i) + "</text>\n";
        out += "<text class=\"coord\" x=\"" + std::to_string(DIAGRAM_MARGIN + i * DIAGRAM_SQUARE + DIAGRAM_SQUARE / 2) +
               "\" y=\"" + std::to_string(4 + nBoard + 13) + "\" text-anchor=\"middle\">" + (char)('a' + i) +
               "</text>\n";
    }

    // the pieces
    for (int sq = 0; sq < 64; sq++) {
        const int code = pos.board[sq];
        if (code == 0) continue;
        out += "<use class=\"piece\" href=\"#" + szId + "-" + (ColourOf(code) == WHITE ? "w" : "b") +
               pieceLetters[TypeOf(code)] + "\" x=\"" + std::to_string(DIAGRAM_MARGIN + (sq & 7) * DIAGRAM_SQUARE) +
               "\" y=\"" + std::to_string(4 + (sq >> 3) * DIAGRAM_SQUARE) + "\"/>\n";
    }

    // the engine's move under the move played, so the played one stays whole
    DrawArrow(nBestFrom, nBestTo, BEST_ARROW_COLOUR, "arrow best", out);
    DrawArrow(nPlayedFrom, nPlayedTo, PLAYED_ARROW_COLOUR, "arrow played", out);
    out += "</svg>\n";
    return 0;
}
