#pragma once

// The engine loop: plays, ponders, analyses and waits for commands; never returns.
void RunEngineLoop();

// The search's waitHook. A search that ends by itself while pondering or
// analysing has not ended for the front end: a pondering one has its
// expected reply on the board until the opponent's move comes, and an
// analysis that ended would only start again at once. Under UCI a pondering
// search without a legal move waits for its stop too.
void WaitAfterSearch(int end);
