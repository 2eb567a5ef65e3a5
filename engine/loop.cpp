#include "engine/loop.h"

#include <cassert>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "book/book.h"
#include "egtb/egtb.h"
#include "engine/command.h"
#include "engine/config.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "core/platform.h"
#include "engine/uci.h"
#include "search/hash.h"
#include "search/root.h"
#include "search/search.h"

void StartUp() {
    // Every character reaches the front end at once. This must come before
    // anything is printed.
    setvbuf(stdout, nullptr, _IONBF, 0);
    IgnoreBrokenPipe();

    bKibitz = 0;
    bLog = 0;
    ReadConfig();
    if (bLog) OpenLog();
    WriteLog("log=%d, kibitz=%d, resign=%d, hashsize=%u, egtbcomp=%d, egtbfolder=%s\n",
             bLog, bKibitz, nResign, nHashEntries, nEgtbCompression, egtbFolder);

    SetStartSettings();
    DiscardConsoleInput();
    PrintBanner();
}

void SetStartSettings() {
    bPost = 1;
    bPonder = 0;
    nThinkTime = 1000;
    bXboard = 0;
    bUci = 0;
    bFirstCommand = 1;
    SetUciDefaults();
    nPollMask = 8191;
}

void StartIdle() {
    NewGame(gamePosition);
    nEngineSide = NO_SIDE;
    bCommandPending = 0;
    nEngineMode = ENGINE_IDLE;
    nEngineCommand = COMMAND_NONE;
    bFixedTime = 0;
    bFixedDepth = 0;
    inputHook = HandleWaitingCommand;
}

// The first legal move in the order the search would try it: what the engine
// plays when it must move before any root move has been searched.
static Move FallbackMove() {
    Move list[MAX_MOVES];
    uint16_t count;
    GenerateMoves(gamePosition, list, count, 0);
    PickBest(list, 0, count);
    return list[0];
}

// The engine never sends a move that is not legal in the game position.
[[maybe_unused]] static bool IsLegalInGame(const Move& move) {
    Move list[MAX_MOVES];
    uint16_t count;
    GenerateMoves(gamePosition, list, count, 0);
    const uint16_t promotion = MF_PROMOTION | MF_PROMO_MASK;
    for (int i = 0; i < count; i++)
        if (list[i].from == move.from && list[i].to == move.to &&
            (list[i].nFlags & promotion) == (move.nFlags & promotion))
            return true;
    return false;
}

// Prints the move line, plays the move on the game position and records it;
// 0 when the history is full and the engine stops playing instead.
static int PlayMove(Move& move, bool fromBook) {
    char szMove[16];
    MoveToText(szMove, move, 1);
    if (nGameMove >= GAME_HISTORY_SIZE) {
        WriteLog("< Game history full, move not played:%s\n", szMove + 5);
        printf("< Game history full, move not played:%s\n", szMove + 5);
        nEngineSide = NO_SIDE;
        return 0;
    }
    assert(IsLegalInGame(move));
    printf("\n%s\n", szMove);
    fflush(stdout);
    if (fromBook) {
        // on a line of its own, so that the next thinking line does not join it
        if (bKibitz || bComputerOpponent) printf("tellics kibitz book move:%s\n", szMove);
        WriteLog("< book %s\n", szMove);
        MakeMove(move, gamePosition);
    } else {
        MakeMove(move, gamePosition);
        WriteLog("< %s, nFifty=%d\n", szMove, gamePosition.nFifty);
    }
    RecordMove(move);
    return 1;
}

int AskBook() {
    char szFen[96];
    ProbeBook(WriteFen(gamePosition, szFen));
    return bookFrom[0] != 0;
}

void TakeBackLastMove() {
    nGameMove--;
    const Move& move = gameHistory[nGameMove];
    // white and black may have handed the move to the side that made this
    // one: it is taken back from the side that is not its mover's.
    gamePosition.nSideToMove = 1 - ColourOf(gamePosition.board[move.to]);
    UnmakeMove(move, gamePosition);
    gameHistory[nGameMove] = Move{};
}

void TakeBackPonderMove() {
    if (!bPonderMoveOnBoard) return;
    bPonderMoveOnBoard = 0;
    TakeBackLastMove();
}

// Announces the end of the game that the move just played brings, if any.
// The engine then plays no side until the front end tells it to play again.
static void AnnounceResult(int score) {
    bool over = true;
    if (score == MATE_SCORE - 1) {
        const char* szResult = nEngineSide == WHITE ? "1-0 {Checkmate}\n" : "0-1 {Checkmate}\n";
        WriteLog("%s", szResult);
        printf("%s", szResult);
    } else {
        over = AnnounceDraw();
    }
    if (nResign >= 500) {
        if (score > -nResign) {
            nResignCount = 0;
        } else if (++nResignCount >= 4) {
            const char* szResign = nEngineSide == WHITE ? "0-1 {Vardeno resigns}\n" : "1-0 {Vardeno resigns}\n";
            WriteLog("%s", szResign);
            printf("%s", szResign);
            over = true;
        }
    }
    if (over) nEngineSide = NO_SIDE;
}

// No legal move for the side the engine plays.
static void AnnounceNoMove() {
    printf(InCheck(gamePosition, nEngineSide) ? "I lost\n" : "1/2-1/2 {Stalemate}\n");
    fflush(stdout);
    nEngineSide = NO_SIDE;
}

// A search that cannot go on waits for commands until one stops it.
static void WaitForCommand(const char* szText, bool endOnThinking) {
    while (nEngineCommand != COMMAND_STOP && nEngineCommand != COMMAND_ABORT) {
        if (endOnThinking && nEngineMode == ENGINE_THINKING) break;
        if (!bUci) printf("%s", szText);
        WriteLog("%s", szText);
        if (ReadCommandLine(1) == 1) HandleCommand();
    }
}

int Deepen(int rootMoves, int allDepths) {
    SearchThread& t = mainThread;
    int score = 0;
    bool mateSeen = false;
    const char* szWait = nullptr;  // the search waits for a command before it ends
    bool waitEndsOnThinking = false;
    StartHelpers();
    for (;;) {
        score = SearchRoot(t, t.nIterationDepth);
        if (nEngineCommand == COMMAND_STOP || nEngineCommand == COMMAND_ABORT) break;
        if (allDepths) {
            if (t.nIterationDepth >= nMaxDepth) break;
            t.nIterationDepth++;
            continue;
        }
        if (t.rootLine.nCount == 0 && t.savedLine.nCount == 0) {
            // no legal move; under UCI a pondering search too waits for its stop
            if (nEngineMode == ENGINE_ANALYZING || (bUci && nEngineMode == ENGINE_PONDERING)) {
                szWait = "<no legal moves ... waiting for command>\n";
                waitEndsOnThinking = nEngineMode == ENGINE_PONDERING;
            }
            break;
        }
        if (rootMoves == 1 && nEngineMode == ENGINE_THINKING && (!bPonder || t.nIterationDepth >= 5)) break;
        // a mate is played once a second iteration confirms it
        if (t.nIterationDepth >= 5 && score >= MATE_SCORE - t.nIterationDepth && nEngineMode == ENGINE_THINKING) {
            if (mateSeen) break;
            mateSeen = true;
        } else {
            mateSeen = false;
        }
        if (bFixedDepth && t.nIterationDepth >= nMaxDepth) {
            // A pondering search has to wait for the opponent's move whatever
            // its depth: ending it would leave the expected reply on the
            // board. An analysis that ended would only start again at once.
            if (nEngineMode == ENGINE_PONDERING || nEngineMode == ENGINE_ANALYZING) {
                szWait = "<max search depth reached ... waiting for command>\n";
                waitEndsOnThinking = nEngineMode == ENGINE_PONDERING;
            }
            break;
        }
        if (++t.nIterationDepth > MAX_PLY) {
            if (nEngineMode == ENGINE_PONDERING || nEngineMode == ENGINE_ANALYZING) {
                szWait = "<max search depth reached ... waiting for command>\n";
                waitEndsOnThinking = true;
            }
            t.nIterationDepth = MAX_PLY;
            break;
        }
    }
    // The helpers end with the main thread's search: nothing they would find
    // now could be played.
    StopHelpers();
    if (szWait) WaitForCommand(szWait, waitEndsOnThinking);
    return score;
}

// Of a thousand transposition-table slots, how many hold an entry.
static int HashFull() {
    const uint32_t sample = nHashEntries < 1000 ? nHashEntries : 1000;
    int used = 0;
    for (uint32_t i = 0; i < sample; i++) used += ReadHashSlot(transTable[i]).bound != 0;
    return sample ? (int)(used * 1000 / sample) : 0;
}

// The end of a search under UCI: the last line, how full the table is, and
// the best move with the reply the line expects.
static void SendBestMove(int score, int rootMoves) {
    if (rootMoves == 0) {
        printf("bestmove 0000\n");
        WriteLog("< bestmove 0000\n");
        return;
    }
    char szBest[16], szPonder[16];
    if (mainThread.rootLine.nCount > 0) {
        if (score == -INFINITE_SCORE || score == INFINITE_SCORE) score = nLastScore;
        else nLastScore = score;
        PrintThinkingLine(score, gamePosition.nSideToMove, "", 0);
    }
    printf("info hashfull %d\n", HashFull());
    UciMoveText(szBest, mainThread.rootLine.nCount > 0 ? mainThread.rootLine.moves[0] : FallbackMove());
    if (mainThread.rootLine.nCount >= 2)
        printf("bestmove %s ponder %s\n", szBest, UciMoveText(szPonder, mainThread.rootLine.moves[1]));
    else
        printf("bestmove %s\n", szBest);
    WriteLog("< bestmove %s\n", szBest);
}

// The move the engine expects in reply, from the line of the move just played.
static bool ChoosePonderMove() {
    if (mainThread.rootLine.nCount >= 2) {
        ponderMove = mainThread.rootLine.moves[1];
        return true;
    }
    if (mainThread.savedLine.nCount <= 1) {
        WriteLog("Bailing on pondering as there is no expected reply in the PV\n");
        return false;
    }
    if (mainThread.rootLine.nCount == 1 && mainThread.savedLine.moves[0].from == mainThread.rootLine.moves[0].from &&
        mainThread.savedLine.moves[0].to == mainThread.rootLine.moves[0].to) {
        ponderMove = mainThread.savedLine.moves[1];
        return true;
    }
    return false;
}

// Makes the expected reply on the game position so that the next search
// ponders on it; no legal answer to it means no pondering.
static void PreparePondering() {
    if (nGameMove >= GAME_HISTORY_SIZE || !ChoosePonderMove()) return;
    MakeMove(ponderMove, gamePosition);
    RecordMove(ponderMove);
    bPonderMoveOnBoard = 1;
    char szMove[16];
    WriteLog("Pondering on %s\n", MoveToText(szMove, ponderMove, 0));
    Move list[MAX_MOVES];
    uint16_t count;
    GenerateMoves(gamePosition, list, count, 0);
    if (count > 0)
        nEngineCommand = COMMAND_PONDER;
    else
        TakeBackPonderMove();
}

// A book move for the game position, or none. A book text that matches no
// legal move counts as none, so the engine searches instead.
static bool PlayBookMove() {
    if (nEngineMode == ENGINE_ANALYZING || nEngineCommand == COMMAND_PONDER || nGameMove >= 60) return false;
    if (bUci && !BookAllowed()) return false;
    if (!AskBook()) return false;
    char szText[8];
    snprintf(szText, sizeof szText, "%c%c%c%c", tolower(bookFrom[0]), bookFrom[1], tolower(bookTo[0]), bookTo[1]);
    Move move;
    if (!MatchInputMove(gamePosition, szText, move)) {
        WriteLog("< book move %s is not legal here\n", szText);
        return false;
    }
    bBookMovePlayed = 1;
    bestMove = move;
    if (bUci) {
        // The front end plays the move and sends the position again.
        char szMove[16];
        WriteLog("< book %s\n", UciMoveText(szMove, move));
        printf("bestmove %s\n", szMove);
        nEngineSide = NO_SIDE;
        return true;
    }
    PlayMove(move, true);
    return true;
}

void ApplyMemory(int megabytes) {
    const uint32_t previous = nHashEntries;
    if (!ResizeHashTable(megabytes)) {
        printf("# no memory for %d MB of hash, keeping %u MB\n", megabytes, previous / 65536);
        WriteLog("< no memory for %d MB of hash, keeping %u MB\n", megabytes, previous / 65536);
    }
}

void StartSearch() {
    if (nPendingHashMb) {
        ApplyMemory(nPendingHashMb);
        nPendingHashMb = 0;
    }
    bBookMovePlayed = 0;
    nStartTime = (int)GetTickCount();
    nPonderTime = 0;
    mainThread.nIterationDepth = 1;
    mainThread.nLastIterationScore = mainThread.nIterationScore = NO_SCORE;
    ResetNodes();
    if (nEngineMode != ENGINE_ANALYZING) {
        WriteLog("think start, setting to ENGINE_THINKING\n");
        nEngineMode = ENGINE_THINKING;
    }
    if (nEngineCommand == COMMAND_PONDER) {
        WriteLog("think start, setting to ENGINE_PONDERING\n");
        nEngineMode = ENGINE_PONDERING;
    }
    nEngineCommand = COMMAND_NONE;
}

// A book move or a search, then what follows a move of ours. Returns 1 when
// the loop is to start its next pass at once, 0 when it goes on to its side
// check and then waits for input.
int Think(int& rootMoves, int allDepths) {
    StartSearch();
    Move list[MAX_MOVES];
    uint16_t count;
    GenerateMoves(gamePosition, list, count, 0);
    rootMoves = count;
    return Deepen(rootMoves, allDepths);
}

static int TakeTurn() {
    bool played = false;  // a searched move was played: there may be a reply to ponder on
    if (!PlayBookMove()) {
        int rootMoves;
        int score = Think(rootMoves, 0);
        // Without a ponder hit the expected reply was never played.
        if (nEngineMode == ENGINE_PONDERING) TakeBackPonderMove();

        // after the search: play, or tell why nothing is played
        if (bUci) {
            // Every search of go ends with its best move; the front end
            // plays it and says what comes next.
            SendBestMove(score, rootMoves);
            nEngineSide = NO_SIDE;
            nEngineMode = ENGINE_IDLE;
        } else if (mainThread.rootLine.nCount == 0 && nEngineCommand != COMMAND_STOP) {
            if (mainThread.savedLine.nCount == 0 && nEngineCommand != COMMAND_ABORT && nEngineMode != ENGINE_ANALYZING)
                AnnounceNoMove();
        } else if (nEngineMode == ENGINE_THINKING && nEngineCommand != COMMAND_ABORT && rootMoves > 0) {
            if (mainThread.rootLine.nCount == 0) {
                // Stopped before the first root move was searched: move at once.
                bestMove = FallbackMove();
                score = 0;
            } else if (score == -INFINITE_SCORE || score == INFINITE_SCORE) {
                score = nLastScore;
            } else {
                nLastScore = score;
            }
            if (mainThread.rootLine.nCount > 0) PrintThinkingLine(score, gamePosition.nSideToMove, "", 1);
            if (PlayMove(bestMove, false)) {
                played = true;
                AnnounceResult(score);
            }
        }
    }

    // pondering preparation
    WriteLog("Before Pondering Prep -- nEngineMode == %d, nEngineCommand = %d\n", nEngineMode.load(),
             nEngineCommand.load());
    if (bPonder && !bBookMovePlayed && nEngineMode != ENGINE_PONDERING && nEngineMode != ENGINE_ANALYZING &&
        nEngineSide != NO_SIDE && played)
        PreparePondering();
    if (nEngineCommand == COMMAND_PONDER && bCommandPending) {
        // A command waits: it runs with the real position, after the hold.
        TakeBackPonderMove();
        nEngineCommand = COMMAND_NONE;
    }
    if (nEngineMode == ENGINE_ANALYZING || nEngineCommand == COMMAND_PONDER) {
        if (bCommandPending) {
            HandleCommand();
            return nEngineMode == ENGINE_ANALYZING;
        }
        return 1;
    }

    // hold
    WriteLog("Engine holding...\n");
    PrintPrompt();
    nEngineMode = ENGINE_IDLE;
    nEngineCommand = COMMAND_NONE;
    if (bCommandPending) {
        HandleCommand();
        return nEngineMode == ENGINE_ANALYZING;
    }
    return 0;
}

void RunEngineLoop() {
    for (;;) {
        fflush(stdout);
        if (nEngineMode == ENGINE_ANALYZING) nEngineSide = gamePosition.nSideToMove;
        if (nEngineMode == ENGINE_ANALYZING || nEngineSide == gamePosition.nSideToMove) {
            if (TakeTurn()) continue;
        } else if (bCommandPending) {
            HandleCommand();
            if (nEngineMode == ENGINE_ANALYZING) continue;
        }
        // A pondering search is due only while the engine still waits on its
        // opponent's reply; a command may have left it without a side.
        if (nEngineCommand == COMMAND_PONDER && nEngineSide == gamePosition.nSideToMove) continue;
        if (nEngineCommand == COMMAND_PONDER) {
            TakeBackPonderMove();
            nEngineCommand = COMMAND_NONE;
        }
        if (nEngineSide == gamePosition.nSideToMove) continue;
        WriteLog("waiting for input\n");
        if (ReadCommandLine(1) == 1) HandleCommand();
    }
}

void StartEngine() {
    if (!AllocateHashTables()) {
        printf("Unable to allocate hash table...exiting\n");
        EndProcess(0);
    }
    InitAttackTables();
    InitBook();
    InitTablebases();
    StartIdle();
    // Input is taken only once everything is ready.
    SetupConsole();
    PrintPrompt();
    RunEngineLoop();
}

void NewGame(Position& pos) {
    ClearHashTables(1);
    ClearSearchTables();
    SetupStartPosition(pos);  // and the material counters with it
    memset(gameHistory, 0, sizeof gameHistory);
    bBookMovePlayed = 1;
    bPonderMoveOnBoard = 0;
    nGameMove = 0;
    bComputerOpponent = 0;
    // A UCI front end gets no chat lines.
    if (bKibitz && !bUci)
        printf("tellics kibitz Hello, this is Vardeno, a fledgling chess engine that plays around 2300 ELO. Thanks for playing!\n");
}

void RecordMove(Move& move) {
    move.sigAfter = gamePosition.sig;
    gameHistory[nGameMove++] = move;
}

// The game position stood after earlier moves of the game this many times.
// An empty entry ends the game as far as the scan goes.
static int CountRepetitions() {
    int count = 0;
    for (int i = (int)nGameMove - 2; i >= 0 && gameHistory[i].sigAfter != 0; i--)
        if (gameHistory[i].sigAfter == gamePosition.sig) count++;
    return count;
}

bool AnnounceDraw() {
    const char* szResult = nullptr;
    if (CountRepetitions() >= 2)
        szResult = "1/2-1/2 {Draw by Repetition}\n";
    else if (gamePosition.nFifty >= 100)
        szResult = "1/2-1/2 {Draw by 50-move rule}\n";
    else if (InsufficientMaterial(gamePosition))
        szResult = "1/2-1/2 {Draw by Insufficient Material}\n";
    if (!szResult) return false;
    WriteLog("%s", szResult);
    printf("%s", szResult);
    return true;
}
