#pragma once

// The xboard commands that set the clock, the search and the output, and the
// test commands; the command table in xboard.cpp hands them their lines.

void HandleProtover();
void HandleXboard();

// The clock: fixed seconds (st) or depth (sd) per move, the control (level),
// our clock (time).
void HandleSt();
void HandleSd();
void HandleLevel();
void HandleTime();

// analyze polls at its own mask (the mode keeps the clock off);
// EndAnalysisClock brings back the mask in force before, or set during the
// analysis.
void StartAnalysisClock();
void EndAnalysisClock();

void HandlePost();
void HandleNopost();
void HandleHard();
void HandleEasy();
void HandleComputer();
void HandleHint();
void HandleDraw();
void HandleUpdate();

// Words of the protocol that the engine has no use for: taken in silence
// (and logged), never answered as unknown commands.
void HandleNotSupported();

// ping N: pong N at once, or held while the engine thinks on its move.
void HandlePing();

// The pongs held during the engine's own search: after its move, or as soon
// as no move is to come (the search goes on as an analysis, the program ends).
void ReleasePongs();

// perft, divide and eval, while the engine is idle.
void HandlePerft();
void HandleDivide();
void HandleEval();
