#include "engine/game.h"

#include <cctype>
#include <cstdio>

#include "board/castling.h"
#include "board/fen.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "book/book.h"
#include "book/polyglot.h"
#include "core/log.h"
#include "core/platform.h"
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
    engine.bNoKings = 0;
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

// Whether a book may answer within the half-moves given.
static bool BookMayAnswer(uint32_t plies) {
    if (!settings.bOwnBook || game.nStartPly + game.nGameMove >= plies) return false;
    // The tables know better than any book; the books know no Chess960.
    return !InSyzygyTables(game.position) && !bChess960;
}

// 1 with the book's answer in bookFrom and bookTo.
static int AskBook() {
    bookFrom[0] = 0;
    if (!BookMayAnswer(BOOK_PLIES)) return 0;
    char szFen[96];
    ProbeBook(WriteFen(game.position, szFen));
    return bookFrom[0] != 0;
}

// The legal move of a book's text, when it is among the root moves the
// search would choose from.
static bool AllowedBookMove(const char* szText, Move& move) {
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

// A number for the polyglot book's choice: the clock seeds a generator of
// its own once.
static uint32_t DrawBookRandom() {
    static uint64_t state = 0;
    if (!state) state = (uint64_t)GetTickCount() << 32 | 0x9E3779B9u;
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return (uint32_t)(state >> 32);
}

// The polyglot book's move: one of the moves it has for the position that
// are legal and allowed, chosen by their weights.
static bool FindPolyglotMove(Move& move) {
    if (nPolyglotState != POLYGLOT_READY || !BookMayAnswer((uint32_t)nPolyglotDepth)) return false;
    PolyglotEntry entries[MAX_POLYGLOT_ENTRIES];
    const int found = ReadPolyglotMoves(szPolyglotFile, PolyglotKey(game.position), entries, MAX_POLYGLOT_ENTRIES);
    Move moves[MAX_POLYGLOT_ENTRIES];
    uint16_t weights[MAX_POLYGLOT_ENTRIES];
    int count = 0;
    for (int i = 0; i < found; i++) {
        char szText[6];
        PolyglotMoveText(entries[i].move, game.position, szText);
        if (entries[i].weight == 0 || !szText[0] || !AllowedBookMove(szText, moves[count])) continue;
        weights[count++] = entries[i].weight;
    }
    const int chosen = ChoosePolyglotWeight(weights, count, bPolyglotBest, DrawBookRandom());
    if (chosen < 0) return false;
    move = moves[chosen];
    return true;
}

bool FindBookMove(Move& move) {
    // A book file named takes the place of the engine's own, even when it is refused.
    if (szPolyglotFile[0]) return FindPolyglotMove(move);
    if (!AskBook()) return false;
    char szText[8];
    snprintf(szText, sizeof szText, "%c%c%c%c", tolower(bookFrom[0]), bookFrom[1], tolower(bookTo[0]), bookTo[1]);
    return AllowedBookMove(szText, move);
}
