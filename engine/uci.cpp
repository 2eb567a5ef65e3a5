#include "engine/uci.h"

#include <cassert>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "core/log.h"
#include "core/platform.h"
#include "egtb/egtb.h"
#include "egtb/syzygy.h"
#include "engine/command.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/genfens.h"
#include "engine/settings.h"
#include "eval/eval.h"
#include "search/clock.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/wdl.h"

// Polls often enough that isready and stop are answered at once, and a node
// limit is kept to within this many nodes.
const int UCI_POLL_MASK = 1023;

static int bGameClock;        // this go plays a game move: it has a clock or a time per move
static int bInfiniteGo;       // go infinite: the search runs until stop, after a ponderhit too

// The words of the line after the command word, one at a time.
static char* NextWord(char** pRest) {
    char* p = *pRest;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
    if (!*p) return nullptr;
    char* word = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') p++;
    if (*p) *p++ = 0;
    *pRest = p;
    return word;
}

// The settings table's UCI options, with the values in force as defaults.
static void PrintOptions() {
    for (int i = 0; i < nSettings; i++) {
        const Setting& s = settingTable[i];
        if (!s.szUci || (s.nFlags & SETTING_UCI_UNANNOUNCED)) continue;
        const int value = SettingValue(s);
        if (s.nKind == SETTING_SPIN)
            printf("option name %s type spin default %d min %d max %d\n", s.szUci, value, s.nLow, s.nHigh);
        else if (s.nKind == SETTING_CHECK)
            printf("option name %s type check default %s\n", s.szUci, value ? "true" : "false");
        else if (s.nKind == SETTING_STRING)
            printf("option name %s type string default %s\n", s.szUci, s.szText[0] ? s.szText : "<empty>");
        else
            printf("option name %s type button\n", s.szUci);
    }
}

static void HandleUci() {
    bXboard = 1;  // no prompts
    printf("id name %s\n", VERSION_NAME);
    printf("id author The Vardeno developers\n");
    PrintOptions();
    printf("uciok\n");
    fflush(stdout);
}

// setoption name <name> [value <value>]: the name may hold blanks. A name
// the engine does not know is answered, so that the user learns of it; the
// others are set in silence, but for a value out of range or of no use to
// the option, which is told (SetFromFrontEnd).
static void HandleSetoption() {
    char* szName = strstr(szLine, " name ");
    if (!szName) return;
    szName += 6;
    char* szValue = strstr(szName, " value ");
    if (szValue) {
        *szValue = 0;
        szValue += 7;
        szValue[strcspn(szValue, "\r\n")] = 0;
    } else {
        szName[strcspn(szName, "\r\n")] = 0;
    }
    while (*szName == ' ') szName++;
    for (size_t n = strlen(szName); n > 0 && szName[n - 1] == ' '; n--) szName[n - 1] = 0;
    if (!*szName) return;
    const char* szText = szValue ? szValue : "";

    const Setting* option = FindUciSetting(szName);
    if (!option) {
        printf("info string unknown option %s\n", szName);
        WriteLog("< option %s unknown\n", szName);
        return;
    }
    if (option->nFlags & SETTING_UCI_UNANNOUNCED) {
        WriteLog("< setoption %s = %s taken, changes nothing\n", szName, szText);
        return;
    }
    SetFromFrontEnd(*option, option->szUci, szText);
    WriteLog("< Finished setoption %s = %s\n", szName, szText);
}

// A search still running when the front end moves on ends as on stop: its
// bestmove is the one stop would give, and the command waits for it.
static int EndRunningSearch() { return DeferToLoop(COMMAND_STOP); }

static void HandleUciNewGame() {
    if (EndRunningSearch()) return;
    NewGame();
    WriteLog("< Finished ucinewgame\n");
}

// position startpos|fen <FEN> [moves <move> ...]: the game from its start,
// every move in the history, so that repetitions count as in a game played
// move by move.
static void HandlePosition() {
    if (EndRunningSearch()) return;
    char* szRest = strstr(szLine, szCommand) + strlen(szCommand);
    char* szMoves = strstr(szRest, " moves");
    if (szMoves) *szMoves++ = 0;

    char* szWord = NextWord(&szRest);
    int bNoKings = 0;
    if (szWord && strcmp(szWord, "startpos") == 0) {
        Position start;
        SetupStartPosition(start);
        SetupGame(game, start);
    } else if (szWord && strcmp(szWord, "fen") == 0) {
        while (*szRest == ' ') szRest++;
        szRest[strcspn(szRest, "\r\n")] = 0;
        // A board without a king of each side is taken in silence, but go
        // searches nothing on it: the game is set to the start meanwhile.
        bNoKings = FenLacksKing(szRest);
        if (bNoKings) {
            Position start;
            SetupStartPosition(start);
            SetupGame(game, start);
            WriteLog("< board without kings %s\n", szRest);
        } else if (SetupGameFromFen(game, szRest) != 0) {
            printf("info string invalid FEN %s, position unchanged\n", szRest);
            WriteLog("< invalid FEN %s\n", szRest);
            return;
        }
    } else {
        printf("info string position needs startpos or fen\n");
        return;
    }

    engine.bPonderMoveOnBoard = 0;
    engine.bNoKings = bNoKings;
    if (szMoves) {
        szRest = szMoves + strlen("moves");
        while ((szWord = NextWord(&szRest))) {
            if (bNoKings || !PlayMoveText(game, szWord)) {
                printf("info string illegal move %s, the moves after it are left out\n", szWord);
                WriteLog("< illegal move %s in position\n", szWord);
                break;
            }
        }
    }
    WriteLog("< Finished position, %u moves\n", game.nGameMove);
}

// go with its limits. The clock of the side to move becomes the engine's
// clock, its increment and moves to go the level, so that the usual rules
// choose the thinking time.
static void HandleGo() {
    // A go before the last search has ended ends that one, with its bestmove.
    if (EndRunningSearch()) return;
    long long times[2] = {-1, -1}, increments[2] = {0, 0};
    long long movesToGo = 0, depth = 0, nodes = 0, moveTime = 0, mateIn = 0;
    int bInfinite = 0, bPonderSearch = 0, bSearchMoves = 0;
    bInfiniteGo = 0;
    rootMoves.nCount = 0;
    char* szRest = strstr(szLine, szCommand) + strlen(szCommand);
    char* szWord;
    while ((szWord = NextWord(&szRest))) {
        // searchmoves takes the words after it that are moves of the position.
        Move move;
        if (bSearchMoves && rootMoves.nCount < MAX_MOVES && MatchInputMove(game.position, szWord, move)) {
            rootMoves.moves[rootMoves.nCount++] = move;
            continue;
        }
        bSearchMoves = strcmp(szWord, "searchmoves") == 0;
        long long* target = nullptr;
        if (strcmp(szWord, "wtime") == 0) target = &times[WHITE];
        else if (strcmp(szWord, "btime") == 0) target = &times[BLACK];
        else if (strcmp(szWord, "winc") == 0) target = &increments[WHITE];
        else if (strcmp(szWord, "binc") == 0) target = &increments[BLACK];
        else if (strcmp(szWord, "movestogo") == 0) target = &movesToGo;
        else if (strcmp(szWord, "depth") == 0) target = &depth;
        else if (strcmp(szWord, "nodes") == 0) target = &nodes;
        else if (strcmp(szWord, "movetime") == 0) target = &moveTime;
        else if (strcmp(szWord, "infinite") == 0) bInfinite = bInfiniteGo = 1;
        else if (strcmp(szWord, "ponder") == 0) bPonderSearch = 1;
        else if (strcmp(szWord, "mate") == 0) target = &mateIn;
        if (target) {
            char* szValue = NextWord(&szRest);
            if (szValue) *target = atoll(szValue);
        }
    }

    const int side = game.position.nSideToMove;
    limits.bFixedTime = 0;
    limits.bFixedDepth = 0;
    limits.nMoveTime = 0;
    limits.nNodeLimit = 0;
    // A mate: the search goes on until it has proven one in as many moves
    // or fewer, or until stop.
    limits.nMateMoves = mateIn > 0 ? (mateIn < MAX_PLY ? (int)mateIn : MAX_PLY) : 0;
    if (mateIn > 0) bInfinite = bInfiniteGo = 1;
    if (depth > 0) {
        limits.bFixedDepth = 1;
        limits.nMaxDepth = depth < MAX_PLY ? (int)depth : MAX_PLY;
    }
    if (nodes > 0) limits.nNodeLimit = (uint64_t)nodes;
    const bool bClock = times[side] >= 0;
    // A node limit alone: neither the clock nor a depth limit ends the search.
    if (nodes > 0 && depth <= 0 && moveTime <= 0 && !bClock) {
        limits.bFixedDepth = 1;
        limits.nMaxDepth = MAX_PLY;
    }
    if (moveTime > 0) {
        const long long planned = moveTime - settings.nMoveOverhead;
        limits.nMoveTime = planned > 1 ? (planned < INT32_MAX ? (int)planned : INT32_MAX) : 1;
    }
    if (bClock) {
        const long long increment = increments[side];
        limits.nFischerInc = increment <= 0 ? 0 : increment < UINT32_MAX ? (uint32_t)increment : UINT32_MAX;
        limits.nLevelMoves = movesToGo > 0 && movesToGo < 100000 ? (game.nGameMove + 1) / 2 + (uint32_t)movesToGo : 0;
        const long long left = times[side] - settings.nMoveOverhead;
        SetClock(left <= 0 ? 0 : left / 10 < INT32_MAX ? (int)(left / 10) : INT32_MAX, game.nGameMove);
    }
    // Without any limit the search runs until stop.
    if (!bClock && depth <= 0 && nodes <= 0 && moveTime <= 0) bInfinite = 1;
    // A search to a depth or a node count is an analysis: the book stays out of it.
    bGameClock = bClock || moveTime > 0;
    if (!bClock || limits.nMoveTime || limits.nNodeLimit) limits.nPollMask = UCI_POLL_MASK;
    if (limits.nPollMask > UCI_POLL_MASK && (bInfinite || bPonderSearch)) limits.nPollMask = UCI_POLL_MASK;

    if (bInfinite && !bPonderSearch) {
        nEngineMode = ENGINE_ANALYZING;
    } else {
        engine.nEngineSide = side;
        if (bPonderSearch) nEngineCommand = COMMAND_PONDER;
    }
    WriteLog("< Finished go\n");
}

static void HandleStop() {
    if (nEngineMode != ENGINE_IDLE) nEngineCommand = COMMAND_STOP;
    engine.bRestartAnalysis = 0;  // an analysis stopped for a setting ends here
    WriteLog("< Finished stop\n");
}

// The expected move was played: the pondering search goes on as ours, on our
// clock from now, or, after go ponder infinite, until stop.
static void HandlePonderhit() {
    if (nEngineMode != ENGINE_PONDERING) return;
    if (bInfiniteGo) {
        nEngineMode = ENGINE_ANALYZING;
        WriteLog("Ponder hit, searching on until stop\n");
    } else {
        PonderHit();
    }
}

void HandleUciCommand() {
    if (strcmp(szCommand, "uci") == 0) HandleUci();
    else if (strcmp(szCommand, "isready") == 0) printf("readyok\n");
    else if (strcmp(szCommand, "setoption") == 0) HandleSetoption();
    else if (strcmp(szCommand, "ucinewgame") == 0) HandleUciNewGame();
    else if (strcmp(szCommand, "position") == 0) HandlePosition();
    else if (strcmp(szCommand, "go") == 0) HandleGo();
    else if (strcmp(szCommand, "stop") == 0) HandleStop();
    else if (strcmp(szCommand, "ponderhit") == 0) HandlePonderhit();
    else if (strcmp(szCommand, "quit") == 0) ShutDown();
    else if (strcmp(szCommand, "genfens") == 0) HandleGenfens();
    else WriteLog("< %s not supported\n", szCommand);
    fflush(stdout);
}

int GoPlaysGameMove() { return bGameClock; }

void SetUciDefaults() { bGameClock = 0; }

// Appends to the info text what fits of it.
static void Append(char* szText, const char* szMore) { AppendText(szText, REPORT_TEXT_SIZE, szMore); }

// Of a thousand transposition-table slots, how many hold an entry.
static int HashFull() {
    const uint32_t sample = nHashEntries < 1000 ? nHashEntries : 1000;
    int used = 0;
    for (uint32_t i = 0; i < sample; i++) used += ReadHashSlot(transTable[i]).bound != 0;
    return sample ? (int)(used * 1000 / sample) : 0;
}

// " wdl W D L" when the chances are shown, else nothing.
static const char* Chances(char* szText, const WinDrawLoss& wdl) {
    szText[0] = 0;
    if (settings.bShowWdl) sprintf(szText, " wdl %d %d %d", wdl.nWin, wdl.nDraw, wdl.nLoss);
    return szText;
}

void FormatUciInfo(char* szText, const SearchReport& report) {
    const int score = report.nScore;
    snprintf(szText, REPORT_TEXT_SIZE, "info depth %d seldepth %d ", report.nDepth,
             report.nSelDepth > report.nDepth ? report.nSelDepth : report.nDepth);
    char szPart[96];
    if (report.nLine > 0) {
        snprintf(szPart, sizeof szPart, "multipv %d ", report.nLine);
        Append(szText, szPart);
    }
    Append(szText, "score ");
    if (score >= MATE_BOUND)
        snprintf(szPart, sizeof szPart, "mate %d", MateInMoves(score));
    else if (score <= -MATE_BOUND)
        snprintf(szPart, sizeof szPart, "mate -%d", -MateInMoves(score));
    else
        snprintf(szPart, sizeof szPart, "cp %d", score);
    Append(szText, szPart);
    if (report.nBound == BOUND_LOWER) Append(szText, " lowerbound");
    if (report.nBound == BOUND_UPPER) Append(szText, " upperbound");
    // The tables' draws are looked up only for chances shown.
    if (settings.bShowWdl) Append(szText, Chances(szPart, ReportWinDrawLoss(report)));
    snprintf(szPart, sizeof szPart, " nodes %" PRIu64 " nps %" PRIu64 " hashfull %d", report.nNodes,
             report.nElapsed ? report.nNodes * 1000 / report.nElapsed : 0, HashFull());
    Append(szText, szPart);
    if (bEgtbFound || nSyzygyMen) {
        snprintf(szPart, sizeof szPart, " tbhits %" PRIu64, report.nTbHits);
        Append(szText, szPart);
    }
    snprintf(szPart, sizeof szPart, " time %u pv", report.nElapsed);
    Append(szText, szPart);
    // The moves that fit with the line end; a mating line ends with the mating move.
    const PvLine& line = *report.line;
    for (int i = 0; i < line.nCount && score + i < MATE_SCORE; i++) {
        char szMove[16];
        UciMoveText(szMove + 1, line.moves[i]);
        szMove[0] = ' ';
        if (strlen(szText) + strlen(szMove) + 2 >= (size_t)REPORT_TEXT_SIZE) break;
        Append(szText, szMove);
    }
    Append(szText, "\n");
}

void PrintUciInfo(const SearchReport& report) {
    // The side to move's view in every mode; no kibitzing.
    char szText[REPORT_TEXT_SIZE];
    FormatUciInfo(szText, report);
    printf("%s", szText);
    WriteLog("%s", szText);
    fflush(stdout);
}

// A root move that starts once the search has run a second: GUIs show what
// a long iteration is busy with.
const uint32_t CURRMOVE_AFTER = 1000;

void PrintCurrentMove(const Move& move, int number) {
    if (GetTickCount() - (uint32_t)limits.nStartTime < CURRMOVE_AFTER) return;
    char szMove[16];
    printf("info currmove %s currmovenumber %d\n", UciMoveText(szMove, move), number);
    fflush(stdout);
}

// A move no search has scored, the book's or one made before the first
// root move was searched, has a line of its own all the same: front ends
// want a score and a line before every move. The score is the position's
// after the move, statically, from the mover's side.
static void PrintUnsearchedMove(Move move) {
    Position after = game.position;
    MakeMove(move, after);
    const int score = -Evaluate(after, -INFINITE_SCORE, INFINITE_SCORE);
    char szMove[16], szChances[32];
    printf("info depth 1 score cp %d%s nodes 0 time 0 pv %s\n", score,
           Chances(szChances, ScoreWinDrawLoss(score, Material(after))), UciMoveText(szMove, move));
}

void SendBestMove(const SearchAnswer& answer) {
    // UCI ends a search by stop only: the move stands whatever ended it.
    assert(!answer.bAborted);
    if (!answer.bMove) {
        // mated or stalemated: lost or drawn for certain
        const bool mated = CountMoves(game.position) == 0 && game.position.bInCheck;
        char szChances[32];
        printf("info depth 0 score %s%s\n", mated ? "mate 0" : "cp 0",
               Chances(szChances, mated ? WinDrawLoss{0, 0, 1000} : WinDrawLoss{0, 1000, 0}));
        printf("bestmove 0000\n");
        WriteLog("< bestmove 0000\n");
        return;
    }
    char szBest[16], szPonder[16];
    // Of several lines the move's own, the first, comes last: a front end
    // that shows the last line before the move shows the move's.
    for (int k = 1; k < answer.nReports; k++) PrintUciInfo(answer.reports[k]);
    if (answer.nReports > 0)
        PrintUciInfo(answer.reports[0]);
    else
        PrintUnsearchedMove(answer.move);
    UciMoveText(szBest, answer.move);
    if (answer.bPonderMove)
        printf("bestmove %s ponder %s\n", szBest, UciMoveText(szPonder, answer.ponderMove));
    else
        printf("bestmove %s\n", szBest);
    WriteLog("< bestmove %s\n", szBest);
}

void SendBookMove(const Move& move) {
    char szMove[16];
    WriteLog("< book %s\n", UciMoveText(szMove, move));
    PrintUnsearchedMove(move);
    printf("info string book move\n");
    printf("bestmove %s\n", szMove);
}
