/*
 * Walks a game beside the engine's answers and builds three results in one pass: a copy of the
 * game with comments, NAGs and variations, the report's record, and a JSON line for each position
 * visited. A move is judged from two answers, the one before it and the one after it; as each
 * score is the side to move's view, the second is turned round before they are compared. The
 * engine's moves are first rewritten as SAN on the current position, and that line feeds the JSON,
 * the best move and the variation.
 */
#include "analyse/annotate.h"

#include <algorithm>
#include <cstdio>

#include "analyse/judge.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/san.h"

// Scores past a rook's worth of advantage (and mates) count as that much in
// the average centipawn loss, so one lost won game does not swamp a season.
static const int LOSS_CAP = 1000;

// NAGs of the judgements: none, ?!, ?, ??.
static const int judgementNag[4] = {0, 6, 2, 4};
// Indexed by the same judgement value as the NAGs above and the JSON words below, so the three
// tables must keep one order.
static const char* const judgementName[4] = {"", "Inaccuracy", "Mistake", "Blunder"};
// The words carry their own quotes, so that null can be written bare.
static const char* const judgementJson[4] = {"null", "\"inaccuracy\"", "\"mistake\"", "\"blunder\""};

// The score comes in from the side to move's view, so it is negated when Black is to move: 120 for
// Black gives "-1.20".
std::string EvalText(const EngineAnswer& answer, int nSideToMove) {
    const int sign = nSideToMove == WHITE ? 1 : -1;
    char sz[32];
    if (answer.bMate) {
        std::snprintf(sz, sizeof sz, "#%d", sign * answer.nScore);
    } else {
        const int cp = sign * answer.nScore;
        // The sign is written apart from the digits because -35 / 100 is 0 in integers and would
        // lose it; this way -35 gives "-0.35".
        std::snprintf(sz, sizeof sz, "%s%d.%02d", cp < 0 ? "-" : "", std::abs(cp) / 100, std::abs(cp) % 100);
    }
    return sz;
}

// Returns the text with its surrounding quotes. Bytes from 0x80 up pass through unchanged, and the
// unsigned loop variable keeps them from being taken for control characters.
std::string JsonString(const std::string& sz) {
    std::string out = "\"";
    for (unsigned char c : sz) {
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else out += (char)c;
    }
    return out + "\"";
}

std::string JsonList(const std::vector<std::string>& list) {
    std::string json = "[";
    for (size_t k = 0; k < list.size(); k++) {
        if (k) json += ',';
        json += JsonString(list[k]);
    }
    return json + "]";
}

// Returns a fragment that begins with a comma and has no braces, so the caller must already have
// written a field and must close the object. The score stays in the side to move's view, unlike
// the eval text.
std::string JsonAnswer(const EngineAnswer& answer, const std::vector<std::string>& line, const std::string& szEval) {
    if (answer.nStatus != ANSWER_OK) return ",\"error\":" + JsonString(answer.szError);
    std::string json = ",\"best\":" + (line.empty() ? std::string("null") : JsonString(line[0])) + ",\"score\":{\"" +
                       (answer.bMate ? "mate" : "cp") + "\":" + std::to_string(answer.nScore) + "}";
    if (!szEval.empty()) json += ",\"eval\":" + JsonString(szEval);
    if (answer.bWdl)
        json += ",\"wdl\":[" + std::to_string(answer.nWin) + "," + std::to_string(answer.nDraw) + "," +
                std::to_string(answer.nLoss) + "]";
    return json + ",\"depth\":" + std::to_string(answer.nDepth) + ",\"seldepth\":" +
           std::to_string(answer.nSelDepth) + ",\"nodes\":" + std::to_string(answer.nNodes) +
           ",\"pv\":" + JsonList(line);
}

// An answer's score in centipawns for the loss, capped, the side to move's view.
static int CappedScore(const EngineAnswer& answer) {
    // Mate in 0 means the side to move is already mated, so zero falls on the losing side.
    if (answer.bMate) return answer.nScore > 0 ? LOSS_CAP : -LOSS_CAP;
    return std::clamp(answer.nScore, -LOSS_CAP, LOSS_CAP);
}

std::vector<std::string> SanLine(const Position& start, const std::vector<std::string>& pv, int nPlies) {
    std::vector<std::string> line;
    Position pos = start;
    for (const std::string& text : pv) {
        if ((int)line.size() >= nPlies) break;
        Move move;
        // Each move is read on the position the moves before it lead to, so nothing after an
        // unreadable one could be placed.
        if (ReadSan(pos, text.c_str(), move) != SAN_MOVE) break;
        char szSan[SAN_SIZE];
        line.push_back(WriteSan(pos, move, szSan));
        MakeMove(move, pos);
    }
    return line;
}

// The line as a reader follows it: "23. Rxe6 fxe6 24. Qg6", "23... Kh8 24. Qg6".
static std::string NumberedLine(const std::vector<std::string>& line, int nMoveNumber, int nSide) {
    std::string out;
    for (size_t i = 0; i < line.size(); i++) {
        if (!out.empty()) out += ' ';
        // White's moves always get their number, Black's only at the start of the line. Taking 1 -
        // nSide for the other side relies on the two colours being 0 and 1.
        if (nSide == WHITE) out += std::to_string(nMoveNumber) + ". ";
        else if (i == 0) out += std::to_string(nMoveNumber) + "... ";
        out += line[i];
        if (nSide == BLACK) nMoveNumber++;
        nSide = 1 - nSide;
    }
    return out;
}

// Fills all three outputs from scratch, whatever they held before. With fewer answers than
// positions the walk stops early, and the moves beyond keep what the game already had.
void AnnotateGame(const PgnGame& game, const std::vector<EngineAnswer>& answers, uint64_t nNumber,
                  const AnnotateSettings& settings, PgnGame& annotated, GameReport& report, std::string& szJson) {
    annotated = game;
    report = GameReport{};
    report.nGame = nNumber;
    report.tags = game.tags;
    report.szResult = game.szResult;
    szJson.clear();

    bool bAnnotator = false;
    for (const PgnTag& tag : game.tags) bAnnotator = bAnnotator || tag.szName == "Annotator";
    if (!bAnnotator) annotated.tags.push_back(PgnTag{"Annotator", settings.szAnnotator});

    Position pos;
    SetupPgnStart(game, pos);
    // A game that starts from a FEN goes on from that FEN's move number, so the numbers in the
    // report and in the lines agree with it.
    int nMoveNumber = game.szFen.empty() ? 1 : (int)FenMoveNumber(game.szFen.c_str());
    double lossSum[2] = {0, 0};
    const size_t nMoves = game.moves.moves.size();
    // Runs one step past the last move, because the final position also gets a JSON line.
    for (size_t i = 0; i <= nMoves && i < answers.size(); i++) {
        const EngineAnswer& here = answers[i];
        const int side = pos.nSideToMove;
        char szFen[96];
        WriteFen(pos, szFen);
        const bool bOk = here.nStatus == ANSWER_OK;
        std::vector<std::string> line;
        if (bOk) line = SanLine(pos, here.pv, 64);
        std::string szPlayed;
        Move played{};
        if (i < nMoves) {
            played = game.moves.moves[i].move;
            char szSan[SAN_SIZE];
            szPlayed = WriteSan(pos, played, szSan);
        }

        // the judgement of the move played from here, by the answer after it
        double dLoss = 0;
        int nCpLoss = 0, nJudgement = JUDGED_GOOD;
        bool bJudged = false;
        const EngineAnswer* after = i < nMoves && i + 1 < answers.size() ? &answers[i + 1] : nullptr;
        const bool bAfterOk = after && after->nStatus == ANSWER_OK;
        // Both strings are SAN for the same position, so equal text means the same move.
        const bool bBestPlayed = bOk && !line.empty() && line[0] == szPlayed;
        if (bOk && bAfterOk) {
            // A move counts as judged once both answers are good, even when it was the engine's
            // own choice; it then enters the average with a loss of 0.
            bJudged = true;
            if (!bBestPlayed && !line.empty()) {
                // The answer after the move is the opponent's view, hence 1 minus it. With 0.60
                // before and 0.55 for the opponent after, the mover keeps 0.45 and has lost 0.15.
                // A move that turns out better than expected is held at 0.
                dLoss = std::max(0.0, ExpectedScore(here) - (1.0 - ExpectedScore(*after)));
                // Adding is subtracting here, as the second score is the opponent's: 50 before and
                // 30 for the opponent after is a loss of 80.
                nCpLoss = std::max(0, CappedScore(here) + CappedScore(*after));
                nJudgement = JudgeLoss(dLoss);
            }
        }

        // the JSON line of this position
        std::string json = "{\"game\":" + std::to_string(nNumber) + ",\"ply\":" + std::to_string(i) +
                           ",\"fen\":" + JsonString(szFen) +
                           ",\"move\":" + (i < nMoves ? JsonString(szPlayed) : std::string("null"));
        json += JsonAnswer(here, line, bOk ? EvalText(here, side) : "");
        if (bJudged) {
            char szLoss[32];
            std::snprintf(szLoss, sizeof szLoss, "%.4f", dLoss);
            json += std::string(",\"loss\":") + szLoss + ",\"cploss\":" + std::to_string(nCpLoss) +
                    ",\"judgement\":" + judgementJson[nJudgement];
        }
        szJson += json + "}\n";
        // The final position has no move to annotate, and indexing the moves with i would run past
        // their end.
        if (i == nMoves) break;

        // the annotations of the move played
        PgnMove& move = annotated.moves.moves[i];
        PlyReport ply{};
        ply.nMoveNumber = nMoveNumber;
        ply.nSide = side;
        ply.szSan = szPlayed;
        ply.szFenBefore = szFen;
        ply.nFrom = played.from;
        ply.nTo = played.to;
        std::string comment;
        if (bAfterOk) {
            ply.bAnalysed = 1;
            ply.bMateAfter = after->bMate;
            // After White's move the answer is Black's view, so it is negated to give White's;
            // after Black's move it is White's already.
            ply.nScoreAfter = (side == WHITE ? -1 : 1) * after->nScore;
            ply.dWhiteChance = side == WHITE ? 1.0 - ExpectedScore(*after) : ExpectedScore(*after);
            // a mate on the board needs no evaluation: the move says it
            if (!(after->bMate && after->nScore == 0)) comment = "[%eval " + EvalText(*after, 1 - side) + "]";
        }
        if (bJudged) {
            ply.dLoss = dLoss;
            ply.nJudgement = nJudgement;
            report.sides[side].nMoves++;
            lossSum[side] += nCpLoss;
            if (nJudgement == JUDGED_INACCURACY) report.sides[side].nInaccuracies++;
            if (nJudgement == JUDGED_MISTAKE) report.sides[side].nMistakes++;
            if (nJudgement == JUDGED_BLUNDER) report.sides[side].nBlunders++;
        }
        if (bOk && !bBestPlayed && !line.empty()) {
            Move best;
            // The SAN was written from this very position, so reading it back recovers the from
            // and to squares.
            ReadSan(pos, line[0].c_str(), best);
            ply.szBestSan = line[0];
            ply.nBestFrom = best.from;
            ply.nBestTo = best.to;
            std::vector<std::string> shown(line.begin(), line.begin() + std::min<size_t>(line.size(), MAX_LINE_PLIES));
            ply.szBestLine = NumberedLine(shown, nMoveNumber, side);
        }
        // A judgement other than good arises only where the engine's line exists and its first
        // move was not played, so szBestSan has been filled by the block above and after is not
        // null.
        if (nJudgement != JUDGED_GOOD) {
            comment += std::string(comment.empty() ? "" : " ") + judgementName[nJudgement] + " (" +
                       EvalText(here, side) + " -> " + EvalText(*after, 1 - side) + "); " + ply.szBestSan +
                       " was best.";
            const int nag = judgementNag[nJudgement];
            // A game that already carries this NAG does not get it twice.
            if (std::find(move.nags.begin(), move.nags.end(), nag) == move.nags.end()) move.nags.push_back(nag);
        }
        if (!comment.empty()) move.comments.push_back(comment);
        // The test for a loss above 0 matters when dLineLoss is 0: without it, moves that lost
        // nothing would get a variation too.
        if (bJudged && !bBestPlayed && !line.empty() && dLoss >= settings.dLineLoss && dLoss > 0) {
            // the engine's line, as a variation of the move played
            PgnLine variation;
            // The line is played out on a copy, since pos must still be the position before the
            // move when that move is made below.
            Position walk = pos;
            for (size_t k = 0; k < line.size() && k < (size_t)MAX_LINE_PLIES; k++) {
                PgnMove step{};
                ReadSan(walk, line[k].c_str(), step.move);
                // Only the first move of the variation carries an evaluation, the one of the
                // position it is played from.
                if (k == 0) step.comments.push_back("[%eval " + EvalText(here, side) + "]");
                variation.moves.push_back(step);
                Move made = step.move;
                MakeMove(made, walk);
            }
            move.variations.push_back(variation);
        }
        report.plies.push_back(ply);

        Move made = played;
        MakeMove(made, pos);
        if (side == BLACK) nMoveNumber++;
    }
    // The average is over judged moves only, and a side without any gets 0 instead of a division
    // by zero.
    for (int side = 0; side < 2; side++)
        report.sides[side].dAverageLoss = report.sides[side].nMoves ? lossSum[side] / report.sides[side].nMoves : 0;

    // the summary, in the game's comment
    std::string summary = "Analysed by " + settings.szAnnotator + ", " + settings.szBudget + ".";
    for (int side = 0; side < 2; side++) {
        const SideSummary& s = report.sides[side];
        char sz[200];
        std::snprintf(sz, sizeof sz, " %s: %.0f average centipawn loss, %d inaccurac%s, %d mistake%s, %d blunder%s.",
                      side == WHITE ? "White" : "Black", s.dAverageLoss, s.nInaccuracies,
                      s.nInaccuracies == 1 ? "y" : "ies", s.nMistakes, s.nMistakes == 1 ? "" : "s", s.nBlunders,
                      s.nBlunders == 1 ? "" : "s");
        summary += sz;
    }
    annotated.moves.comments.push_back(summary);
}
