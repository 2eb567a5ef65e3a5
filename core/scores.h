#pragma once

// Scores are centipawns from the side to move's point of view. A side mated
// n plies from the root scores n - MATE_SCORE; a mate delivered n plies from
// the root scores MATE_SCORE - n.
const int MATE_SCORE = 32767;
const int MATE_BOUND = 16383;        // scores of this size or more are mates
const int INFINITE_SCORE = 32768;    // the widest window is -32768 to 32768
const int NO_SCORE = 57005;          // no iteration score yet

// A tablebase win n plies from the root scores TB_WIN_SCORE - n: beyond every
// evaluation, below every mate, so that a mate the search finds ranks above it.
const int TB_WIN_SCORE = 16000;
const int TB_WIN_BOUND = TB_WIN_SCORE - 1000;  // the tablebase wins lie above this

// The moves to the mate a mate score stands for: n when the side to move
// mates in n moves, -n when it is mated in n.
inline int MateInMoves(int score) {
    return score > 0 ? (MATE_SCORE - score + 1) / 2 : -((MATE_SCORE + score + 1) / 2);
}

// A score brought into the window [alpha, beta].
inline int ClampToWindow(int v, int alpha, int beta) { return v <= alpha ? alpha : v >= beta ? beta : v; }
