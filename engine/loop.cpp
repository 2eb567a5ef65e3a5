#include "engine/loop.h"

#include <cassert>
#include <cstdio>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "book/book.h"
#include "core/log.h"
#include "engine/command.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/settings.h"
#include "engine/uci.h"
#include "engine/xboard.h"
#include "engine/xboard_analysis.h"
#include "engine/xboard_settings.h"
#include "search/deepening.h"
#include "search/level.h"
#include "search/search.h"

// The engine never sends a move that is not legal in the game position.
[[maybe_unused]] static bool IsLegalInGame(const Move& move) {
    Move list[MAX_MOVES];
    uint16_t count;
    GenerateMoves(game.position, list, count, 0);
    const uint16_t promotion = MF_PROMOTION | MF_PROMO_MASK;
    for (int i = 0; i < count; i++)
        if (list[i].from == move.from && list[i].to == move.to &&
            (list[i].nFlags & promotion) == (move.nFlags & promotion))
            return true;
    return false;
}

// Prints the move line, plays the move on the game position and records it;
// 0 when the history is full and the engine stops playing instead.
static int PlayMove(Move move, bool fromBook) {
    char szMove[16];
    MoveToText(szMove, move, 1);
    if (game.nGameMove >= GAME_HISTORY_SIZE) {
        WriteLog("< Game history full, move not played:%s\n", szMove + 5);
        printf("< Game history full, move not played:%s\n", szMove + 5);
        engine.nEngineSide = NO_SIDE;
        return 0;
    }
    assert(IsLegalInGame(move));
    printf("\n%s\n", szMove);
    fflush(stdout);
    if (fromBook) {
        // on a line of its own, so that the next thinking line does not join it
        if (settings.bKibitz || engine.bComputerOpponent) printf("tellics kibitz book move:%s\n", szMove);
        WriteLog("< book %s\n", szMove);
        MakeMove(move, game.position);
    } else {
        MakeMove(move, game.position);
        WriteLog("< %s, nFifty=%d\n", szMove, game.position.nFifty);
    }
    RecordMove(game, move);
    return 1;
}

// Announces the end of the game that the move just played brings, if any.
// The engine then plays no side until the front end tells it to play again.
// A mate is claimed where the board shows one, whatever the score said.
static void AnnounceResult(int score) {
    bool over = true;
    if (game.position.bInCheck && CountMoves(game.position) == 0) {
        const char* szResult = engine.nEngineSide == WHITE ? "1-0 {Checkmate}\n" : "0-1 {Checkmate}\n";
        WriteLog("%s", szResult);
        printf("%s", szResult);
    } else {
        over = AnnounceDraw();
    }
    if (settings.nResign >= 500) {
        if (score > -settings.nResign) {
            engine.nResignCount = 0;
        } else if (++engine.nResignCount >= 4) {
            const char* szResign = engine.nEngineSide == WHITE ? "0-1 {Vardeno resigns}\n" : "1-0 {Vardeno resigns}\n";
            WriteLog("%s", szResign);
            printf("%s", szResign);
            over = true;
        }
    }
    if (over) engine.nEngineSide = NO_SIDE;
}

// No legal move for the side the engine plays.
static void AnnounceNoMove() {
    assert(CountMoves(game.position) == 0);
    printf(InCheck(game.position, engine.nEngineSide) ? "I lost\n" : "1/2-1/2 {Stalemate}\n");
    fflush(stdout);
    engine.nEngineSide = NO_SIDE;
}

// The command a search had to unwind for, handed over again: its handler
// runs as on its first pass, but finds no search to wait for, and the
// request is settled whichever way it leaves.
static void RunPendingCommand() {
    HandleCommand();
    engine.bCommandPending = 0;
}

// A search that cannot go on waits for commands until one stops it.
static void WaitForCommand(const char* szText, bool endOnThinking) {
    while (!SearchEnded()) {
        if (endOnThinking && nEngineMode == ENGINE_THINKING) break;
        if (!bUci) printf("%s", szText);
        WriteLog("%s", szText);
        HandleNextLine(1);
    }
}

void WaitAfterSearch(int end) {
    const bool pondering = nEngineMode == ENGINE_PONDERING;
    const bool analysing = nEngineMode == ENGINE_ANALYZING;
    if (end == END_NO_MOVE && (analysing || (bUci && pondering)))
        WaitForCommand("<no legal moves ... waiting for command>\n", pondering);
    else if (end == END_DEPTH && (pondering || analysing))
        WaitForCommand("<max search depth reached ... waiting for command>\n", pondering);
    else if (end == END_MAX_PLY && (pondering || analysing))
        WaitForCommand("<max search depth reached ... waiting for command>\n", true);
}

// Makes the reply the search expects to its move on the game position, so
// that the next search ponders on it; no legal answer to it means no
// pondering.
static void PreparePondering(const SearchAnswer& answer) {
    if (game.nGameMove >= GAME_HISTORY_SIZE) return;
    if (!answer.bPonderMove) {
        WriteLog("Bailing on pondering as there is no expected reply in the PV\n");
        return;
    }
    engine.ponderMove = answer.ponderMove;
    MakeMove(engine.ponderMove, game.position);
    RecordMove(game, engine.ponderMove);
    engine.bPonderMoveOnBoard = 1;
    char szMove[16];
    WriteLog("Pondering on %s\n", MoveToText(szMove, engine.ponderMove, 0));
    Move list[MAX_MOVES];
    uint16_t count;
    GenerateMoves(game.position, list, count, 0);
    if (count > 0)
        nEngineCommand = COMMAND_PONDER;
    else
        TakeBackPonderMove();
}

// A board without a king of each side cannot be searched: a move asked for
// is refused in the protocol's words (under UCI with bestmove 0000), and an
// xboard analysis waits for the next board.
static void RefuseBoardWithoutKings() {
    nEngineCommand = COMMAND_NONE;
    if (nEngineMode == ENGINE_ANALYZING && !bUci) {
        TellComment("no kings on the board: the analysis waits for a position");
        while (nEngineMode == ENGINE_ANALYZING && !SearchEnded()) HandleNextLine(1);
        return;
    }
    if (bUci) {
        printf("info string no kings on the board, nothing to search\n");
        printf("bestmove 0000\n");
    } else {
        TellComment("no kings on the board: no move");
    }
    WriteLog("< no kings on the board, no search\n");
    engine.nEngineSide = NO_SIDE;
    nEngineMode = ENGINE_IDLE;
}

// A book move for the game position, or none. A book text that matches no
// legal move, or a move the root moves leave out, counts as none, so the
// engine searches instead.
static bool PlayBookMove() {
    if (nEngineMode == ENGINE_ANALYZING || nEngineCommand == COMMAND_PONDER) return false;
    if (bUci && (!GoPlaysGameMove() || settings.bAnalyseMode)) return false;
    Move move;
    if (!FindBookMove(move)) return false;
    engine.bBookMovePlayed = 1;
    if (bUci) {
        // The front end plays the move and sends the position again.
        SendBookMove(move);
        engine.nEngineSide = NO_SIDE;
        return true;
    }
    PlayMove(move, true);
    return true;
}

// The search of the engine's move, or of the analysis, on the game
// position; what it decided.
static const SearchAnswer& SearchGame() {
    // The game position is what the search stands on: a pondering search
    // always finds its expected reply on it.
    assert(nEngineCommand != COMMAND_PONDER || engine.bPonderMoveOnBoard || bUci);
    engine.bBookMovePlayed = 0;
    // A level plays game moves; an analysis is always at full strength.
    BeginLevelSearch(StrengthLimited() && nEngineMode != ENGINE_ANALYZING &&
                     (!bUci || (GoPlaysGameMove() && !settings.bAnalyseMode)));
    return Think(game, 0);
}

// A book move or a search, then what follows a move of ours. Returns 1 when
// the loop is to start its next pass at once, 0 when it goes on to its side
// check and then waits for input.
static int TakeTurn() {
    const SearchAnswer* played = nullptr;  // the answer whose move was played: there may be a reply to ponder on
    // The root moves hold for the book as for the search; under UCI go has named them.
    if (!bUci) ChooseXboardRootMoves();
    if (engine.bNoKings) {
        RefuseBoardWithoutKings();
    } else if (!PlayBookMove()) {
        const SearchAnswer& answer = SearchGame();
        // Without a ponder hit the expected reply was never played.
        if (nEngineMode == ENGINE_PONDERING) TakeBackPonderMove();

        // after the search: play, or tell why nothing is played
        if (bUci && engine.bRestartAnalysis) {
            // Stopped only to start again with a new setting: no bestmove.
        } else if (bUci) {
            // Every search of go ends with its best move; the front end
            // plays it and says what comes next.
            SendBestMove(answer);
            engine.nEngineSide = NO_SIDE;
            nEngineMode = ENGINE_IDLE;
        } else if (answer.line.nCount == 0 && !answer.bStopped && CountMoves(game.position) == 0) {
            // The game is over only where the position says so, never
            // because a search came back without a line.
            if (!answer.bAborted && nEngineMode != ENGINE_ANALYZING) AnnounceNoMove();
        } else if (nEngineMode == ENGINE_THINKING && answer.bMove) {
            // A move made before the first root move was searched has no line to show.
            if (answer.line.nCount > 0) PrintThinkingLine(answer.report, 1);
            if (PlayMove(answer.move, false)) {
                played = &answer;
                AnnounceResult(answer.nScore);
            }
        }
    }

    // What came for the tables, the threads or the search while it ran is
    // taken now, before anything else; an analysis stopped for it starts again.
    ApplyHeldSettings();
    engine.bRestartAnalysis = 0;

    // A ping that came during the search is answered after its move.
    if (!bUci) ReleasePongs();

    // pondering preparation
    WriteLog("Before Pondering Prep -- nEngineMode == %d, nEngineCommand = %d\n", nEngineMode.load(),
             nEngineCommand.load());
    if (limits.bPonder && !StrengthLimited() && !engine.bBookMovePlayed && nEngineMode != ENGINE_PONDERING && nEngineMode != ENGINE_ANALYZING &&
        engine.nEngineSide != NO_SIDE && played)
        PreparePondering(*played);
    if (nEngineCommand == COMMAND_PONDER && engine.bCommandPending) {
        // A command waits: it runs with the real position, after the hold.
        TakeBackPonderMove();
        nEngineCommand = COMMAND_NONE;
    }
    if (nEngineMode == ENGINE_ANALYZING || nEngineCommand == COMMAND_PONDER) {
        if (engine.bCommandPending) {
            RunPendingCommand();
            return nEngineMode == ENGINE_ANALYZING;
        }
        return 1;
    }

    // hold
    WriteLog("Engine holding...\n");
    PrintPrompt();
    nEngineMode = ENGINE_IDLE;
    nEngineCommand = COMMAND_NONE;
    if (engine.bCommandPending) {
        RunPendingCommand();
        return nEngineMode == ENGINE_ANALYZING;
    }
    return 0;
}

void RunEngineLoop() {
    for (;;) {
        fflush(stdout);
        if (nEngineMode == ENGINE_ANALYZING) engine.nEngineSide = game.position.nSideToMove;
        if (nEngineMode == ENGINE_ANALYZING || engine.nEngineSide == game.position.nSideToMove) {
            if (TakeTurn()) continue;
        } else if (engine.bCommandPending) {
            RunPendingCommand();
            if (nEngineMode == ENGINE_ANALYZING) continue;
        }
        // A pondering search is due only while the engine still waits on its
        // opponent's reply; a command may have left it without a side.
        if (nEngineCommand == COMMAND_PONDER && engine.nEngineSide == game.position.nSideToMove) continue;
        if (nEngineCommand == COMMAND_PONDER) {
            TakeBackPonderMove();
            nEngineCommand = COMMAND_NONE;
        }
        if (engine.nEngineSide == game.position.nSideToMove) continue;
        WriteLog("waiting for input\n");
        HandleNextLine(1);
    }
}
