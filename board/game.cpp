#include "board/game.h"

#include <cstring>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/notation.h"

void ResetGame(Game& game) {
    SetupStartPosition(game.position);  // and the material counters with it
    std::memset(game.gameHistory, 0, sizeof game.gameHistory);
    game.nGameMove = 0;
    game.nStartPly = 0;
}

void SetupGame(Game& game, const Position& start) {
    game.position = start;
    game.startSig = start.sig;
    std::memset(game.gameHistory, 0, sizeof game.gameHistory);
    game.nGameMove = 0;
    game.nStartPly = 0;
}

int SetupGameFromFen(Game& game, const char* szFen) {
    Position start;
    if (ReadFen(szFen, start) == -1) return -1;
    CompletePosition(start);
    SetupGame(game, start);
    game.nStartPly = (FenMoveNumber(szFen) - 1) * 2 + (uint32_t)start.nSideToMove;
    return 0;
}

void RecordMove(Game& game, Move& move) {
    move.sigAfter = game.position.sig;
    game.gameHistory[game.nGameMove++] = move;
}

int PlayMoveText(Game& game, const char* szMove) {
    Move move;
    if (game.nGameMove >= GAME_HISTORY_SIZE || !MatchInputMove(game.position, szMove, move)) return 0;
    MakeMove(move, game.position);
    RecordMove(game, move);
    return 1;
}

void TakeBackLastMove(Game& game) {
    game.nGameMove--;
    const Move& move = game.gameHistory[game.nGameMove];
    // white and black may have handed the move to the side that made this
    // one: it is taken back from the side that is not its mover's.
    game.position.nSideToMove = 1 - ColourOf(game.position.board[move.to]);
    UnmakeMove(move, game.position);
    game.gameHistory[game.nGameMove] = Move{};
}

// The game's position stood after earlier moves of the game this many times.
// An empty entry ends the game as far as the scan goes.
static int CountRepetitions(const Game& game) {
    int count = 0;
    for (int i = (int)game.nGameMove - 2; i >= 0 && game.gameHistory[i].sigAfter != 0; i--)
        if (game.gameHistory[i].sigAfter == game.position.sig) count++;
    return count;
}

int DrawRule(const Game& game) {
    if (CountRepetitions(game) >= 2) return DRAW_REPETITION;
    if (game.position.nFifty >= 100) return DRAW_FIFTY_MOVES;
    if (InsufficientMaterial(game.position)) return DRAW_MATERIAL;
    return DRAW_NONE;
}
