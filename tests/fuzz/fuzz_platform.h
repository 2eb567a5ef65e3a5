#pragma once

#include <cstddef>
#include <cstdint>

// The platform the fuzz targets run the engine on. Standard input is a
// fuzzer's input, handed over piece by piece: the engine polls, and a piece
// arrives after the polls its header asks for. The clock is a count of its
// own, so a run depends on its input alone. Ending the process ends the run.

// What the next run reads: pieces, each a header byte followed by its text
// up to the next byte 0x00 or the end. The header's low six bits are the polls
// that pass before the piece arrives; the piece is handed over at once when
// the engine waits for input instead of polling.
void SetFuzzInput(const uint8_t* data, size_t size);

// Once the searches of a run have polled after about this many nodes the
// input ends, so every run ends soon.
const int64_t MAX_FUZZ_NODES = 20000;

// Runs the procedure on a thread with a large stack until it ends the
// process (EndProcess); returns the status it ended with.
int RunUntilEnd(void (*procedure)());

// Milliseconds the clock moves on at every reading.
const uint32_t FUZZ_TICK_STEP = 25;
