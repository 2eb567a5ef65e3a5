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

// A score as the transposition table keeps it, and back: a mate, whatever
// the entry's bound, counted from the node and not from the root (the plies
// from the root to the node added on the way in and taken off on the way
// out), so that the node met at another distance from the root gets the
// right distance to the mate, and a bound cuts only where it holds. A bound
// no score of the node can reach (the window's edge beyond the fastest mate,
// as after a mate found at a shallower ply) is kept as the fastest mate
// there is, which bounds the node as well and fits the table's 16 bits.
inline int ScoreToTable(int score, int ply) {
    if (score >= MATE_BOUND) return score + ply < MATE_SCORE ? score + ply : MATE_SCORE;
    if (score <= -MATE_BOUND) return score - ply > -MATE_SCORE ? score - ply : -MATE_SCORE;
    return score;
}

inline int ScoreFromTable(int score, int ply) {
    if (score >= MATE_BOUND) return score - ply;
    if (score <= -MATE_BOUND) return score + ply;
    return score;
}
