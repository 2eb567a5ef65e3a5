#pragma once

// The engine loop: plays, ponders, analyses and waits for commands; never returns.
void RunEngineLoop();
