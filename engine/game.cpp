#include "engine/game.h"

#include <cctype>
#include <cstdio>

#include "board/castling.h"
#include "board/fen.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "book/book.h"
#include "core/log.h"
#include "egtb/syzygy.h"
#include "engine/console.h"
#include "engine/engine.h"
#include "search/level.h"
#include "search/search.h"

void NewGame() {
    ForgetGame();
    ResetGame(game);
    engine.bBookMovePlayed = 1;
    engine.bPonderMoveOnBoard = 0;
    engine.bComputerOpponent = 0;
    SeedLevel();
    // A UCI front end gets no chat lines.
    if (settings.bKibitz && !bUci)
        printf("tellics kibitz Hello, this is Vardeno, a fledgling chess engine that plays around 2300 ELO. Thanks for playing!\n");
}

bool AnnounceDraw() {
    const char* szResult = nullptr;
    switch (DrawRule(game)) {
    case DRAW_REPETITION:
        szResult = "1/2-1/2 {Draw by Repetition}\n";
        break;
    case DRAW_FIFTY_MOVES:
        szResult = "1/2-1/2 {Draw by 50-move rule}\n";
        break;
    case DRAW_MATERIAL:
        szResult = "1/2-1/2 {Draw by Insufficient Material}\n";
        break;
    default:
        return false;
    }
    WriteLog("%s", szResult);
    printf("%s", szResult);
    return true;
}

void TakeBackPonderMove() {
    if (!engine.bPonderMoveOnBoard) return;
    engine.bPonderMoveOnBoard = 0;
    TakeBackLastMove(game);
}

bool FenLacksKing(const char* szFen) {
    Position pos;
    if (ReadFen(szFen, pos) != 0) return false;
    return pos.bbPieces[KING][WHITE] == 0 || pos.bbPieces[KING][BLACK] == 0;
}

// The book is asked in the first 60 half-moves of a game, counted from its
// start however the front end set the game up.
const uint32_t BOOK_PLIES = 60;

// 1 with the book's answer in bookFrom and bookTo.
static int AskBook() {
    bookFrom[0] = 0;
    if (!settings.bOwnBook || game.nStartPly + game.nGameMove >= BOOK_PLIES) return 0;
    // The tables know better than any book; the book knows no Chess960.
    if (InSyzygyTables(game.position) || bChess960) return 0;
    char szFen[96];
    ProbeBook(WriteFen(game.position, szFen));
    return bookFrom[0] != 0;
}

bool FindBookMove(Move& move) {
    if (!AskBook()) return false;
    char szText[8];
    snprintf(szText, sizeof szText, "%c%c%c%c", tolower(bookFrom[0]), bookFrom[1], tolower(bookTo[0]), bookTo[1]);
    if (!MatchInputMove(game.position, szText, move)) {
        WriteLog("< book move %s is not legal here\n", szText);
        return false;
    }
    // The search would choose among these.
    Move allowed[MAX_MOVES];
    const uint16_t count = AllowedRootMoves(game.position, allowed);
    for (int i = 0; i < count; i++)
        if (SameMove(allowed[i], move)) return true;
    WriteLog("< book move %s is not among the root moves allowed\n", szText);
    return false;
}
