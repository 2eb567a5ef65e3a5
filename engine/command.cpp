#include "engine/command.h"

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
#include "egtb/egtb.h"
#include "engine/config.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "engine/loop.h"
#include "core/platform.h"
#include "engine/uci.h"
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

// Stops a running search with the request. A pondering search first gives
// its expected reply back, so that the game position is the real one again.
static void StopSearch(int command) {
    if (nEngineMode == ENGINE_PONDERING) TakeBackPonderMove();
    nEngineCommand = command;
}

// A command that would change the game under a running search stops the
// search with the given request and asks the loop for the same line again.
// Returns 1 when the command has to wait for that.
static int DeferToLoop(int command) {
    if (bCommandPending || nEngineMode == ENGINE_IDLE) return 0;
    StopSearch(command);
    bCommandPending = 1;
    return 1;
}

void ShutDown() {
    // quit may come inside a search: the helpers leave the tables first.
    StopHelpers();
    ReleaseHashTables();
    CloseLog();
    CloseTablebases();
    EndProcess(0);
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
    NewGame(gamePosition);
    nFischerInc = 0;
    // A depth limit belongs to the game it was set for.
    bFixedDepth = 0;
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
    NewGame(gamePosition);
    NewGame(gamePosition);
    if (ReadFen(szFen, gamePosition) == -1) {
        printf("Error parsing FEN %s\nstarting new game\n", szFen);
        NewGame(gamePosition);
        PrintPrompt();
        return;
    }
    CompletePosition(gamePosition);
    startSig = gamePosition.sig;
    nEngineSide = NO_SIDE;
    if (nEngineMode != ENGINE_ANALYZING) PrintPrompt();
    WriteLog("< Finished setboard\n");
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
    uint64_t leaves = Perft(depth, gamePosition, divide);
    long elapsed = (long)(GetTickCount() - start);
    printf("perft %d = %" PRIu64 " in time %ld\n", depth, leaves, elapsed);
    PrintPrompt();
}

static void HandlePerft() { CountLeaves(0); }

static void HandleDivide() { CountLeaves(1); }

// The static score of the game position with its trace, or the tablebases'
// answer with five men or fewer. Their markers for no answer (-1, 1) are no
// scores, so the evaluation stands in for them.
static void HandleEval() {
    if (nEngineMode != ENGINE_IDLE) {
        PrintNotHandled();
        PrintPrompt();
        return;
    }
    bEvalTrace = 1;
    int score = -1;
    if (PopCount(gamePosition.bbAll) <= 5) score = ProbeTablebases(gamePosition, 0);
    if (score == -1 || score == 1) score = Evaluate(gamePosition, -32768, 32768);
    printf("score = %d\n", score);
    if (gamePosition.nSideToMove == BLACK) score = -score;
    char szFen[96];
    printf("static evaluation of %s = %d, sig = %016" PRIX64 "\n", WriteFen(gamePosition, szFen), score,
           ComputeSig(gamePosition));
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
    if (nThinkTime != ANALYSIS_THINK_TIME) nThinkTimeAfterAnalysis = nThinkTime;
    if (nPollMask != ANALYSIS_POLL_MASK) nPollMaskAfterAnalysis = nPollMask;
    nThinkTime = ANALYSIS_THINK_TIME;
    nPollMask = ANALYSIS_POLL_MASK;
}

static void HandleExit() {
    if (nEngineMode != ENGINE_ANALYZING) ShutDown();
    nThinkTime = nThinkTimeAfterAnalysis;
    nPollMask = nPollMaskAfterAnalysis;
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
    nEngineSide = gamePosition.nSideToMove;
    WriteLog("< Finished go\n");
}

// Fixed seconds per move.
static void HandleSt() {
    sscanf(szLine, "st %d", &nThinkTime);
    bFixedTime = 1;
    bFixedDepth = 0;
    nPollMask = 12287;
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
            ApplyMemory(megabytes);
        else
            nPendingHashMb = megabytes;
    }
    WriteLog("< Finished memory\n");
    PrintPrompt();
}

// Fixed depth per move.
static void HandleSd() {
    sscanf(szLine, "sd %d", &nMaxDepth);
    bFixedDepth = 1;
    bFixedTime = 0;
    nPollMask = 12287;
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
    nLevelMoves = moves > 0 ? (uint32_t)moves : 0;
    // The increment in ms less a tenth, at most what an int holds.
    const double increment = strtod(szIncrement, nullptr) * 900;
    if (!(increment > 0))
        nFischerInc = 0;
    else if (increment >= INT32_MAX)
        nFischerInc = INT32_MAX;
    else
        nFischerInc = (uint32_t)(increment + 0.5);
    bFixedTime = 0;
    bFixedDepth = 0;
    if (nEngineMode != ENGINE_THINKING) PrintPrompt();
    WriteLog("< Finished level, nFischerInc = %d, nLevelMoves = %d\n", (int)nFischerInc, (int)nLevelMoves);
}

// Our clock in centiseconds.
static void HandleTime() {
    int centiseconds = 0;
    sscanf(szLine, "time %d", &centiseconds);
    if (centiseconds <= 0) {
        WriteLog("Clock is negative = %d!\n", centiseconds);
        centiseconds = 0;
    }
    SetClock(centiseconds);
    const int thinkTime = nThinkTime;
    KeepClockForAfterAnalysis();
    PrintPrompt();
    WriteLog("< Finished time -- nThinkTime = %d, nGameMove = %d\n", thinkTime, (int)nGameMove);
}

// The opponent's move has arrived while pondering. The expected one turns the
// pondering search into the search for our move, on our clock from now; any
// other stops it, and the loop thinks afresh.
static void CheckPonderMove(const Move& move) {
    if (move.from == ponderMove.from && move.to == ponderMove.to && move.nFlags == ponderMove.nFlags) {
        WriteLog("Ponder hit!\n");
        nEngineMode = ENGINE_THINKING;
        nPonderTime = (int)(GetTickCount() - (uint32_t)nStartTime);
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
    if (gamePosition.nSideToMove == side) return;
    gamePosition.nSideToMove = side;
    gamePosition.sig ^= zobristSide[WHITE] ^ zobristSide[BLACK];
    gamePosition.bInCheck = InCheck(gamePosition, side);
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
    nEngineSide = 1 - gamePosition.nSideToMove;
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
    if (nGameMove == 0) {
        printf("No moves to undo!\n");
        if (nEngineMode != ENGINE_ANALYZING) PrintPrompt();
        bCommandPending = 0;
        return false;
    }
    if (DeferToLoop(COMMAND_STOP)) return false;
    bCommandPending = 0;
    for (int i = 0; i < count && nGameMove > 0; i++) TakeBackLastMove();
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
        nThinkTimeAfterAnalysis = nThinkTime;
        nPollMaskAfterAnalysis = nPollMask;
        nThinkTime = ANALYSIS_THINK_TIME;
        nPollMask = ANALYSIS_POLL_MASK;
    }
    ClearHashTables(1);
    WriteLog("< Finished analyze\n");
}

static void HandleUpdate() {
    if (nEngineMode == ENGINE_ANALYZING) printf("update command not implemented\n");
    WriteLog("< Finished .\n");
}

static void HandleHard() {
    bPonder = 1;
    PrintPrompt();
    WriteLog("< Finished hard\n");
}

static void HandleEasy() {
    bPonder = 0;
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
    if (!underPonderMove) return MatchInputMove(gamePosition, szCommand, move);
    // The reply is taken back on a copy.
    Position real = gamePosition;
    UnmakeMove(gameHistory[nGameMove - 1], real);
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
             gamePosition.nSideToMove, nEngineMode.load(), nEngineCommand.load());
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
    if (nGameMove - (pondering ? 1 : 0) >= GAME_HISTORY_SIZE) {
        WriteLog("< Game history full, move not taken:%s\n", szCommand);
        printf("< Game history full, move not taken:%s\n", szCommand);
        if (nEngineMode != ENGINE_PONDERING && nEngineMode != ENGINE_ANALYZING) PrintPrompt();
        return;
    }
    if (pondering) {
        WriteLog("Backing out the pondering move\n");
        TakeBackPonderMove();
    }
    MakeMove(move, gamePosition);
    char szMove[16];
    WriteLog("< move accepted: %s, nFifty=%d\n", MoveToText(szMove, move, 0), gamePosition.nFifty);
    WriteLog("pieces = %d, twWhite = %d, twBlack = %d\n", gamePosition.pieces, gamePosition.twWhite,
             gamePosition.twBlack);
    RecordMove(move);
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

void HandleWaitingCommand() {
    if (InputAvailable() && ReadCommandLine(0) == 1) HandleCommand();
}

void HandleCommand() {
    // The first command chooses the protocol for the rest of the run.
    if (bFirstCommand) {
        bFirstCommand = 0;
        if (strcmp(szCommand, "uci") == 0) bUci = 1;
    }
    if (bUci) {
        WriteLog("Handling UCI Command %s\n", szCommand);
        HandleUciCommand();
        return;
    }
    WriteLog("Handling Command %s\n", szCommand);
    for (const CommandEntry& entry : commands)
        if (strcmp(szCommand, entry.szWord) == 0) {
            entry.Handle();
            return;
        }
    HandleMove();
}
