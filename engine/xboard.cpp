#include "engine/xboard.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "board/perft.h"
#include "core/log.h"
#include "core/platform.h"
#include "egtb/egtb.h"
#include "engine/command.h"
#include "engine/config.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "eval/eval.h"
#include "search/clock.h"
#include "search/hash.h"
#include "search/search.h"

// Deeper counts would run for ages; the bound keeps perft's frames off the end of the stack.
const int MAX_PERFT_DEPTH = 64;

static void PrintNotHandled() {
    const char* szMode = nEngineMode == ENGINE_ANALYZING ? "analyzing" : "thinking";
    WriteLog("%s command not handled while engine is %s\n", szCommand, szMode);
    printf("%s command not handled while engine is %s\n", szCommand, szMode);
}

static void HandleProtover() {
    char szWord[256];
    int version = 0;
    sscanf(szLine, "%255s %d", szWord, &version);
    if (version == 2) {
        printf("feature done=0\n");
        printf("feature setboard=1 playother=1 draw=1\n");
        printf("feature sigint=0 sigterm=0 reuse=0 analyze=1\n");
        printf("feature variants=\"normal\"\n");
        printf("feature myname=\"%s\"\n", VERSION_NAME);
        if (bSmpFeatures) printf("feature smp=1 memory=1\n");
        printf("feature done=1\n");
        fflush(stdout);
    }
    WriteLog("< Finished protover\n");
    PrintPrompt();
}

static void HandleXboard() { bXboard = 1; }

static void HandleNew() {
    if (DeferToLoop(COMMAND_ABORT)) return;
    NewGame();
    limits.nFischerInc = 0;
    // A depth limit belongs to the game it was set for.
    limits.bFixedDepth = 0;
    nEngineSide = BLACK;
    if (nEngineMode != ENGINE_ANALYZING) PrintPrompt();
    WriteLog("< Finished new\n");
    bCommandPending = 0;
}

// setboard and loadfen.
static void HandleSetboard() {
    if (DeferToLoop(COMMAND_ABORT)) return;
    bCommandPending = 0;
    if (strlen(szLine) <= 10) {
        printf("Invalid command: %s\n", szCommand);
        PrintPrompt();
        return;
    }

    // The FEN is what follows the command word and one blank, up to the line end.
    char szFen[256];
    const char* p = strstr(szLine, szCommand) + strlen(szCommand);
    if (*p == ' ' || *p == '\t') p++;
    snprintf(szFen, sizeof szFen, "%s", p);
    szFen[strcspn(szFen, "\r\n")] = 0;

    // Twice, so that a kibitzing engine greets twice.
    NewGame();
    NewGame();
    if (SetupGameFromFen(game, szFen) == -1) {
        printf("Error parsing FEN %s\nstarting new game\n", szFen);
        NewGame();
        PrintPrompt();
        return;
    }
    nEngineSide = NO_SIDE;
    if (nEngineMode != ENGINE_ANALYZING) PrintPrompt();
    WriteLog("< Finished setboard\n");
}

static void PrintDivideLine(const Move& move, uint64_t leaves) {
    char szFrom[3], szTo[3];
    SquareName(move.from, szFrom);
    SquareName(move.to, szTo);
    printf("    %s to %s = %" PRIu64 " nodes\n", szFrom, szTo, leaves);
}

// perft and divide: the leaves under the game position, with one line per
// root move when dividing.
static void CountLeaves(int divide) {
    if (nEngineMode != ENGINE_IDLE) {
        PrintNotHandled();
        PrintPrompt();
        return;
    }
    char szWord[256];
    int depth = 0;
    if (sscanf(szLine, "%255s %d", szWord, &depth) != 2 || depth < 1 || depth > MAX_PERFT_DEPTH) {
        printf("Usage: %s <depth>, depth 1 to %d\n", szCommand, MAX_PERFT_DEPTH);
        PrintPrompt();
        return;
    }
    uint32_t start = GetTickCount();
    uint64_t leaves = Perft(depth, game.position, divide ? PrintDivideLine : nullptr);
    long elapsed = (long)(GetTickCount() - start);
    printf("perft %d = %" PRIu64 " in time %ld\n", depth, leaves, elapsed);
    PrintPrompt();
}

static void HandlePerft() { CountLeaves(0); }

static void HandleDivide() { CountLeaves(1); }

// The static score of the game position with its trace, or the tablebases'
// answer with five men or fewer. Their markers for no answer (-1, 1) are no
// scores, so the evaluation stands in for them.
static void PrintEvalStage(int score, const char* szStage) { printf("Eval = %d %s\n", score, szStage); }

static void HandleEval() {
    if (nEngineMode != ENGINE_IDLE) {
        PrintNotHandled();
        PrintPrompt();
        return;
    }
    evalTraceHook = PrintEvalStage;
    bEvalTrace = 1;
    int score = -1;
    if (PopCount(game.position.bbAll) <= 5) score = ProbeTablebases(game.position, 0);
    if (score == -1 || score == 1) score = Evaluate(game.position, -32768, 32768);
    printf("score = %d\n", score);
    if (game.position.nSideToMove == BLACK) score = -score;
    char szFen[96];
    printf("static evaluation of %s = %d, sig = %016" PRIX64 "\n", WriteFen(game.position, szFen), score,
           ComputeSig(game.position));
    PrintPrompt();
    WriteLog("< Finished eval\n");
    bEvalTrace = 0;
}

static void HandleQuit() { ShutDown(); }

// analyze switches the clock off; the settings in force before, or made
// during the analysis, come back when it ends.
const int ANALYSIS_THINK_TIME = -1;
const int ANALYSIS_POLL_MASK = 32767;
static int nThinkTimeAfterAnalysis;
static int nPollMaskAfterAnalysis;

static void KeepClockForAfterAnalysis() {
    if (nEngineMode != ENGINE_ANALYZING) return;
    if (limits.nThinkTime != ANALYSIS_THINK_TIME) nThinkTimeAfterAnalysis = limits.nThinkTime;
    if (limits.nPollMask != ANALYSIS_POLL_MASK) nPollMaskAfterAnalysis = limits.nPollMask;
    limits.nThinkTime = ANALYSIS_THINK_TIME;
    limits.nPollMask = ANALYSIS_POLL_MASK;
}

static void HandleExit() {
    if (nEngineMode != ENGINE_ANALYZING) ShutDown();
    limits.nThinkTime = nThinkTimeAfterAnalysis;
    limits.nPollMask = nPollMaskAfterAnalysis;
    nEngineMode = ENGINE_IDLE;
    nEngineCommand = COMMAND_ABORT;
    nEngineSide = NO_SIDE;
}

// The engine takes the side to move and starts thinking in the loop.
static void HandleGo() {
    if (nEngineMode != ENGINE_IDLE) {
        PrintNotHandled();
        PrintPrompt();
        return;
    }
    nEngineSide = game.position.nSideToMove;
    WriteLog("< Finished go\n");
}

// Fixed seconds per move.
static void HandleSt() {
    sscanf(szLine, "st %d", &limits.nThinkTime);
    limits.bFixedTime = 1;
    limits.bFixedDepth = 0;
    limits.nPollMask = 12287;
    KeepClockForAfterAnalysis();
    WriteLog("< Finished st\n");
    PrintPrompt();
}

// cores n: the threads of the next search. A word that is no number changes nothing.
static void HandleCores() {
    int count;
    if (sscanf(szLine, "%*s %d", &count) == 1) nThreads = ThreadCount(count);
    WriteLog("< Finished cores, %d threads\n", nThreads);
    PrintPrompt();
}

// memory n: megabytes for the transposition table, sized as UCI's Hash. A
// running search keeps its table; the new one comes before the next search.
// No size, or none above 0, changes nothing.
static void HandleMemory() {
    int megabytes;
    if (sscanf(szLine, "%*s %d", &megabytes) == 1 && megabytes > 0) {
        if (nEngineMode == ENGINE_IDLE)
            ResizeHash(megabytes);
        else
            nPendingHashMb = megabytes;
    }
    WriteLog("< Finished memory\n");
    PrintPrompt();
}

// Fixed depth per move.
static void HandleSd() {
    sscanf(szLine, "sd %d", &limits.nMaxDepth);
    limits.bFixedDepth = 1;
    limits.bFixedTime = 0;
    limits.nPollMask = 12287;
    KeepClockForAfterAnalysis();
    WriteLog("< Finished sd\n");
    PrintPrompt();
}

// Moves per control and increment; the base time comes with the time command.
// The increment is in seconds and may have a fraction: "level 0 0:10 0.1".
static void HandleLevel() {
    char szWord[256], szBase[256], szIncrement[256] = "0";
    int moves = 0;
    sscanf(szLine, "%255s %d %255s %255s", szWord, &moves, szBase, szIncrement);
    // A negative count would wrap to a huge unsigned number and plan the whole
    // clock for one move.
    limits.nLevelMoves = moves > 0 ? (uint32_t)moves : 0;
    limits.nFischerInc = PlannedIncrement(strtod(szIncrement, nullptr));
    limits.bFixedTime = 0;
    limits.bFixedDepth = 0;
    if (nEngineMode != ENGINE_THINKING) PrintPrompt();
    WriteLog("< Finished level, nFischerInc = %d, nLevelMoves = %d\n", (int)limits.nFischerInc, (int)limits.nLevelMoves);
}

// Our clock in centiseconds.
static void HandleTime() {
    int centiseconds = 0;
    sscanf(szLine, "time %d", &centiseconds);
    if (centiseconds <= 0) {
        WriteLog("Clock is negative = %d!\n", centiseconds);
        centiseconds = 0;
    }
    SetClock(centiseconds, game.nGameMove);
    const int thinkTime = limits.nThinkTime;
    KeepClockForAfterAnalysis();
    PrintPrompt();
    WriteLog("< Finished time -- nThinkTime = %d, nGameMove = %d\n", thinkTime, (int)game.nGameMove);
}

// The opponent's move has arrived while pondering. The expected one turns the
// pondering search into the search for our move, on our clock from now; any
// other stops it, and the loop thinks afresh.
static void CheckPonderMove(const Move& move) {
    if (move.from == ponderMove.from && move.to == ponderMove.to && move.nFlags == ponderMove.nFlags) {
        PonderHit();
        if (AskBook()) {
            nEngineCommand = COMMAND_ABORT;
            bBookMovePlayed = 1;
        }
        PrintPrompt();
    } else {
        WriteLog("No Ponder hit!\n");
        nEngineCommand = COMMAND_STOP;
    }
}

// force, white, black, playother and result end a search without a move.
static bool RefusedInAnalysis() {
    if (nEngineMode != ENGINE_ANALYZING) return false;
    PrintNotHandled();
    PrintPrompt();
    return true;
}

static void AbortSearch() {
    if (nEngineMode == ENGINE_THINKING || nEngineMode == ENGINE_PONDERING) StopSearch(COMMAND_ABORT);
}

// The engine plays neither side.
static void HandleForce() {
    if (RefusedInAnalysis()) return;
    AbortSearch();
    nEngineSide = NO_SIDE;
    PrintPrompt();
    WriteLog("< Finished force\n");
}

// Gives the move to a side without any other change; the key and the check
// flag follow the side to move so that the record stays true.
static void SetSideToMove(int side) {
    if (game.position.nSideToMove == side) return;
    game.position.nSideToMove = side;
    game.position.sig ^= zobristSide[WHITE] ^ zobristSide[BLACK];
    game.position.bInCheck = InCheck(game.position, side);
}

static void HandleWhite() {
    if (RefusedInAnalysis()) return;
    AbortSearch();
    SetSideToMove(WHITE);
    nEngineSide = BLACK;
    PrintPrompt();
    WriteLog("< Finished white\n");
}

static void HandleBlack() {
    if (RefusedInAnalysis()) return;
    AbortSearch();
    SetSideToMove(BLACK);
    nEngineSide = WHITE;
    PrintPrompt();
    WriteLog("< Finished black\n");
}

static void HandlePlayother() {
    if (RefusedInAnalysis()) return;
    AbortSearch();
    nEngineSide = 1 - game.position.nSideToMove;
    PrintPrompt();
    WriteLog("< Finished playother\n");
}

// Move now.
static void HandleMoveNow() {
    if (nEngineMode == ENGINE_PONDERING || nEngineMode == ENGINE_ANALYZING) {
        PrintNotHandled();
        PrintPrompt();
        return;
    }
    if (nEngineMode == ENGINE_THINKING) nEngineCommand = COMMAND_STOP;
    PrintPrompt();
    WriteLog("< Finished ?\n");
}

static void HandleHint() {
    if (RefusedInAnalysis()) return;
    WriteLog("< hint not supported\n");
    PrintPrompt();
}

// Takes the last moves of the game back, as many as there are up to count; a
// thinking engine plays its move first, and that is the first move taken
// back. Returns false while the command waits for the search to unwind.
static bool TakeBackMoves(int count) {
    if (game.nGameMove == 0) {
        printf("No moves to undo!\n");
        if (nEngineMode != ENGINE_ANALYZING) PrintPrompt();
        bCommandPending = 0;
        return false;
    }
    if (DeferToLoop(COMMAND_STOP)) return false;
    bCommandPending = 0;
    for (int i = 0; i < count && game.nGameMove > 0; i++) TakeBackLastMove(game);
    if (nEngineMode != ENGINE_ANALYZING) PrintPrompt();
    return true;
}

// One move back; the engine plays neither side.
static void HandleUndo() {
    if (!TakeBackMoves(1)) return;
    nEngineSide = NO_SIDE;
    WriteLog("< Finished undo\n");
}

// The user retracts a move pair: ours and the one before it. The engine goes
// on playing the same side, so the user's next move gets its answer.
static void HandleRemove() {
    if (!TakeBackMoves(2)) return;
    WriteLog("< Finished remove\n");
}

static void SetPost(int post, const char* szDone) {
    if (RefusedInAnalysis()) return;
    bPost = post;
    if (nEngineMode != ENGINE_THINKING && nEngineMode != ENGINE_PONDERING) PrintPrompt();
    WriteLog("%s", szDone);
}

static void HandlePost() { SetPost(1, "< Finished post\n"); }

static void HandleNopost() { SetPost(0, "< Finished nopost\n"); }

static void HandleResult() {
    if (nEngineMode == ENGINE_ANALYZING) {
        PrintNotHandled();
        return;
    }
    AbortSearch();
    nEngineSide = NO_SIDE;
    PrintPrompt();
    WriteLog("< Finished result\n");
    if (bKibitz) printf("tellics kibitz Good Game!\n");
}

// Analysis of the side to move without a clock. A running search goes on as
// the analysis; a pondering one gives its expected reply back and starts
// again on the real position.
static void HandleAnalyze() {
    if (nEngineMode == ENGINE_PONDERING) StopSearch(COMMAND_STOP);
    if (nEngineMode != ENGINE_ANALYZING) {
        nEngineMode = ENGINE_ANALYZING;
        nThinkTimeAfterAnalysis = limits.nThinkTime;
        nPollMaskAfterAnalysis = limits.nPollMask;
        limits.nThinkTime = ANALYSIS_THINK_TIME;
        limits.nPollMask = ANALYSIS_POLL_MASK;
    }
    ClearHashTables(1);
    WriteLog("< Finished analyze\n");
}

static void HandleUpdate() {
    if (nEngineMode == ENGINE_ANALYZING) printf("update command not implemented\n");
    WriteLog("< Finished .\n");
}

static void HandleHard() {
    limits.bPonder = 1;
    PrintPrompt();
    WriteLog("< Finished hard\n");
}

static void HandleEasy() {
    limits.bPonder = 0;
    PrintPrompt();
    WriteLog("< Finished easy\n");
}

static void HandleComputer() {
    bComputerOpponent = 1;
    PrintPrompt();
    WriteLog("< Finished computer\n");
}

// A draw offer is declined by saying nothing.
static void HandleDraw() {
    WriteLog("< draw offer declined\n");
    if (nEngineMode != ENGINE_THINKING) PrintPrompt();
}

// Words of the protocol that the engine takes and ignores.
static void HandleNotSupported() {
    WriteLog("< %s not supported\n", szCommand);
    if (nEngineMode != ENGINE_THINKING) PrintPrompt();
}

// Finds the legal move that szCommand names in the game position, or, with
// underPonderMove, in the position before the expected reply.
static bool MatchRealMove(Move& move, bool underPonderMove) {
    if (!underPonderMove) return MatchInputMove(game.position, szCommand, move);
    // The reply is taken back on a copy.
    Position real = game.position;
    UnmakeMove(game.gameHistory[game.nGameMove - 1], real);
    return MatchInputMove(real, szCommand, move);
}

// Two squares in coordinate notation, perhaps a promotion letter, perhaps
// the marks of a check or a comment: what a front end sends as a move.
static bool LooksLikeMove(const char* szWord) {
    for (int i = 0; i < 4; i += 2) {
        const char file = (char)tolower((unsigned char)szWord[i]);
        if (file < 'a' || file > 'h' || szWord[i + 1] < '1' || szWord[i + 1] > '8') return false;
    }
    const char* szRest = szWord + 4;
    if (*szRest && strchr("qrbnQRBN", *szRest)) szRest++;
    return strspn(szRest, "+#!?") == strlen(szRest);
}

// Any word that is no command: a move of the side to move in the game.
static void HandleMove() {
    WriteLog("In move handling with %s\n", szCommand);
    if (nEngineMode == ENGINE_THINKING) {
        PrintNotHandled();
        return;
    }
    if (nEngineMode == ENGINE_ANALYZING && !bCommandPending) {
        // The analysis unwinds first; the move is then taken and the analysis starts afresh.
        nEngineSide = NO_SIDE;
        nEngineCommand = COMMAND_STOP;
        bCommandPending = 1;
        return;
    }
    bCommandPending = 0;
    WriteLog("We just got a move -- nSideToMove = %d, nEngineMode == %d, nEngineCommand = %d\n",
             game.position.nSideToMove, nEngineMode.load(), nEngineCommand.load());
    // While pondering, the word is a move of the real position, the one under
    // the expected reply. The search stands on that reply, so it stays on the
    // board unless the word is a legal move, which stops the search or turns
    // it into ours.
    const bool pondering = nEngineMode == ENGINE_PONDERING && bPonderMoveOnBoard;
    Move move;
    if (!MatchRealMove(move, pondering)) {
        WriteLog("< Illegal move/command:%s\n", szCommand);
        if (LooksLikeMove(szCommand))
            printf("Illegal move: %s\n", szCommand);
        else
            printf("Error (unknown command): %s\n", szCommand);
        if (nEngineMode != ENGINE_PONDERING && nEngineMode != ENGINE_ANALYZING) PrintPrompt();
        return;
    }
    if (game.nGameMove - (pondering ? 1 : 0) >= GAME_HISTORY_SIZE) {
        WriteLog("< Game history full, move not taken:%s\n", szCommand);
        printf("< Game history full, move not taken:%s\n", szCommand);
        if (nEngineMode != ENGINE_PONDERING && nEngineMode != ENGINE_ANALYZING) PrintPrompt();
        return;
    }
    if (pondering) {
        WriteLog("Backing out the pondering move\n");
        TakeBackPonderMove();
    }
    MakeMove(move, game.position);
    char szMove[16];
    WriteLog("< move accepted: %s, nFifty=%d\n", MoveToText(szMove, move, 0), game.position.nFifty);
    WriteLog("pieces = %d, twWhite = %d, twBlack = %d\n", game.position.pieces, game.position.twWhite,
             game.position.twBlack);
    RecordMove(game, move);
    // A draw by rule ends the game for us: no search, no move, no pondering.
    const bool drawn = AnnounceDraw() && nEngineMode != ENGINE_ANALYZING;
    if (drawn) nEngineSide = NO_SIDE;
    if (nEngineMode == ENGINE_PONDERING) {
        if (drawn)
            nEngineCommand = COMMAND_ABORT;
        else
            CheckPonderMove(move);
        return;
    }
    if (nEngineMode != ENGINE_ANALYZING) PrintPrompt();
}

struct CommandEntry {
    const char* szWord;
    void (*Handle)();
};

// Tried in this order; the first word that equals szCommand wins.
static const CommandEntry commands[] = {
    {"protover", HandleProtover},
    {"xboard", HandleXboard},
    {"new", HandleNew},
    {"setboard", HandleSetboard},
    {"loadfen", HandleSetboard},
    {"perft", HandlePerft},
    {"divide", HandleDivide},
    {"eval", HandleEval},
    {"quit", HandleQuit},
    {"exit", HandleExit},
    {"go", HandleGo},
    {"force", HandleForce},
    {"white", HandleWhite},
    {"black", HandleBlack},
    {"playother", HandlePlayother},
    {"?", HandleMoveNow},
    {"hint", HandleHint},
    {"st", HandleSt},
    {"sd", HandleSd},
    {"cores", HandleCores},
    {"memory", HandleMemory},
    {"level", HandleLevel},
    {"time", HandleTime},
    {"undo", HandleUndo},
    {"remove", HandleRemove},
    {"post", HandlePost},
    {"nopost", HandleNopost},
    {"result", HandleResult},
    {"analyze", HandleAnalyze},
    {".", HandleUpdate},
    {"hard", HandleHard},
    {"easy", HandleEasy},
    {"computer", HandleComputer},
    {"draw", HandleDraw},
    {"otim", HandleNotSupported},
    {"ping", HandleNotSupported},
    {"random", HandleNotSupported},
    {"accepted", HandleNotSupported},
    {"rejected", HandleNotSupported},
    {"variant", HandleNotSupported},
    {"usermove", HandleNotSupported},
    {"name", HandleNotSupported},
    {"ics", HandleNotSupported},
    {"pause", HandleNotSupported},
    {"resume", HandleNotSupported},
    {"rating", HandleNotSupported},
    {"edit", HandleNotSupported},
};

void HandleXboardCommand() {
    for (const CommandEntry& entry : commands)
        if (strcmp(szCommand, entry.szWord) == 0) {
            entry.Handle();
            return;
        }
    HandleMove();
}

const int MATE_IN_TEXT = 31743;      // scores from here on kibitz the moves to mate

// Appends to the thinking text what fits of it; returns false when it did not fit.
static bool Append(char* szText, const char* szMore) {
    size_t used = strlen(szText), more = strlen(szMore);
    if (used + more >= (size_t)THINKING_TEXT_SIZE) return false;
    memcpy(szText + used, szMore, more + 1);
    return true;
}

void FormatThinkingLine(char* szText, const SearchReport& report, int score) {
    snprintf(szText, THINKING_TEXT_SIZE, "%2d %5d %6u %9" PRIu64 " ", report.nDepth, score, report.nElapsed / 10,
             report.nNodes);

    char szMove[16];
    if (nEngineMode == ENGINE_PONDERING) {
        char szPonder[32];
        snprintf(szPonder, sizeof szPonder, "(%s) ", MoveToText(szMove, ponderMove, 0));
        Append(szText, szPonder);
    }

    // The moves that fit, keeping room for the speed and the line end; a
    // mating line ends with the mating move.
    const char* szMark = report.nBound == BOUND_LOWER ? "!" : report.nBound == BOUND_UPPER ? "?" : "";
    char szSpeed[48] = "";
    if (report.nElapsed != 0)
        snprintf(szSpeed, sizeof szSpeed, "(%" PRIu64 " KNPS)", report.nNodes / report.nElapsed);
    const size_t reserve = strlen(szSpeed) + 2;
    const PvLine& line = *report.line;
    for (int i = 0; i < line.nCount && score + i < MATE_SCORE; i++) {
        MoveToText(szMove, line.moves[i], 0);
        if (strlen(szText) + strlen(szMove) + 1 + reserve >= (size_t)THINKING_TEXT_SIZE) break;
        Append(szText, szMove);
        if (i == 0) {
            // the mark takes what room is left
            size_t used = strlen(szText);
            snprintf(szText + used, THINKING_TEXT_SIZE - used - reserve, "%s", szMark);
        }
        Append(szText, " ");
    }
    Append(szText, szSpeed);
    Append(szText, "\n");
}

void PrintThinkingLine(const SearchReport& report, int kibitz) {
    // Analysis shows White's point of view.
    const int score = nEngineMode == ENGINE_ANALYZING && report.nSide == BLACK ? -report.nScore : report.nScore;
    char szText[THINKING_TEXT_SIZE];
    FormatThinkingLine(szText, report, score);

    if (bPost) printf("%s", szText);
    if (kibitz && (bKibitz || bComputerOpponent)) {
        printf("tellics kibitz %s\n", szText);
        if (score >= MATE_IN_TEXT) {
            int movesToMate = (MATE_SCORE - 1 - score) / 2;
            if (movesToMate > 0) printf("tellics kibitz Mate in %d", movesToMate);
        }
    }
    WriteLog("%s", szText);
    fflush(stdout);
}
