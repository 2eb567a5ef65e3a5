#pragma once

#include "board/game.h"
#include "search/search.h"

// Why a search ended.
enum {
    END_COMMAND,     // a stop or an abort
    END_DEPTH,       // the depth limit (sd, or every depth asked for)
    END_NO_MOVE,     // no legal move at the root
    END_ONE_MOVE,    // a single legal move, searched deep enough
    END_MATE,        // a mate, confirmed by a second iteration, or the mate go mate asked for
    END_MAX_PLY,     // the deepest iteration there is
    END_LEVEL        // a level's node budget
};

struct SearchResult {
    int nScore;      // the last iteration's score
    int nRootMoves;  // legal moves at the root
    int nEnd;        // END_*
};

// What a search decided, handed up once when it has ended: the front ends
// play, send and print from it alone. Its reports point into it.
struct SearchAnswer {
    int bMove;                        // there is a move to play: not after an abort, nor without a legal move
    Move move;                        // the line's first move; without a line, the first the search would try
    int bPonderMove;                  // the line offers a reply to expect
    Move ponderMove;                  // that reply, to ponder on
    int nScore;                       // the move's score, the side to move's view; 0 for a move without a line
    int nRootMoves;                   // legal moves at the root, of those the root moves allow
    int nEnd;                         // END_*: why the deepening ended
    int bStopped;                     // a stop waits as the answer is made: it ended the search, or came after
    int bAborted;                     // an abort waits: nothing of the search is played
    PvLine line;                      // the move's line; empty when there is none to show
    SearchReport report;              // the line as the search shows it last: depth, seldepth, score and bound
    int nReports;                     // the final info lines of UCI: 1, or the lines of a search of several
    SearchReport reports[MAX_LINES];  // the line played first
    PvLine lines[MAX_LINES];          // the lines of a search of several, for their reports
};

extern SearchAnswer searchAnswer;     // what the last search decided, as Think handed it up

// Starts a search of the game: its copy as the root, the clock, the main
// thread's root state and the node counts; the mode a pondering request asks
// for.
void StartSearch(const Game& game);

// Iterative deepening of the main thread, with the helpers beside it, until
// the clock, a command, a mate, the depth limit or a single legal move ends
// it. With allDepths, every depth up to nMaxDepth is searched and only a
// command ends it sooner (the bench, tests).
SearchResult Deepen(int rootMoves, int allDepths);

// The answer of the search just ended, from its result and the main
// thread's root state: the move and the reply to expect, the score (the
// last answer's when the search came back without one), the final lines. A
// search stopped before its first root move was searched moves at once,
// with the first move it would have tried; an aborted one has no move.
// Returns searchAnswer.
const SearchAnswer& MakeAnswer(const SearchResult& result);

// The search of a move: StartSearch, the root moves counted, Deepen, the
// level's choice, the front end's hold (waitHook), then its answer.
const SearchAnswer& Think(const Game& game, int allDepths);
