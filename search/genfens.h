#pragma once

#include <cstdint>

#include "board/game.h"

// Openings for testing frameworks: a few random legal plies from a start,
// kept when the side to move has a move and a shallow search finds neither
// side lost at once.
const int OPENING_PLIES = 8;              // from the initial position: this many plies, or one more
const int OPENING_BOOK_PLIES = 2;         // from a position of a book: this many, or one more
const int OPENING_CHECK_DEPTH = 5;        // depth of the search that vets an opening
const int OPENING_SCORE_LIMIT = 300;      // centipawns either way that an opening's score stays within
const int OPENING_TRIES_IN_VAIN = 10000;  // tries without a new opening before the generator gives up

// The next number of a generator seeded with seed (splitmix64): the same
// numbers on every platform.
uint64_t NextOpeningChance(uint64_t& chance);

// Makes up to count openings from the seed and hands each to onOpening,
// which answers 1 when it takes it (0 for one it has had: a repetition).
// The start of each is the initial position when startCount is 0, else one
// of the FENs of starts chosen at random (one that cannot be read is tried no
// further). The vetting search runs as the bench's do: on one thread, one
// line, at full strength, without tablebases, input or reports, on the
// tables as they stand; the same seed, starts and tables give the same
// openings. Returns the openings taken; fewer than count only when
// OPENING_TRIES_IN_VAIN tries in a row found nothing new.
int GenerateOpenings(int count, uint64_t seed, const char* const* starts, int startCount,
                     int (*onOpening)(const Game& game));
