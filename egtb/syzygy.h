#pragma once

#include <cstdint>
#include <string>

#include "board/board.h"

// Syzygy tablebases: win, draw or loss (WDL files, ".rtbw") and the distance
// to the next capture or pawn move (DTZ files, ".rtbz") of every position
// with few enough men, read through the Fathom probing library.

const int DEFAULT_SYZYGY_PROBE_DEPTH = 1;
const int DEFAULT_SYZYGY_PROBE_LIMIT = 7;
const int MAX_SYZYGY_MEN = 7;
const int MAX_SYZYGY_PROBE_DEPTH = 100;
const int SYZYGY_PATH_SIZE = 1024;

// Folders are separated as the system separates them in a search path.
#ifdef _WIN32
const char SYZYGY_PATH_SEPARATOR = ';';
#else
const char SYZYGY_PATH_SEPARATOR = ':';
#endif

extern char syzygyPath[SYZYGY_PATH_SIZE];  // folders of the tables; empty: none
extern int nSyzygyProbeDepth;   // the search probes from this remaining depth on
extern int bSyzygy50MoveRule;   // a win the 50-move rule turns into a draw counts as a draw
extern int nSyzygyProbeLimit;   // the most men probed
extern int nSyzygyMen;          // the most men the tables in use hold, within the limit; 0: none in use

// Outcomes for the side to move. A cursed win is a win that the 50-move rule
// turns into a draw, a blessed loss a loss it saves.
enum { TB_LOSS_OUTCOME = -2, TB_BLESSED_LOSS_OUTCOME, TB_DRAW_OUTCOME, TB_CURSED_WIN_OUTCOME, TB_WIN_OUTCOME };

// Starts the tables afresh on syzygyPath: every table file found is checked
// first, and one that would not be read safely is left out, with its table
// when it is a WDL file. Each refusal and then the tables found ("found 35
// Syzygy tables, up to 4 men") are written to the log and handed to tell
// (may be null), one line each without its line end.
void InitSyzygy(void (*tell)(const char* szText));

// The path as the library is handed it: the folders of szPath in order, and
// no empty part (none before the first separator, after the last, or between
// two), which the library cannot split; empty when no folder is named.
std::string SyzygyLibraryPath(const char* szPath);

// nSyzygyMen after a change of nSyzygyProbeLimit.
void LimitSyzygyMen();

// Releases the tables; probes answer nothing afterwards.
void CloseSyzygy();

// 1 when the tables give the outcome of the position (TB_*_OUTCOME), which
// needs a capture or pawn move just made (nFifty 0), no castling rights and
// no more men than nSyzygyMen.
int ProbeSyzygyWdl(const Position& pos, int& outcome);

// 1 when the tables give the position's outcome (the 50-move counter
// counted) and its distance to the next capture or pawn move with best play,
// in plies: positive when the side to move wins, negative when it loses, 0
// for a draw. Needs the distance files; for the main thread between
// searches or at a root, as the library keeps state of its own for it.
int ProbeSyzygyDtz(const Position& pos, int& outcome, int& dtz);

// The root of a search in the tables: the root moves ranked, and the score
// each one is shown with.
struct SyzygyRoot {
    int bActive;                  // the root position is in the tables
    int nCount;
    Move moves[MAX_MOVES];
    int scores[MAX_MOVES];        // the side to move's view; a win TB_WIN_SCORE less the plies to the next zeroing move
};

extern SyzygyRoot syzygyRoot;     // of the current search; written before its helpers start

// Ranks the legal moves in list by the tables when they hold the position,
// and keeps in place those that hold the best outcome: of a win, those that
// come closest to the next capture or pawn move, so that neither the 50-move
// rule nor a repetition can spoil it. Returns the moves kept, count when the
// tables do not hold the position. Fills syzygyRoot.
uint16_t KeepSyzygyRootMoves(const Position& pos, Move list[], uint16_t count);

// 1 with the score a root move is shown with when the root is in the tables.
int SyzygyRootScore(const Move& move, int& score);

// The tables hold positions like this one: the book is not asked then.
int InSyzygyTables(const Position& pos);
