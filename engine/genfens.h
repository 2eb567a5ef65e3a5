#pragma once

// genfens N seed S book <file|None>: N openings for a testing framework, each
// answered "info string genfens <FEN>", made from the seed after a few random
// plies from the initial position or from a random line of the book (a FEN
// or EPD line each). The same words give the same lines on every run and
// every program. It ends a running search first, as position does; the
// tables are then empty, as after a new game.
void HandleGenfens();
