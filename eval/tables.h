#pragma once

// The evaluation and pawn tables live from the engine start to quit. Neither
// is needed: without one the evaluation computes every term afresh.

// Allocates and clears both tables; a table that cannot be had stays null.
void AllocateEvalTables();

// Empties the evaluation table and, with withPawnTable, the pawn table; with
// bShared slot by slot, for helper threads that read the tables meanwhile.
void ClearEvalTables(int withPawnTable, int bShared);

void ReleaseEvalTables();
