#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The engine processes of an analysis: each one a UCI engine on one thread,
// all fed from one queue of positions. A worker that dies has its position
// given to another and is started again; a position that has ended every
// worker it was given nAttempts times is answered as failed. Safe to call
// from one thread (the analyser's main one); the workers' own threads only
// talk to their processes.

struct EngineJob {
    uint64_t nId;              // the caller's number for the position
    int bChess960;             // UCI_Chess960 for it
    std::string szPosition;    // "position fen <FEN> moves e2e4 ...", sent after ucinewgame
};

enum { ANSWER_OK, ANSWER_FAILED };

struct EngineAnswer {
    uint64_t nId;
    int nStatus;               // ANSWER_OK, or ANSWER_FAILED with szError
    std::string szBestMove;    // UCI text; "0000" or empty when the engine had no move
    int bMate;                 // nScore is a mate in moves, negative when the side to move is mated
    int nScore;                // centipawns (or moves to mate), the side to move's view
    int nBound;                // 0 exact, 1 lowerbound, -1 upperbound
    int bWdl;                  // nWin, nDraw, nLoss were given (UCI_ShowWDL)
    int nWin, nDraw, nLoss;    // per mille, the side to move's view
    int nDepth, nSelDepth;
    uint64_t nNodes;
    std::vector<std::string> pv;  // UCI texts, beginning with the best move where the engine gave one
    std::string szError;       // why it failed: "the engine ended (signal 11) on it 3 times"
};

struct PoolSettings {
    std::vector<std::string> command;  // the program and its arguments
    std::string szWorkDir;             // where the engine runs (its settings and books), empty for ours
    int nWorkers;
    std::vector<std::string> setup;    // sent after uci and its uciok: "setoption name Hash value 16" ...
    std::string szGo;                  // "go nodes 100000", "go depth 12", "go movetime 1000"
    int nMoveTimeMs;                   // szGo's movetime, 0 for none: a search still on 5 s past it is stopped, 5 s later killed
    int nAttempts;                     // tries of one position before it is answered as failed (at least 1)
    int nStartTimeoutMs;               // the longest wait for uciok and readyok; 0 for 30 s
};

struct EnginePool;

// Starts the workers; null and the message when the engine cannot be
// started or does not speak UCI.
EnginePool* StartPool(const PoolSettings& settings, std::string& szError);

// Queues a position; it is answered once, whatever happens to the workers.
void SubmitJob(EnginePool* pool, const EngineJob& job);

// Waits at most timeoutMs for an answer: 1 and the answer, in whatever order
// the workers finish, or 0 when none came.
int TakeAnswer(EnginePool* pool, EngineAnswer& answer, int timeoutMs);

// Positions queued or being searched.
int PendingJobs(const EnginePool* pool);

// How many workers have been started again after dying.
int RestartedWorkers(const EnginePool* pool);

// Ends every worker (quit, then killed if it lingers) and frees the pool.
void StopPool(EnginePool* pool);

// The processes belong to a group of their own, so that Ctrl-C at a
// terminal reaches the analyser, which then ends them itself.
