#pragma once

#include "board/game.h"
#include "search/search.h"

// Why a search ended.
enum {
    END_COMMAND,     // a stop or an abort
    END_DEPTH,       // the depth limit (sd, or every depth asked for)
    END_NO_MOVE,     // no legal move at the root
    END_ONE_MOVE,    // a single legal move, searched deep enough
    END_MATE,        // a mate, confirmed by a second iteration
    END_MAX_PLY,     // the deepest iteration there is
    END_LEVEL        // a level's node budget
};

struct SearchResult {
    int nScore;      // the last iteration's score
    int nRootMoves;  // legal moves at the root
    int nEnd;        // END_*
};

// Starts a search of the game: its copy as the root, the clock, the main
// thread's root state and the node counts; the mode a pondering request asks
// for.
void StartSearch(const Game& game);

// Iterative deepening of the main thread, with the helpers beside it, until
// the clock, a command, a mate, the depth limit or a single legal move ends
// it. With allDepths, every depth up to nMaxDepth is searched and only a
// command ends it sooner (the bench, tests).
SearchResult Deepen(int rootMoves, int allDepths);

// The search of a move: StartSearch, the root moves counted, and Deepen.
SearchResult Think(const Game& game, int allDepths);
