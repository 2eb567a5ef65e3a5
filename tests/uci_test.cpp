// The engine program under UCI, driven through pipes as a UCI front end would.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_positions.h"
#include "thinking_lines.h"
#include "uci_lines.h"
#include "xboard_session.h"

namespace {

using namespace front_end;

// One info line of a search.
struct InfoLine {
    int nDepth = 0;
    int nSelDepth = 0;
    int nLine = 0;          // multipv; 0 without it
    std::string scoreKind;  // "cp" or "mate"
    int nScore = 0;
    std::string bound;      // "", "lowerbound" or "upperbound"
    unsigned long long nNodes = 0;
    std::string pv;         // the moves, blank-separated
};

bool ReadInfoLine(const std::string& line, InfoLine& info) {
    static const std::regex pattern(
        "info depth ([0-9]+) seldepth ([0-9]+) (?:multipv ([0-9]+) )?score (cp|mate) (-?[0-9]+)( lowerbound| upperbound)? "
        "nodes ([0-9]+) nps [0-9]+ hashfull [0-9]+ (?:tbhits [0-9]+ )?time [0-9]+ pv((?: [a-h][1-8][a-h][1-8][qrbn]?)*)");
    std::smatch m;
    if (!std::regex_match(line, m, pattern)) return false;
    info.nDepth = std::stoi(m[1]);
    info.nSelDepth = std::stoi(m[2]);
    info.nLine = m[3].length() ? std::stoi(m[3]) : 0;
    info.scoreKind = m[4];
    info.nScore = std::stoi(m[5]);
    info.bound = m[6].length() ? m[6].str().substr(1) : "";
    info.nNodes = std::stoull(m[7]);
    info.pv = m[8].length() ? m[8].str().substr(1) : "";
    return true;
}

const std::vector<std::string> HANDSHAKE = {
    "id name " + std::string(VERSION_NAME),
    "id author The Vardeno developers",
    "option name Hash type spin default 128 min 1 max 2048",
    "option name Threads type spin default 1 min 1 max 64",
    "option name Clear Hash type button",
    "option name Ponder type check default false",
    "option name OwnBook type check default true",
    "option name BookFile type string default <empty>",
    "option name BookBestMove type check default false",
    "option name BookDepth type spin default 60 min 1 max 200",
    "option name EGTB Folder type string default <empty>",
    "option name EGTB Compression type spin default 4 min 0 max 9",
    "option name SyzygyPath type string default <empty>",
    "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
    "option name Syzygy50MoveRule type check default true",
    "option name SyzygyProbeLimit type spin default 7 min 0 max 7",
    "option name Move Overhead type spin default 50 min 0 max 5000",
    "option name MultiPV type spin default 1 min 1 max 64",
    "option name UCI_AnalyseMode type check default false",
    "option name UCI_ShowWDL type check default false",
    "option name UCI_Chess960 type check default false",
    "option name UCI_LimitStrength type check default false",
    "option name UCI_Elo type spin default 2300 min 800 max 2300",
    "option name LevelSeed type spin default 0 min 0 max 2147483647",
    "uciok",
};

// An engine that has answered uci.
struct UciEngine : FrontEnd {
    std::vector<std::string> handshake;  // from id name through uciok

    explicit UciEngine(const FrontEndSetup& setup = {}) : FrontEnd(WithoutXboard(setup)) {
        Send("uci\n");
        std::vector<std::string> lines = ReadThrough("uciok");
        size_t id = 0;
        while (id < lines.size() && lines[id].rfind("id name", 0) != 0) id++;
        handshake.assign(lines.begin() + (long)std::min(id, lines.size()), lines.end());
    }
    static FrontEndSetup WithoutXboard(FrontEndSetup setup) {
        setup.bXboard = false;
        return setup;
    }

    // The lines of one search through its bestmove.
    std::vector<std::string> Search(const std::string& commands) {
        Send(commands);
        return ReadThrough("bestmove");
    }
};

// The answer of the book: a line with a score and the move as its pv, that
// it is the book's, and the move.
bool IsBookAnswer(const std::vector<std::string>& lines) {
    static const std::regex info("info depth 1 score cp -?[0-9]+ nodes 0 time 0 pv ([a-h][1-8][a-h][1-8][qrbn]?)");
    std::smatch m;
    return lines.size() == 3 && std::regex_match(lines[0], m, info) && lines[1] == "info string book move" &&
           lines[2] == "bestmove " + m[1].str();
}

std::vector<InfoLine> Infos(const std::vector<std::string>& lines) {
    std::vector<InfoLine> infos;
    for (const std::string& line : lines) {
        InfoLine info;
        if (ReadInfoLine(line, info)) infos.push_back(info);
    }
    return infos;
}

// The first move of the last line with a pv before the bestmove, which ends the lines.
std::string LastPvHead(const std::vector<std::string>& lines) {
    for (size_t i = lines.size() - 1; i-- > 0;) {
        const size_t at = lines[i].find(" pv ");
        if (lines[i].rfind("info ", 0) != 0 || at == std::string::npos) continue;
        std::istringstream moves(lines[i].substr(at + 4));
        std::string first;
        moves >> first;
        return first;
    }
    return "no pv";
}

TEST(Uci, HandshakeAndReadiness) {
    UciEngine engine;
    EXPECT_EQ(engine.handshake, HANDSHAKE);
    // Words UCI does not know, xboard's included, are ignored in silence.
    engine.Send("foo\nxboard\nprotover 2\nnew\ne2e4\nisready\n");
    EXPECT_EQ(engine.ReadThrough("readyok"), std::vector<std::string>{"readyok"});
    EXPECT_EQ(engine.Quit(), 0);
}

// Every form of go ends in one bestmove of a legal move, with a ponder move
// that is legal after it.
TEST(Uci, EveryFormOfGo) {
    struct GoCase {
        const char* szGo;
        int nDepth;                 // the deepest info line must be this deep; 0: any
        unsigned long long nNodes;  // the search stays near this node count; 0: any
    };
    const GoCase cases[] = {
        {"go depth 4", 4, 0},
        {"go nodes 20000", 0, 20000},
        {"go movetime 100", 0, 0},
        {"go wtime 3000 btime 3000 winc 100 binc 100", 0, 0},
        {"go wtime 60000 btime 60000 movestogo 30", 0, 0},
        {"go btime 1000 wtime 100", 0, 0},
        {"go searchmoves e2e4 d2d4 depth 3", 3, 0},
    };
    const char* szMoves = "e2e4 e7e5 g1f3 b8c6";
    const Position pos = PositionOf(START_FEN, szMoves);
    UciEngine engine;
    for (const GoCase& c : cases) {
        SCOPED_TRACE(c.szGo);
        std::vector<std::string> lines =
            engine.Search(std::string("position startpos moves ") + szMoves + "\n" + c.szGo + "\n");
        ASSERT_NO_FATAL_FAILURE(ExpectLegalBestMove(lines.back(), pos));
        // A search stopped at once may have no line to show.
        std::vector<InfoLine> infos = Infos(lines);
        if (c.nDepth || c.nNodes) {
            ASSERT_FALSE(infos.empty());
        }
        if (c.nDepth) {
            EXPECT_EQ(infos.back().nDepth, c.nDepth);
        }
        if (c.nNodes) {
            EXPECT_LT(infos.back().nNodes, c.nNodes + 2048);
        }
    }
    EXPECT_EQ(engine.Quit(), 0);
}

// isready is answered while a search runs; infinite and ponder searches end
// only on stop or ponderhit, even at their depth limit.
TEST(Uci, SearchesThatWaitForTheFrontEnd) {
    struct WaitCase {
        const char* szGo;
        const char* szEnd;
    };
    const WaitCase cases[] = {
        {"go infinite", "stop"},
        {"go depth 2 infinite", "stop"},
        {"go ponder wtime 100000 btime 100000", "stop"},
        {"go ponder depth 2", "ponderhit"},
        {"go ponder wtime 2000 btime 2000", "ponderhit"},
    };
    UciEngine engine;
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.szGo);
        engine.Send(std::string("position startpos moves e2e4\n") + c.szGo + "\n");
        engine.ReadThrough([](const std::string& line) { return line.rfind("info depth 2 ", 0) == 0; });
        engine.Send("isready\n");
        for (const std::string& line : engine.ReadThrough("readyok")) EXPECT_EQ(line.find("bestmove"), std::string::npos);
        engine.Send(std::string(c.szEnd) + "\n");
        std::vector<std::string> lines = engine.ReadThrough("bestmove");
        const Position pos = PositionOf(START_FEN, "e2e4");
        Move move;
        EXPECT_TRUE(FindMove(pos, BestMove(lines.back()).c_str(), move)) << lines.back();
    }
    EXPECT_EQ(engine.Quit(), 0);
}

// go ponder infinite goes on after ponderhit as go infinite does: past the
// second a move takes without a clock, until stop.
TEST(Uci, PonderInfiniteSearchesOnAfterPonderhit) {
    for (const char* szGo : {"go ponder infinite", "go infinite ponder wtime 100000 btime 100000"}) {
        SCOPED_TRACE(szGo);
        UciEngine engine;
        engine.Send(std::string("position startpos moves e2e4\n") + szGo + "\n");
        engine.ReadThrough([](const std::string& line) { return line.rfind("info depth 2 ", 0) == 0; });
        engine.Send("ponderhit\n");
        // the engine's own clock in its info lines, not ours
        const std::regex late(".* time ([2-9][0-9]{3}|[0-9]{5,}) .*");
        std::vector<std::string> lines = engine.ReadThrough(
            [&](const std::string& line) { return std::regex_match(line, late) || line.rfind("bestmove", 0) == 0; });
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("bestmove", 0), std::string::npos) << lines.back();
        engine.Send("stop\n");
        lines = engine.ReadThrough("bestmove");
        const Position pos = PositionOf(START_FEN, "e2e4");
        Move move;
        EXPECT_TRUE(FindMove(pos, BestMove(lines.back()).c_str(), move)) << lines.back();
        EXPECT_EQ(engine.Quit(), 0);
    }
}

// A go or a position while a search runs ends that search with its
// bestmove first; a pondering search without a legal move waits like any other.
TEST(Uci, CommandsThatEndARunningSearch) {
    UciEngine engine;
    engine.Send("position startpos\ngo infinite\n");
    engine.ReadThrough([](const std::string& line) { return line.rfind("info depth 2 ", 0) == 0; });
    engine.Send("go depth 3\n");
    engine.ReadThrough("bestmove");
    std::vector<std::string> lines = engine.ReadThrough("bestmove");
    ASSERT_FALSE(Infos(lines).empty());
    EXPECT_EQ(Infos(lines).back().nDepth, 3);

    engine.Send("go infinite\n");
    engine.ReadThrough([](const std::string& line) { return line.rfind("info depth 2 ", 0) == 0; });
    engine.Send("position startpos moves d2d4\ngo depth 2\n");
    engine.ReadThrough("bestmove");
    lines = engine.ReadThrough("bestmove");
    const Position pos = PositionOf(START_FEN, "d2d4");
    Move move;
    EXPECT_TRUE(FindMove(pos, BestMove(lines.back()).c_str(), move)) << lines.back();

    engine.Send("position fen 7k/8/8/8/8/8/5PPP/r5K1 w - - 0 1\ngo ponder\nisready\n");
    EXPECT_EQ(engine.ReadThrough("readyok"), std::vector<std::string>{"readyok"});
    engine.Send("ponderhit\n");
    EXPECT_EQ(engine.ReadThrough("bestmove").back(), "bestmove 0000");
    EXPECT_EQ(engine.Quit(), 0);
}

// However the front end ends a search that waits for it, by stop or by going
// on with position, ucinewgame or another go, the answer is the one stop
// gives: the final info line shows a result the search had reported, its
// first move is the bestmove and its second the ponder move. Sent at once,
// before depth 1 is done, the interrupter still gets a legal move.
TEST(Uci, InterruptedSearchAnswersAsStopDoes) {
    struct InterruptCase {
        const char* szCommand;
        int nDepth;  // the info line awaited before the command; 0: none
    };
    const InterruptCase cases[] = {
        {"stop", 9},
        {"position startpos moves d2d4", 9},
        {"ucinewgame", 9},
        {"go depth 1", 9},
        {"stop", 0},
        {"position startpos moves d2d4", 0},
        {"go depth 1", 0},
    };
    const Position start = PositionOf(START_FEN);
    UciEngine engine;
    for (const InterruptCase& c : cases) {
        SCOPED_TRACE(std::string(c.szCommand) + " after depth " + std::to_string(c.nDepth));
        engine.Send("position startpos\ngo infinite\n");
        std::vector<std::string> lines;
        if (c.nDepth) {
            const std::string awaited = "info depth " + std::to_string(c.nDepth) + " ";
            lines = engine.ReadThrough([&](const std::string& line) { return line.rfind(awaited, 0) == 0; });
        }
        engine.Send(std::string(c.szCommand) + "\n");
        for (const std::string& line : engine.ReadThrough("bestmove")) lines.push_back(line);
        // a second go answers too
        if (std::string(c.szCommand).rfind("go", 0) == 0) engine.ReadThrough("bestmove");
        ASSERT_NO_FATAL_FAILURE(ExpectLegalBestMove(lines.back(), start));
        if (!c.nDepth) continue;

        ASSERT_GE(lines.size(), 2u);
        InfoLine final;
        ASSERT_TRUE(ReadInfoLine(lines[lines.size() - 2], final)) << "no final info line before " << lines.back();
        std::string ponder;
        const std::string best = BestMove(lines.back(), &ponder);
        std::istringstream pv(final.pv);
        std::string first, second;
        pv >> first >> second;
        EXPECT_EQ(best, first) << lines.back();
        EXPECT_EQ(ponder, second) << lines.back();
        // The line was reported last with that score, or as a bound that the score stands for.
        const InfoLine* reported = nullptr;
        const std::vector<InfoLine> infos = Infos(std::vector<std::string>(lines.begin(), lines.end() - 2));
        for (const InfoLine& info : infos)
            if (info.pv == final.pv) reported = &info;
        ASSERT_TRUE(reported) << lines[lines.size() - 2];
        if (reported->bound.empty()) {
            EXPECT_EQ(reported->scoreKind + " " + std::to_string(reported->nScore),
                      final.scoreKind + " " + std::to_string(final.nScore))
                << lines[lines.size() - 2];
        }
    }
    EXPECT_EQ(engine.Quit(), 0);
}

// The end of input is the front end's way to close the engine: a search that
// runs ends as on stop and gives its bestmove, and the engine ends with
// status 0.
TEST(Uci, EndOfInputGivesTheBestMoveAndEnds) {
    struct EndCase {
        const char* szFen;  // null: the start position
        const char* szGo;   // null: no search runs
        int nDepth;         // the info line awaited before the input ends; 0: none
        const char* szBest;  // exactly this bestmove; null: a legal one
    };
    const EndCase cases[] = {
        {nullptr, nullptr, 0, nullptr},
        {nullptr, "go infinite", 5, nullptr},
        {nullptr, "go depth 60", 0, nullptr},
        {nullptr, "go ponder wtime 100000 btime 100000", 5, nullptr},
        {"7k/8/8/8/8/8/5PPP/r5K1 w - - 0 1", "go infinite", 0, "0000"},  // mated: the search waits
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(std::string(c.szGo ? c.szGo : "idle") + (c.szFen ? std::string(" in ") + c.szFen : ""));
        UciEngine engine;
        const std::string position = c.szFen ? std::string("position fen ") + c.szFen : "position startpos";
        engine.Send(position + "\n" + (c.szGo ? std::string(c.szGo) + "\n" : "") + "isready\n");
        engine.ReadThrough("readyok");
        if (c.nDepth) {
            const std::string awaited = "info depth " + std::to_string(c.nDepth) + " ";
            engine.ReadThrough([&](const std::string& line) { return line.rfind(awaited, 0) == 0; });
        }
        CloseInput(engine.run);
        std::istringstream rest(engine.ReadRest());
        std::vector<std::string> lines;
        for (std::string line; std::getline(rest, line);) lines.push_back(line);
        EXPECT_EQ(engine.End(), 0);
        if (!c.szGo) {
            EXPECT_TRUE(lines.empty()) << lines.front();
            continue;
        }
        ASSERT_FALSE(lines.empty());
        if (c.szBest) {
            EXPECT_EQ(lines.back(), std::string("bestmove ") + c.szBest);
        } else {
            ExpectLegalBestMove(lines.back(), PositionOf(c.szFen ? c.szFen : START_FEN));
        }
        if (c.nDepth) {
            ASSERT_GE(lines.size(), 2u);
            InfoLine final;
            EXPECT_TRUE(ReadInfoLine(lines[lines.size() - 2], final)) << lines[lines.size() - 2];
        }
    }
}

// A root restricted by searchmoves takes a book move only when it is one of
// the moves named. After 1.e4 the book answers a game move (a go with a
// clock) with c7c5 or e7e5, never with a7a6 or h7h6.
TEST(Uci, BookKeepsToSearchmoves) {
    struct RestrictedCase {
        const char* szSearchmoves;
        std::set<std::string> allowed;  // empty: every move, and the book answers
    };
    const RestrictedCase cases[] = {
        {"", {}},
        {" searchmoves a7a6 h7h6", {"a7a6", "h7h6"}},
        {" searchmoves h7h6", {"h7h6"}},
        {" searchmoves e2e4", {}},  // no move of this position: every move counts
    };
    const Position pos = PositionOf(START_FEN, "e2e4");
    UciEngine engine({.bBook = true});
    for (const RestrictedCase& c : cases) {
        SCOPED_TRACE(c.szSearchmoves);
        // a depth keeps the clock from ending the search
        const std::vector<std::string> lines = engine.Search(
            std::string("position startpos moves e2e4\ngo wtime 300000 btime 300000 depth 4") + c.szSearchmoves + "\n");
        ASSERT_NO_FATAL_FAILURE(ExpectLegalBestMove(lines.back(), pos));
        if (c.allowed.empty()) {
            EXPECT_TRUE(IsBookAnswer(lines)) << lines.back();
        } else {
            EXPECT_EQ(c.allowed.count(BestMove(lines.back())), 1u) << lines.back();
            EXPECT_FALSE(Infos(lines).empty());
        }
    }
    EXPECT_EQ(engine.Quit(), 0);
}

// Castling, en passant and promotions in the position command, promotions in
// the answer in lower case, no legal move, and mate scores in moves.
// MultiPV K: each depth shows K lines, multipv 1 to K, with K different
// first moves, best first; bestmove is the first line's move. searchmoves
// keeps the bestmove and every line to the moves it names; seldepth is never below the depth.
TEST(Uci, SeveralLinesAndSearchmoves) {
    struct LinesCase {
        int nMultiPv;
        const char* szGo;
        std::set<std::string> allowed;  // empty: any
        int nLines;                     // lines each depth shows
    };
    const LinesCase cases[] = {
        {4, "go depth 5", {}, 4},
        {1, "go searchmoves d2d4 b1c3 depth 4", {"d2d4", "b1c3"}, 1},
        {3, "go searchmoves d2d4 b1c3 depth 4", {"d2d4", "b1c3"}, 2},
        {2, "go depth 4", {}, 2},
        {1, "go searchmoves e7e5 depth 3", {}, 1},  // no legal move named: every move
    };
    const char* szMoves = "e2e4 e7e5 g1f3 b8c6";
    const Position pos = PositionOf(START_FEN, szMoves);
    UciEngine engine;
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.szGo);
        const std::vector<std::string> lines =
            engine.Search("setoption name MultiPV value " + std::to_string(c.nMultiPv) + "\nposition startpos moves " +
                          szMoves + "\n" + c.szGo + "\n");
        ASSERT_NO_FATAL_FAILURE(ExpectLegalBestMove(lines.back(), pos));
        const std::string best = BestMove(lines.back());
        if (!c.allowed.empty()) {
            EXPECT_EQ(c.allowed.count(best), 1u) << best;
        }
        std::vector<InfoLine> infos = Infos(lines);
        ASSERT_FALSE(infos.empty());
        for (const InfoLine& info : infos) {
            EXPECT_GE(info.nSelDepth, info.nDepth);
            const std::string first = info.pv.substr(0, info.pv.find(' '));
            if (!c.allowed.empty()) {
                EXPECT_EQ(c.allowed.count(first), 1u) << info.pv;
            }
            EXPECT_EQ(info.nLine != 0, c.nLines > 1);
        }
        if (c.nLines == 1) continue;
        // the last lines shown, one of each line, all of one depth; the
        // move's own, the first, comes last
        ASSERT_GE((int)infos.size(), c.nLines);
        std::vector<InfoLine> last(infos.end() - c.nLines, infos.end());
        std::rotate(last.begin(), last.end() - 1, last.end());
        std::set<std::string> firstMoves;
        for (int i = 0; i < c.nLines; i++) {
            EXPECT_EQ(last[i].nLine, i + 1);
            EXPECT_EQ(last[i].nDepth, last[0].nDepth);
            firstMoves.insert(last[i].pv.substr(0, last[i].pv.find(' ')));
            if (i > 0) {
                EXPECT_LE(last[i].nScore, last[i - 1].nScore);
            }
            Position after = pos;
            EXPECT_TRUE(PlayMoves(after, last[i].pv.c_str())) << last[i].pv;
        }
        EXPECT_EQ((int)firstMoves.size(), c.nLines);
        EXPECT_EQ(last[0].pv.substr(0, last[0].pv.find(' ')), best);
    }
    EXPECT_EQ(engine.Quit(), 0);
}

TEST(Uci, PositionsAndScores) {
    struct PositionCase {
        const char* szFen;
        const char* szMoves;
        const char* szGo;
        const char* szBest;   // exactly this answer; null: any legal move
        const char* szScore;  // the last info's score; null: any
    };
    const PositionCase cases[] = {
        {START_FEN, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1 f8c5", "go depth 3", nullptr, nullptr},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6 g8f6", "go depth 3", nullptr, nullptr},
        {"8/P6k/8/8/8/8/8/K7 w - - 0 1", "", "go depth 4", "a7a8q", nullptr},
        {"8/P6k/8/8/8/8/8/K7 w - - 0 1", "a7a8n h7g6", "go depth 3", nullptr, nullptr},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "", "go depth 3", "a1a8", "mate 1"},
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", "", "go depth 4", "a8b8", "mate -1"},
        {"7k/8/8/8/8/8/5PPP/r5K1 w - - 0 1", "", "go depth 3", "0000", nullptr},  // mated
        {"7k/8/8/8/8/8/5q2/7K w - - 0 1", "", "go depth 3", "0000", nullptr},     // stalemated
        {"7k/8/8/8/8/8/5PPP/r5K1 w - - 0 1", "", "go infinite", "0000", nullptr},
    };
    UciEngine engine;
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(std::string(c.szFen) + " moves " + c.szMoves);
        std::string command = std::string("position fen ") + c.szFen;
        if (*c.szMoves) command += std::string(" moves ") + c.szMoves;
        engine.Send(command + "\n" + c.szGo + "\n");
        if (std::string(c.szGo) == "go infinite") engine.Send("stop\n");
        std::vector<std::string> lines = engine.ReadThrough("bestmove");
        for (const std::string& line : lines) EXPECT_EQ(line.rfind("info string", 0), std::string::npos) << line;
        const std::string best = BestMove(lines.back());
        if (c.szBest) {
            EXPECT_EQ(best, c.szBest);
        } else {
            const Position pos = PositionOf(c.szFen, c.szMoves);
            Move move;
            EXPECT_TRUE(FindMove(pos, best.c_str(), move)) << best;
        }
        if (c.szScore) {
            std::vector<InfoLine> infos = Infos(lines);
            ASSERT_FALSE(infos.empty());
            EXPECT_EQ(infos.back().scoreKind + " " + std::to_string(infos.back().nScore), c.szScore);
        }
    }
    EXPECT_EQ(engine.Quit(), 0);
}

// A bad position command leaves a note and keeps what can be kept. A board
// without a king of each side (GUIs clear the board so before they send the
// real one) is taken in silence, but its moves are left out and any go on it
// searches nothing: bestmove 0000 at once.
TEST(Uci, BadPositionCommands) {
    UciEngine engine;
    engine.Send("position fen xyz\nisready\n");
    EXPECT_EQ(engine.ReadThrough("readyok").front(), "info string invalid FEN xyz, position unchanged");
    engine.Send("position startpos moves e2e4 e2e4 d2d4\nposition fen xyz\ngo depth 1\n");
    std::vector<std::string> lines = engine.ReadThrough("bestmove");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "info string illegal move e2e4, the moves after it are left out");
    EXPECT_EQ(lines[1], "info string invalid FEN xyz, position unchanged");
    const Position pos = PositionOf(START_FEN, "e2e4");
    Move move;
    EXPECT_TRUE(FindMove(pos, BestMove(lines.back()).c_str(), move)) << lines.back();

    const std::vector<std::string> refused = {"info string no kings on the board, nothing to search", "bestmove 0000"};
    engine.Send("position fen 8/8/8/8/8/8/8/8 w - - 0 1\nisready\n");
    EXPECT_EQ(engine.ReadThrough("readyok"), std::vector<std::string>{"readyok"});
    for (const char* szGo : {"go depth 1", "go infinite", "go wtime 1000 btime 1000", "go ponder", "go mate 2"}) {
        SCOPED_TRACE(szGo);
        EXPECT_EQ(engine.Search(std::string(szGo) + "\n"), refused);
    }
    engine.Send("position fen 4k3/8/8/8/8/8/8/8 b - - 0 1 moves e8e7\ngo depth 1\n");
    lines = engine.ReadThrough("bestmove");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "info string illegal move e8e7, the moves after it are left out");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), refused);
    // the next position is searched again
    lines = engine.Search("position fen 4k3/8/8/8/8/8/8/4K3 b - - 0 1 moves e8e7\ngo depth 1\n");
    ExpectLegalBestMove(lines.back(), PositionOf("4k3/8/8/8/8/8/8/4K3 b - - 0 1", "e8e7"));
    EXPECT_EQ(engine.Quit(), 0);
}

// A fixed-depth search gives the same lines in both protocols: every line's
// depth, score, node count and moves, and the move chosen.
TEST(Uci, SameSearchAsUnderXboard) {
    struct SameCase {
        const char* szFen;
        const char* szMoves;
        int nDepth;
    };
    const SameCase cases[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "", 5},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "", 7},
        // the history counts: the knights go out and back twice
        {START_FEN, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1", 6},
        {START_FEN, "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3", 6},
    };
    for (const SameCase& c : cases) {
        SCOPED_TRACE(std::string(c.szFen) + " moves " + c.szMoves);
        FrontEnd xboard;
        std::string moves = c.szMoves;
        for (char& ch : moves)
            if (ch == ' ') ch = '\n';
        xboard.Send(std::string("setboard ") + c.szFen + "\nforce\n" + moves + (moves.empty() ? "" : "\n") + "sd " +
                    std::to_string(c.nDepth) + "\ngo\n");
        std::vector<std::string> xboardLines = xboard.ReadThrough("move ");
        std::vector<std::string> fromXboard;
        for (const std::string& line : xboardLines) {
            ThinkingLine thought;
            if (!IsThinkingLine(line, &thought)) continue;
            std::string pv;
            for (std::string move : thought.moves) {
                for (char& ch : move) ch = (char)std::tolower((unsigned char)ch);
                pv += (pv.empty() ? "" : " ") + move;
            }
            const char* szBound = thought.mark == '!' ? " lowerbound" : thought.mark == '?' ? " upperbound" : "";
            fromXboard.push_back(std::to_string(thought.nDepth) + " cp " + std::to_string(thought.nScore) + szBound +
                                 " nodes " + std::to_string(thought.nNodes) + " pv " + pv);
        }

        UciEngine uci;
        std::string position = std::string("position fen ") + c.szFen;
        if (*c.szMoves) position += std::string(" moves ") + c.szMoves;
        std::vector<std::string> uciLines =
            uci.Search("ucinewgame\n" + position + "\ngo depth " + std::to_string(c.nDepth) + "\n");
        std::vector<std::string> fromUci;
        for (const InfoLine& info : Infos(uciLines))
            fromUci.push_back(std::to_string(info.nDepth) + " " + info.scoreKind + " " + std::to_string(info.nScore) +
                              (info.bound.empty() ? "" : " " + info.bound) + " nodes " + std::to_string(info.nNodes) +
                              " pv " + info.pv);
        EXPECT_EQ(fromUci, fromXboard);
        EXPECT_EQ("move " + BestMove(uciLines.back()), xboardLines.back());
    }
}

// The book knows positions, however the front end sends them, within the
// first 60 half-moves of the game: those before a FEN by its move number and
// side to move, and the moves after it. A book move comes with a line of its
// own and "info string book move".
TEST(Uci, BookForThePositionHoweverItCame) {
    const char* const AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    const char* const AFTER_E4_AT_40 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 40";
    const char* const START_AT_30 = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 30";
    struct BookCase {
        const char* szFen;  // null: startpos
        const char* szMoves;
        bool bBook;
    };
    const BookCase cases[] = {
        {nullptr, "e2e4", true},
        {nullptr, "e2e4 e7e5", true},
        {START_FEN, "e2e4", true},
        {AFTER_E4, "", true},
        {AFTER_E4_AT_40, "", false},
        {START_AT_30, "e2e4", true},        // half-move 59
        {START_AT_30, "e2e4 e7e5", false},  // half-move 60
    };
    UciEngine engine({.bBook = true});
    for (const BookCase& c : cases) {
        std::string position = c.szFen ? std::string("position fen ") + c.szFen : std::string("position startpos");
        if (*c.szMoves) position += std::string(" moves ") + c.szMoves;
        SCOPED_TRACE(position);
        std::vector<std::string> lines = engine.Search(position + "\ngo wtime 10000 btime 10000\n");
        EXPECT_EQ(IsBookAnswer(lines), c.bBook) << lines.back();
        ExpectLegalBestMove(lines.back(), PositionOf(c.szFen ? c.szFen : START_FEN, c.szMoves));
    }
    EXPECT_EQ(engine.Quit(), 0);
}

// The options: the table's size, clearing it, the book, and unknown names.
TEST(Uci, Options) {
    UciEngine engine({.bBook = true});
    // Every option announced is set in silence, whatever the case of its
    // name; an unknown name is answered as it was sent.
    engine.Send(
        "setoption name Hash value 16\nsetoption name Threads value 1\nsetoption name Clear Hash\n"
        "setoption name Nonsense value 3\nsetoption name Move Overhead value 100\n"
        "setoption name Ponder value true\nsetoption name ownbook value true\n"
        "setoption name EGTB Folder value <empty>\nsetoption name EGTB Compression value 4\n"
        "setoption name Skill  Level value 3\nsetoption name MultiPV value 1\n"
        "setoption name UCI_AnalyseMode value false\nsetoption name UCI_Chess960 value false\n"
        "setoption name UCI_Opponent value GM 2800 human Some Player\nsetoption name UCI_Opponent value none none computer\n"
        "isready\n");
    EXPECT_EQ(engine.ReadThrough("readyok"),
              (std::vector<std::string>{"info string unknown option Nonsense", "info string unknown option Skill  Level",
                                        "readyok"}));
    const std::string log = engine.Log();
    for (const char* szDone : {"< Finished setoption Hash = 16\n", "< Finished setoption Clear Hash = \n",
                               "< option Nonsense unknown\n", "< Finished setoption Move Overhead = 100\n",
                               "< Finished setoption Ponder = true\n"})
        EXPECT_NE(log.find(szDone), std::string::npos) << szDone;

    // The book answers a game move, and only with OwnBook on.
    std::vector<std::string> lines = engine.Search("position startpos\ngo wtime 10000 btime 10000\n");
    EXPECT_TRUE(IsBookAnswer(lines)) << lines.back();
    EXPECT_NE(engine.Log().find("< book "), std::string::npos);
    engine.Send("setoption name OwnBook value false\n");
    lines = engine.Search("position startpos\ngo wtime 10000 btime 10000\n");
    EXPECT_FALSE(Infos(lines).empty());
    EXPECT_EQ(engine.Quit(), 0);
}

// UCI_ShowWDL: off, no line carries wdl and every info line reads as it
// always has; on, every score line, the final ones and each of several lines
// too, carries the chances right after its score and bound, adding up to
// 1000, a mate's certain; off again, none.
TEST(Uci, WinDrawLossOnlyWhenAsked) {
    struct WdlCase {
        const char* szPosition;
        const char* szGo;
        const char* szLastWdl;  // the chances of the best line's last info line; null: any
    };
    const WdlCase cases[] = {
        {"position startpos moves e2e4 e7e5", "go depth 6", nullptr},
        {"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go depth 3", "1000 0 0"},  // mates in one
        {"position fen k7/8/1K6/8/8/8/8/7R b - - 0 1", "go depth 4", "0 0 1000"},      // mated in one
        {"position fen 4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", "go depth 4", nullptr},      // a rook and a knight up
    };
    static const std::regex withWdl("info depth [0-9]+ seldepth [0-9]+ (?:multipv [0-9]+ )?score (cp|mate) (-?[0-9]+)"
                                    "(?: lowerbound| upperbound)? wdl ([0-9]+) ([0-9]+) ([0-9]+) nodes .*");
    UciEngine engine;
    for (const char* szShow : {"false", "true", "false"}) {
        const bool bShow = std::string(szShow) == "true";
        engine.Send(std::string("setoption name UCI_ShowWDL value ") + szShow + "\n");
        for (const char* szLines : {"1", "2"}) {
            engine.Send(std::string("setoption name MultiPV value ") + szLines + "\n");
            for (const WdlCase& c : cases) {
                SCOPED_TRACE(std::string(szShow) + " multipv " + szLines + ": " + c.szPosition);
                std::vector<std::string> lines = engine.Search(std::string(c.szPosition) + "\n" + c.szGo + "\n");
                std::string last;
                int scored = 0;
                for (const std::string& line : lines) {
                    if (line.find(" score ") == std::string::npos) continue;
                    scored++;
                    if (!bShow) {
                        EXPECT_EQ(line.find("wdl"), std::string::npos) << line;
                        InfoLine info;
                        EXPECT_TRUE(ReadInfoLine(line, info)) << line;
                        continue;
                    }
                    std::smatch m;
                    if (!std::regex_match(line, m, withWdl)) {
                        ADD_FAILURE() << line;
                        continue;
                    }
                    const int win = std::stoi(m[3]), draw = std::stoi(m[4]), loss = std::stoi(m[5]);
                    EXPECT_EQ(win + draw + loss, 1000) << line;
                    if (m[1] == "mate") {
                        EXPECT_EQ(std::stoi(m[2]) > 0 ? win : loss, 1000) << line;
                    }
                    // of several lines, the best one's
                    if (line.find(" multipv ") == std::string::npos || line.find(" multipv 1 ") != std::string::npos)
                        last = m[3].str() + " " + m[4].str() + " " + m[5].str();
                }
                EXPECT_GT(scored, 0);
                if (bShow && c.szLastWdl) {
                    EXPECT_EQ(last, c.szLastWdl);
                }
            }
        }
    }
    EXPECT_EQ(engine.Quit(), 0);
}

// The Syzygy tables: the path is answered with what was found, a root in the
// tables shows their outcome and plays the move that keeps it, and a path
// that leads nowhere is said and changes nothing else.
TEST(Uci, SyzygyTables) {
    const std::string tables = VARDENO_SOURCE_DIR "/../shared/syzygy";
    if (!std::filesystem::is_directory(tables)) GTEST_SKIP() << "no Syzygy tables at " << tables;
    UciEngine engine;
    engine.Send("setoption name SyzygyPath value " + tables + "\nsetoption name SyzygyProbeDepth value 2\n"
                "setoption name Syzygy50MoveRule value true\nsetoption name SyzygyProbeLimit value 7\nisready\n");
    EXPECT_EQ(engine.ReadThrough("readyok"),
              (std::vector<std::string>{"info string found 35 Syzygy tables, up to 4 men", "readyok"}));

    struct RootCase {
        const char* szFen;
        const char* szBest;  // the one move that keeps the outcome; "" for any
        int nLow, nHigh;     // the last score
    } cases[] = {
        {"7k/4R3/1b2K3/8/8/8/8/8 b - - 0 1", "h8g8", 0, 0},
        {"8/8/8/8/2kr4/K7/8/Q7 w - - 0 1", "", 15000, 16382},
        {"8/8/8/2k5/5R2/8/K7/8 b - - 0 1", "", -16382, -15000},
    };
    for (const RootCase& c : cases) {
        SCOPED_TRACE(c.szFen);
        const std::vector<std::string> lines = engine.Search("position fen " + std::string(c.szFen) + "\ngo depth 6\n");
        ExpectLegalBestMove(lines.back(), PositionOf(c.szFen));
        if (*c.szBest) {
            EXPECT_EQ(BestMove(lines.back()), c.szBest);
        }
        const std::vector<InfoLine> infos = Infos(lines);
        ASSERT_FALSE(infos.empty());
        EXPECT_EQ(infos.back().scoreKind, "cp");
        EXPECT_GE(infos.back().nScore, c.nLow);
        EXPECT_LE(infos.back().nScore, c.nHigh);
    }

    // Five men, a capture away from a won ending: the search counts its probes.
    std::vector<std::string> lines = engine.Search("position fen 4k3/8/8/8/3r4/8/3Q4/R3K3 w - - 0 1\ngo depth 5\n");
    EXPECT_EQ(BestMove(lines.back()), "d2d4");
    EXPECT_NE(lines[lines.size() - 2].find(" tbhits "), std::string::npos) << lines[lines.size() - 2];

    // A path set during an analysis starts it again on the new path, with no
    // bestmove before stop; one that leads nowhere is said.
    engine.Send("position fen 7k/4R3/1b2K3/8/8/8/8/8 b - - 0 1\ngo infinite\n");
    engine.ReadThrough("info depth ");
    engine.Send("setoption name SyzygyPath value /nowhere\n");
    lines = engine.ReadThrough("info string found no Syzygy tables in /nowhere");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "info string Syzygy folder /nowhere does not exist"),
              lines.end());
    lines = engine.ReadThrough([](const std::string& line) {
        return line.rfind("info depth 1 ", 0) == 0 || line.rfind("bestmove", 0) == 0;
    });
    EXPECT_EQ(lines.back().rfind("info depth 1 ", 0), 0u) << lines.back();
    engine.Send("stop\n");
    lines = engine.ReadThrough("bestmove");
    ExpectLegalBestMove(lines.back(), PositionOf("7k/4R3/1b2K3/8/8/8/8/8 b - - 0 1"));
    engine.Send("setoption name SyzygyPath value /nowhere\nisready\n");
    EXPECT_EQ(engine.ReadThrough("readyok"),
              (std::vector<std::string>{"info string Syzygy folder /nowhere does not exist",
                                        "info string found no Syzygy tables in /nowhere", "readyok"}));
    lines = engine.Search("position fen 8/8/8/8/2kr4/K7/8/Q7 w - - 0 1\ngo depth 4\n");
    ExpectLegalBestMove(lines.back(), PositionOf("8/8/8/8/2kr4/K7/8/Q7 w - - 0 1"));
    EXPECT_LT(Infos(lines).back().nScore, 15000);
    EXPECT_EQ(engine.Quit(), 0);
}

// UCI_Chess960: positions with castling from their own squares, castling
// written as the king taking its rook in the moves of position, in bestmove
// and in the line; off again, standard chess.
TEST(Uci, Chess960) {
    UciEngine engine;
    engine.Send("setoption name UCI_Chess960 value true\n");
    // O-O-O mates: the king on b1 takes its rook on a1.
    std::vector<std::string> lines = engine.Search("position fen 8/8/8/4Q3/2p5/3k4/8/RK6 w A - 0 1\ngo depth 3\n");
    EXPECT_EQ(BestMove(lines.back()), "b1a1");
    const std::vector<InfoLine> infos = Infos(lines);
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.back().pv, "b1a1");
    // Castling read in the moves: the king stays on g1 and the rook goes to
    // f1, from where it may take on f7.
    lines = engine.Search("position fen 6k1/5ppp/8/8/8/8/8/R5KR w HA - 0 1 moves g1h1 h7h6\n"
                          "go depth 2 searchmoves f1f7\n");
    EXPECT_EQ(BestMove(lines.back()), "f1f7");
    // A position whose castling squares do not hold king and rook is refused.
    engine.Send("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w H - 0 1\nisready\n");
    EXPECT_EQ(engine.ReadThrough("readyok").size(), 2u);
    engine.Send("setoption name UCI_Chess960 value false\n");
    lines = engine.Search("position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6\ngo depth 3\n");
    ExpectLegalBestMove(lines.back(), PositionOf(START_FEN, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6"));
    EXPECT_EQ(engine.Quit(), 0);
}

// UCI_LimitStrength and UCI_Elo: at full strength the search is the engine's
// own; a level plays game moves only, legal ones, the same on one seed and
// not always the same over several; it does not think on the opponent's
// time, and analysis stays at full strength.
TEST(Uci, StrengthLevels) {
    const std::string position = "position startpos moves e2e4 e7e5\n";
    const Position pos = PositionOf(START_FEN, "e2e4 e7e5");
    UciEngine engine;
    engine.Send("setoption name OwnBook value false\n");

    // A game move searched to a depth: the clock never ends it.
    const std::string deep = "ucinewgame\n" + position + "go depth 6 wtime 100000000 btime 100000000\n";
    auto searched = [&]() {
        const std::vector<std::string> lines = engine.Search(deep);
        std::vector<std::string> result{lines.back()};
        for (const InfoLine& info : Infos(lines))
            result.push_back(std::to_string(info.nDepth) + " " + std::to_string(info.nNodes) + " " + info.pv);
        return result;
    };
    const std::vector<std::string> own = searched();
    engine.Send("setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 2300\n");
    EXPECT_EQ(searched(), own);

    // Level 1000 on six seeds, the first twice; the move time only bounds
    // the pause, the level's budget ends each search long before.
    engine.Send("setoption name UCI_Elo value 1000\n");
    auto levelMove = [&](int seed) {
        engine.Send("setoption name LevelSeed value " + std::to_string(seed) + "\n");
        const std::vector<std::string> lines = engine.Search("ucinewgame\n" + position + "go movetime 1000\n");
        ExpectLegalBestMove(lines.back(), pos);
        return BestMove(lines.back());
    };
    std::set<std::string> moves;
    for (int seed = 1; seed <= 6; seed++) moves.insert(levelMove(seed));
    EXPECT_GE(moves.size(), 2u);
    const std::string first = levelMove(1);
    EXPECT_EQ(levelMove(1), first);

    // Analysis: the engine's own search, to the depth asked for.
    const std::vector<InfoLine> infos = Infos(engine.Search(position + "go depth 5\n"));
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.back().nDepth, 5);
    EXPECT_EQ(infos.back().nLine, 0);

    // A ponder search waits without searching, then plays on the hit, or
    // answers a stop.
    engine.Send("setoption name Ponder value true\n" + position + "go ponder wtime 5000 btime 5000\nisready\n");
    EXPECT_EQ(engine.ReadThrough("readyok"), std::vector<std::string>{"readyok"});
    std::vector<std::string> lines = engine.Search("ponderhit\n");
    ExpectLegalBestMove(lines.back(), pos);
    EXPECT_FALSE(Infos(lines).empty());
    lines = engine.Search(position + "go ponder wtime 5000 btime 5000\nstop\n");
    ExpectLegalBestMove(lines.back(), pos);
    EXPECT_EQ(engine.Quit(), 0);
}

// What match runners check before they accept a move: a book move has a line
// with a score and the move as its pv, and says it is the book's; a root
// without a legal move has its score, mate 0 or 0, before bestmove 0000,
// however the go came.
TEST(Uci, AnswersWithoutASearch) {
    UciEngine engine({.bBook = true});
    const char* const AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
    const std::vector<std::string> book = engine.Search("position fen " + std::string(AFTER_E4) + "\ngo btime 100\n");
    EXPECT_TRUE(IsBookAnswer(book)) << book.front();
    ExpectLegalBestMove(book.back(), PositionOf(AFTER_E4));

    struct NoMoveCase {
        const char* szFen;
        const char* szScore;
    };
    const NoMoveCase positions[] = {
        {"7k/8/8/8/8/8/5PPP/r5K1 w - - 0 1", "info depth 0 score mate 0"},  // mated
        {"7k/8/8/8/8/8/5q2/7K w - - 0 1", "info depth 0 score cp 0"},      // stalemated
    };
    for (const NoMoveCase& c : positions)
        for (const char* szGo : {"go depth 3", "go wtime 1000 btime 1000", "go movetime 100", "go infinite"}) {
            SCOPED_TRACE(std::string(c.szFen) + ", " + szGo);
            // a search that waits for the front end ends on stop
            const std::string stop = std::string(szGo) == "go infinite" ? "stop\n" : "";
            EXPECT_EQ(engine.Search("position fen " + std::string(c.szFen) + "\n" + szGo + "\n" + stop),
                      (std::vector<std::string>{c.szScore, "bestmove 0000"}));
        }

    // With the chances shown, these lines carry them too: certain for a root
    // without a move, the model's for the book's.
    engine.Send("setoption name UCI_ShowWDL value true\n");
    const std::vector<std::string> chances = engine.Search("position fen " + std::string(AFTER_E4) + "\ngo btime 100\n");
    static const std::regex bookWithWdl("info depth 1 score cp -?[0-9]+ wdl ([0-9]+) ([0-9]+) ([0-9]+) nodes 0 time 0 pv "
                                        "[a-h][1-8][a-h][1-8]");
    std::smatch m;
    ASSERT_EQ(chances.size(), 3u);
    ASSERT_TRUE(std::regex_match(chances[0], m, bookWithWdl)) << chances[0];
    EXPECT_EQ(std::stoi(m[1]) + std::stoi(m[2]) + std::stoi(m[3]), 1000) << chances[0];
    EXPECT_EQ(engine.Search("position fen " + std::string(positions[0].szFen) + "\ngo depth 3\n"),
              (std::vector<std::string>{"info depth 0 score mate 0 wdl 0 0 1000", "bestmove 0000"}));
    EXPECT_EQ(engine.Search("position fen " + std::string(positions[1].szFen) + "\ngo depth 3\n"),
              (std::vector<std::string>{"info depth 0 score cp 0 wdl 0 1000 0", "bestmove 0000"}));
    EXPECT_EQ(engine.Quit(), 0);
}

// The last line before a bestmove is the move's own, however the search
// ended: by itself, by a stop before or after its first line, with several
// lines (whose final lines all come from one iteration, the move's own last)
// or with helper threads.
TEST(Uci, BestmoveIsTheHeadOfTheLastLine) {
    struct EndCase {
        const char* szOptions;
        const char* szGo;
        const char* szAwait;  // the line awaited before stop; "": stop at once; null: no stop
        int nLines;           // the final lines to check: 0, or the MultiPV
    };
    const EndCase cases[] = {
        {"", "go depth 6", nullptr, 0},
        {"", "go infinite", "", 0},
        {"", "go infinite", "info depth 6 ", 0},
        {"MultiPV 3", "go depth 6", nullptr, 3},
        {"MultiPV 3", "go infinite", "", 0},
        {"MultiPV 3", "go infinite", "info depth 7 ", 3},
        {"MultiPV 3", "go infinite", "info depth 9 ", 3},
        // a node limit stops in the middle of an iteration, always in the same place
        {"MultiPV 3", "go nodes 5000", nullptr, 3},
        {"MultiPV 3", "go nodes 20000", nullptr, 3},
        {"MultiPV 3", "go nodes 60000", nullptr, 3},
        {"MultiPV 3", "go nodes 150000", nullptr, 3},
        {"Threads 4", "go depth 12", nullptr, 0},
        {"Threads 4", "go infinite", "info depth 10 ", 0},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(std::string(c.szOptions) + ", " + c.szGo + (c.szAwait ? std::string(", stop after ") + c.szAwait : ""));
        UciEngine engine;
        if (*c.szOptions) {
            std::istringstream option(c.szOptions);
            std::string name, value;
            option >> name >> value;
            engine.Send("setoption name " + name + " value " + value + "\n");
        }
        engine.Send("position startpos moves e2e4 e7e5\n" + std::string(c.szGo) + "\n");
        std::vector<std::string> lines;
        if (c.szAwait && *c.szAwait) {
            const std::string awaited = c.szAwait;
            lines = engine.ReadThrough([&](const std::string& line) { return line.rfind(awaited, 0) == 0; });
        }
        if (c.szAwait) engine.Send("stop\n");
        for (const std::string& line : engine.ReadThrough("bestmove")) lines.push_back(line);
        ASSERT_NO_FATAL_FAILURE(ExpectLegalBestMove(lines.back(), PositionOf(START_FEN, "e2e4 e7e5")));
        EXPECT_EQ(LastPvHead(lines), BestMove(lines.back()));
        if (!c.nLines) continue;
        // The final lines, the move's own last, are those the last complete
        // iteration showed, which come just before them.
        const std::vector<InfoLine> infos = Infos(lines);
        ASSERT_GE((int)infos.size(), 2 * c.nLines);
        auto shown = [](const InfoLine& info) {
            return std::to_string(info.nLine) + " " + std::to_string(info.nDepth) + " " + info.scoreKind + " " +
                   std::to_string(info.nScore) + " " + info.pv;
        };
        for (int k = 0; k < c.nLines; k++) {
            const InfoLine& info = infos[infos.size() - c.nLines + k];
            EXPECT_EQ(info.nLine, k + 1 < c.nLines ? k + 2 : 1) << info.pv;
            EXPECT_EQ(shown(info), shown(infos[infos.size() - 2 * c.nLines + (k + 1) % c.nLines]));
        }
    }
}

// A level weighs several lines and plays one of them by chance: the last
// line before its move is the one played, as multipv 1 and at the depth it
// was found at; the lines before it come from the same iteration.
TEST(Uci, LevelShowsThePlayedLineLast) {
    UciEngine engine;
    engine.Send("setoption name OwnBook value false\nsetoption name UCI_LimitStrength value true\n"
                "setoption name UCI_Elo value 1000\n");
    std::set<std::string> moves;
    for (int seed = 1; seed <= 6; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        engine.Send("setoption name LevelSeed value " + std::to_string(seed) + "\n");
        const std::vector<std::string> lines =
            engine.Search("ucinewgame\nposition startpos moves e2e4 e7e5\ngo movetime 1000\n");
        ASSERT_NO_FATAL_FAILURE(ExpectLegalBestMove(lines.back(), PositionOf(START_FEN, "e2e4 e7e5")));
        const std::string best = BestMove(lines.back());
        moves.insert(best);
        EXPECT_EQ(LastPvHead(lines), best);
        const std::vector<InfoLine> infos = Infos(lines);
        ASSERT_GE(infos.size(), 2u);
        const InfoLine& played = infos.back();
        EXPECT_EQ(played.nLine, 1);
        // found in the search at that depth, as whatever line it was then
        bool found = false;
        for (size_t i = 0; i + 1 < infos.size(); i++)
            found |= infos[i].nDepth == played.nDepth && infos[i].pv == played.pv && infos[i].bound.empty();
        EXPECT_TRUE(found) << played.pv;
        for (size_t i = infos.size() - 1; i-- > 0 && infos[i].nLine > 1;) EXPECT_EQ(infos[i].nDepth, played.nDepth);
    }
    // the chance is at work: the rows show more than the best move
    EXPECT_GE(moves.size(), 2u);
    EXPECT_EQ(engine.Quit(), 0);
}

// go mate N ends once the search has proven a mate in N moves or fewer for
// the side to move, with that mate as its last line; without one it
// searches on until stop, as go infinite does.
TEST(Uci, GoMate) {
    struct MateCase {
        const char* szFen;
        int nAsked;
        int nMate;  // the mate in moves the search ends with; 0: none within nAsked, it waits for stop
    };
    const MateCase cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, 1},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 3, 1},
        {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 2, 2},
        {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", 2, 2},  // Black mates
        {"7k/8/8/5K2/8/8/8/6R1 w - - 0 1", 3, 3},
        {"7k/8/8/4K3/8/8/8/6R1 w - - 0 1", 4, 4},
        {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 1, 0},
        {"7k/8/8/4K3/8/8/8/6R1 w - - 0 1", 3, 0},
        {START_FEN, 2, 0},
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", 1, 0},  // mated in 1 itself: no mate for the side to move
    };
    UciEngine engine;
    for (const MateCase& c : cases) {
        SCOPED_TRACE(std::string(c.szFen) + ", go mate " + std::to_string(c.nAsked));
        engine.Send("position fen " + std::string(c.szFen) + "\ngo mate " + std::to_string(c.nAsked) + "\n");
        std::vector<std::string> lines;
        if (!c.nMate) {
            // a search of its own depth 2 first, then no bestmove before stop
            engine.ReadThrough([](const std::string& line) { return line.rfind("info depth 2 ", 0) == 0; });
            engine.Send("isready\n");
            for (const std::string& line : engine.ReadThrough("readyok"))
                EXPECT_EQ(line.rfind("bestmove", 0), std::string::npos) << line;
            engine.Send("stop\n");
        }
        lines = engine.ReadThrough("bestmove");
        ASSERT_NO_FATAL_FAILURE(ExpectLegalBestMove(lines.back(), PositionOf(c.szFen)));
        EXPECT_EQ(LastPvHead(lines), BestMove(lines.back()));
        if (!c.nMate) continue;
        const std::vector<InfoLine> infos = Infos(lines);
        ASSERT_FALSE(infos.empty());
        EXPECT_EQ(infos.back().scoreKind + " " + std::to_string(infos.back().nScore), "mate " + std::to_string(c.nMate));
    }

    // Pondering, the mate waits for the ponder hit.
    engine.Send("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo ponder mate 1\n");
    engine.ReadThrough([](const std::string& line) { return line.rfind("info depth 2 ", 0) == 0; });
    engine.Send("isready\n");
    for (const std::string& line : engine.ReadThrough("readyok")) EXPECT_EQ(line.rfind("bestmove", 0), std::string::npos) << line;
    EXPECT_EQ(BestMove(engine.Search("ponderhit\n").back()), "a1a8");
    EXPECT_EQ(engine.Quit(), 0);
}

// UCI_AnalyseMode: while the GUI analyses, neither the book nor a level
// answers a go, even one with a clock; off again, both do.
TEST(Uci, AnalyseMode) {
    UciEngine engine({.bBook = true});
    const std::string game = "ucinewgame\nposition startpos moves e2e4\ngo depth 5 wtime 100000000 btime 100000000\n";
    auto lines = [&]() { return engine.Search(game); };
    // what the clock leaves alone
    auto searched = [](const std::vector<std::string>& lines) {
        std::vector<std::string> result{lines.back()};
        for (const InfoLine& info : Infos(lines))
            result.push_back(std::to_string(info.nDepth) + " " + std::to_string(info.nLine) + " " +
                             std::to_string(info.nNodes) + " " + info.pv);
        return result;
    };
    EXPECT_TRUE(IsBookAnswer(lines()));
    engine.Send("setoption name UCI_AnalyseMode value true\n");
    const std::vector<std::string> own = searched(lines());
    ASSERT_GE(own.size(), 2u);
    EXPECT_EQ(own.back().substr(0, 4), "5 0 ");
    // a level would weigh several lines: the search is the engine's own
    engine.Send("setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1000\n");
    EXPECT_EQ(searched(lines()), own);
    // off again: the book, and without it the level, which weighs several lines
    engine.Send("setoption name UCI_AnalyseMode value false\n");
    const std::string timed = "ucinewgame\nposition startpos moves e2e4\ngo movetime 1000\n";
    EXPECT_TRUE(IsBookAnswer(engine.Search(timed)));
    engine.Send("setoption name OwnBook value false\n");
    const std::vector<InfoLine> infos = Infos(engine.Search(timed));
    ASSERT_FALSE(infos.empty());
    EXPECT_NE(infos.back().nLine, 0);
    EXPECT_EQ(engine.Quit(), 0);
}

}  // namespace
