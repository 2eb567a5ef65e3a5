#include "engine/xboard.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/castling.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "core/log.h"
#include "core/platform.h"
#include "engine/command.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/xboard_analysis.h"
#include "engine/xboard_settings.h"
#include "search/clock.h"
#include "search/hash.h"
#include "search/search.h"

void PrintNotHandled() {
    const char* szMode = nEngineMode == ENGINE_ANALYZING ? "analyzing" : "thinking";
    WriteLog("%s command not handled while engine is %s\n", szCommand, szMode);
    printf("%s command not handled while engine is %s\n", szCommand, szMode);
}

bool RefusedInAnalysis() {
    if (nEngineMode != ENGINE_ANALYZING) return false;
    PrintNotHandled();
    PrintPrompt();
    return true;
}

// force, white, black, playother and result end a search without a move.
static void AbortSearch() {
    if (nEngineMode == ENGINE_THINKING || nEngineMode == ENGINE_PONDERING) StopSearch(COMMAND_ABORT);
}

// Standard chess again, or Chess960 until the next new.
static void SetChess960(int on) {
    bChess960 = on;
    nCastlingText = on ? CASTLING_O_O : CASTLING_KING_STEP;
}

static void HandleNew() {
    if (DeferToLoop(COMMAND_ABORT)) return;
    SetChess960(0);
    NewGame();
    ForgetExclusions();
    limits.nFischerInc = 0;
    // A depth limit belongs to the game it was set for.
    limits.bFixedDepth = 0;
    engine.nEngineSide = BLACK;
    if (nEngineMode != ENGINE_ANALYZING) PrintPrompt();
    WriteLog("< Finished new\n");
}

// variant fischerandom, after new: Chess960 until the next new, castling
// written O-O and O-O-O. variant normal is standard chess; other variants
// are not played.
static void HandleVariant() {
    char szName[64] = "";
    sscanf(szLine, "%*s %63s", szName);
    if (strcmp(szName, "normal") == 0) {
        WriteLog("< Finished variant normal\n");
        return;
    }
    if (DeferToLoop(COMMAND_ABORT)) return;
    if (strcmp(szName, "fischerandom") == 0) {
        SetChess960(1);
        NewGame();
        WriteLog("< Finished variant fischerandom\n");
    } else {
        printf("Error (unsupported variant): %s\n", szName);
        WriteLog("< variant %s not supported\n", szName);
    }
}

// setboard and loadfen.
static void HandleSetboard() {
    // The FEN is what follows the command word and one blank, up to the line end.
    char szFen[256];
    const char* p = strstr(szLine, szCommand) + strlen(szCommand);
    if (*p == ' ' || *p == '\t') p++;
    snprintf(szFen, sizeof szFen, "%s", p);
    szFen[strcspn(szFen, "\r\n")] = 0;

    // A line of 10 characters or fewer holds no FEN: refused as such below.
    const bool bShortLine = strlen(szLine) <= 10;

    if (DeferToLoop(COMMAND_ABORT)) return;
    if (bShortLine) {
        printf("Invalid command: %s\n", szCommand);
        PrintPrompt();
        return;
    }

    // Twice, so that a kibitzing engine greets twice.
    NewGame();
    NewGame();
    ForgetExclusions();
    // A board without a king of each side is taken in silence (GUIs clear
    // the board so before they send the real one), but nothing on it is
    // searched or played: the game stays at the start until the next board.
    if (FenLacksKing(szFen)) {
        engine.bNoKings = 1;
        WriteLog("< board without kings %s\n", szFen);
    } else if (SetupGameFromFen(game, szFen) == -1) {
        printf("Error parsing FEN %s\nstarting new game\n", szFen);
        NewGame();
        PrintPrompt();
        return;
    }
    engine.nEngineSide = NO_SIDE;
    if (nEngineMode != ENGINE_ANALYZING) PrintPrompt();
    WriteLog("< Finished setboard\n");
}

// The engine takes the side to move and starts thinking in the loop.
static void HandleGo() {
    if (nEngineMode != ENGINE_IDLE) {
        PrintNotHandled();
        PrintPrompt();
        return;
    }
    engine.nEngineSide = game.position.nSideToMove;
    WriteLog("< Finished go\n");
}

// The engine plays neither side.
static void HandleForce() {
    if (RefusedInAnalysis()) return;
    AbortSearch();
    engine.nEngineSide = NO_SIDE;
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

// white and black: the side named is to move, the engine plays the other.
static void GiveMoveTo(int side) {
    if (RefusedInAnalysis()) return;
    AbortSearch();
    SetSideToMove(side);
    engine.nEngineSide = 1 - side;
    PrintPrompt();
    WriteLog(side == WHITE ? "< Finished white\n" : "< Finished black\n");
}

static void HandleWhite() { GiveMoveTo(WHITE); }

static void HandleBlack() { GiveMoveTo(BLACK); }

static void HandlePlayother() {
    if (RefusedInAnalysis()) return;
    AbortSearch();
    engine.nEngineSide = 1 - game.position.nSideToMove;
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

// Takes the last moves of the game back, as many as there are up to count; a
// thinking engine plays its move first, and that is the first move taken
// back. Returns false while the command waits for the search to unwind.
static bool TakeBackMoves(int count) {
    if (game.nGameMove == 0) {
        printf("No moves to undo!\n");
        if (nEngineMode != ENGINE_ANALYZING) PrintPrompt();
            return false;
    }
    if (DeferToLoop(COMMAND_STOP)) return false;
    for (int i = 0; i < count && game.nGameMove > 0; i++) TakeBackLastMove(game);
    if (nEngineMode != ENGINE_ANALYZING) PrintPrompt();
    return true;
}

// One move back; the engine plays neither side.
static void HandleUndo() {
    if (!TakeBackMoves(1)) return;
    engine.nEngineSide = NO_SIDE;
    WriteLog("< Finished undo\n");
}

// The user retracts a move pair: ours and the one before it. The engine goes
// on playing the same side, so the user's next move gets its answer.
static void HandleRemove() {
    if (!TakeBackMoves(2)) return;
    WriteLog("< Finished remove\n");
}

static void HandleResult() {
    if (nEngineMode == ENGINE_ANALYZING) {
        PrintNotHandled();
        return;
    }
    AbortSearch();
    engine.nEngineSide = NO_SIDE;
    PrintPrompt();
    WriteLog("< Finished result\n");
    if (settings.bKibitz) printf("tellics kibitz Good Game!\n");
}

// Analysis of the side to move without a clock. A running search goes on as
// the analysis; a pondering one gives its expected reply back and starts
// again on the real position.
static void HandleAnalyze() {
    if (nEngineMode == ENGINE_PONDERING) StopSearch(COMMAND_STOP);
    if (nEngineMode != ENGINE_ANALYZING) {
        nEngineMode = ENGINE_ANALYZING;
        StartAnalysisClock();
    }
    // No move comes of a search that thought on ours: the pings it held are answered.
    ReleasePongs();
    ClearHashTables(1);
    WriteLog("< Finished analyze\n");
}

static void HandleExit() {
    if (nEngineMode != ENGINE_ANALYZING) ShutDown();
    EndAnalysisClock();
    nEngineMode = ENGINE_IDLE;
    nEngineCommand = COMMAND_ABORT;
    engine.nEngineSide = NO_SIDE;
}

static void HandleQuit() { ShutDown(); }

// The opponent's move has arrived while pondering. The expected one turns the
// pondering search into the search for our move, on our clock from now, unless
// the book has a move that the search's root moves allow; any other stops it,
// and the loop thinks afresh.
static void CheckPonderMove(const Move& move) {
    if (SameMove(move, engine.ponderMove)) {
        PonderHit();
        Move bookMove;
        if (FindBookMove(bookMove)) {
            nEngineCommand = COMMAND_ABORT;
            engine.bBookMovePlayed = 1;
        }
        PrintPrompt();
    } else {
        WriteLog("No Ponder hit!\n");
        nEngineCommand = COMMAND_STOP;
    }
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
    if (nEngineMode == ENGINE_ANALYZING && !engine.bCommandPending) {
        // The analysis unwinds first; the move is then taken and the analysis starts afresh.
        engine.nEngineSide = NO_SIDE;
        DeferToLoop(COMMAND_STOP);
        return;
    }
    WriteLog("We just got a move -- nSideToMove = %d, nEngineMode == %d, nEngineCommand = %d\n",
             game.position.nSideToMove, nEngineMode.load(), nEngineCommand.load());
    // While pondering, the word is a move of the real position, the one under
    // the expected reply. The search stands on that reply, so it stays on the
    // board unless the word is a legal move, which stops the search or turns
    // it into ours.
    const bool pondering = nEngineMode == ENGINE_PONDERING && engine.bPonderMoveOnBoard;
    Move move;
    if (engine.bNoKings || !MatchRealMove(move, pondering)) {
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
    if (drawn) engine.nEngineSide = NO_SIDE;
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
    {"exclude", HandleExclude},
    {"include", HandleInclude},
    {"option", HandleOption},
    {"otim", HandleNotSupported},
    {"ping", HandlePing},
    {"random", HandleNotSupported},
    {"accepted", HandleNotSupported},
    {"rejected", HandleNotSupported},
    {"variant", HandleVariant},
    {"usermove", HandleNotSupported},
    {"name", HandleNotSupported},
    {"ics", HandleNotSupported},
    {"pause", HandleNotSupported},
    {"resume", HandleNotSupported},
    {"rating", HandleNotSupported},
    {"edit", HandleNotSupported},
    {"bk", HandleNotSupported},
    {"setscore", HandleNotSupported},
    {"lift", HandleNotSupported},
    {"put", HandleNotSupported},
    {"hover", HandleNotSupported},
};

void HandleXboardCommand() {
    for (const CommandEntry& entry : commands)
        if (strcmp(szCommand, entry.szWord) == 0) {
            entry.Handle();
            return;
        }
    // memory, cores and egtpath: the settings table's commands.
    if (HandleSettingCommand()) return;
    HandleMove();
}
