#include "analyse/workers.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "analyse/process.h"

const int START_TIMEOUT_MS = 30000;    // for uciok and readyok, unless the settings say otherwise
const int STOP_AFTER_MS = 5000;        // a movetime search still on this long past its time is stopped
const int KILL_AFTER_STOP_MS = 5000;   // ... and killed when no move follows the stop this long
const int QUIT_GRACE_MS = 2000;        // from quit to the kill of a process that lingers
const int END_GRACE_MS = 1000;         // for a process whose output has ended to end itself
const int LOOK_MS = 100;               // how often a waiting worker looks whether the pool is ending
const int START_TRIES = 3;             // starts of a new process after a death, before the worker gives up
const size_t MAX_LINE = 1 << 16;       // longer lines from an engine are cut there, their rest dropped
const int READ_CHUNK = 4096;            // bytes asked of the pipe at a time

using Clock = std::chrono::steady_clock;

struct QueuedJob {
    EngineJob job;
    int nDeaths;             // processes that ended while on it
};

struct Worker {
    EnginePool* pool;
    std::thread thread;
    ChildProcess process;
    std::string output;      // read from the process and not yet taken as a line
    int bCutting;            // the rest of a line too long is being dropped
    int bChess960;           // UCI_Chess960 as the process was last told it, -1 before the first job
    int bSearching;          // go sent and no bestmove read yet
};

struct EnginePool {
    PoolSettings settings;
    mutable std::mutex lock;                 // guards the queue, the answers and the counts
    std::condition_variable jobsQueued;      // for the workers
    std::condition_variable answered;        // for TakeAnswer, and StartPool's wait for the first starts
    std::deque<QueuedJob> queue;
    std::deque<EngineAnswer> answers;        // answered and not yet taken
    int nSearching;                          // jobs taken by workers and not yet answered or queued again
    int nRestarted;                          // processes started again after a death
    int nStarting;                           // workers not through their first start yet
    int nWorking;                            // workers that have not given up
    std::string szStartError;                // why the first start that failed did
    std::string szNoEngine;                  // why every job is answered failed once no worker is left
    std::atomic<int> bStopping;              // StopPool is ending the workers
    std::vector<std::unique_ptr<Worker>> workers;
};

// How SearchJob ended.
enum { SEARCH_ANSWERED, SEARCH_DIED, SEARCH_DIED_IDLE, SEARCH_STOPPED };

// How a wait for a word from the engine ended.
enum { WAIT_FOUND, WAIT_TIMEOUT, WAIT_ENDED, WAIT_STOPPING };

static int ElapsedMs(Clock::time_point since) {
    return (int)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

static std::vector<std::string> WordsOf(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    for (;;) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos) return words;
        const size_t end = line.find_first_of(" \t", at);
        words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) return words;
        at = end;
    }
}

static std::string CommandText(const std::vector<std::string>& command) {
    std::string text;
    for (const std::string& word : command) {
        if (!text.empty()) text += ' ';
        text += word;
    }
    return text;
}

static std::string DurationText(int ms) {
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

static int StartTimeoutMs(const PoolSettings& settings) {
    return settings.nStartTimeoutMs > 0 ? settings.nStartTimeoutMs : START_TIMEOUT_MS;
}

// reading the engine's lines

// The next line without its line end (a Windows engine's CR included): 1;
// 0 when none came within timeoutMs; -1 at the end of output.
static int ReadEngineLine(Worker& worker, std::string& line, int timeoutMs) {
    const Clock::time_point start = Clock::now();
    for (;;) {
        const size_t end = worker.output.find('\n');
        if (worker.bCutting) {
            if (end == std::string::npos) {
                worker.output.clear();
            } else {
                worker.output.erase(0, end + 1);
                worker.bCutting = 0;
                continue;
            }
        } else if (end != std::string::npos || worker.output.size() >= MAX_LINE) {
            line = worker.output.substr(0, end < MAX_LINE ? end : MAX_LINE);
            if (end == std::string::npos) {
                worker.output.clear();
                worker.bCutting = 1;
            } else {
                worker.output.erase(0, end + 1);
            }
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return 1;
        }
        const int leftMs = timeoutMs - ElapsedMs(start);
        char buffer[READ_CHUNK];
        const int n = ReadOutput(worker.process, buffer, READ_CHUNK, leftMs > 0 ? leftMs : 0);
        if (n < 0) return -1;
        if (n == 0 && leftMs <= 0) return 0;
        worker.output.append(buffer, (size_t)n);
    }
}

// Reads lines until one begins with the word, looking between lines and
// every LOOK_MS whether the pool is ending.
static int WaitForWord(Worker& worker, const char* szWord, int timeoutMs) {
    const Clock::time_point start = Clock::now();
    std::string line;
    for (;;) {
        if (worker.pool->bStopping) return WAIT_STOPPING;
        const int leftMs = timeoutMs - ElapsedMs(start);
        if (leftMs <= 0) return WAIT_TIMEOUT;
        const int got = ReadEngineLine(worker, line, leftMs < LOOK_MS ? leftMs : LOOK_MS);
        if (got < 0) return WAIT_ENDED;
        if (got == 0) continue;
        const std::vector<std::string> words = WordsOf(line);
        if (!words.empty() && words[0] == szWord) return WAIT_FOUND;
    }
}

// Ends a process that failed us: how it ended, in words, or szIfAlive when
// it was still running and had to be killed.
static std::string EndFailedEngine(Worker& worker, int graceMs, const char* szIfAlive) {
    int bKilled;
    const std::string szEnd = EndProcess(worker.process, graceMs, bKilled);
    worker.bSearching = 0;
    return bKilled ? szIfAlive : "the engine ended (" + szEnd + ")";
}

// starting and ending a process

// A new process through uci and isready, with the setup lines between; 0,
// or -1 and the message.
static int StartEngine(Worker& worker, std::string& szError) {
    const PoolSettings& settings = worker.pool->settings;
    worker.output.clear();
    worker.bCutting = 0;
    worker.bChess960 = -1;
    worker.bSearching = 0;
    if (StartProcess(worker.process, settings.command, settings.szWorkDir, szError) != 0) return -1;
    const int timeoutMs = StartTimeoutMs(settings);
    const char* szStep = "uci";
    int wait = WriteLine(worker.process, "uci") == 0 ? WaitForWord(worker, "uciok", timeoutMs) : WAIT_ENDED;
    if (wait == WAIT_FOUND) {
        szStep = "isready";
        int bSent = 1;
        for (const std::string& line : settings.setup) bSent = bSent && WriteLine(worker.process, line) == 0;
        bSent = bSent && WriteLine(worker.process, "isready") == 0;
        wait = bSent ? WaitForWord(worker, "readyok", timeoutMs) : WAIT_ENDED;
    }
    if (wait == WAIT_FOUND) return 0;
    int bKilled;
    const std::string szEnd = EndProcess(worker.process, wait == WAIT_ENDED ? END_GRACE_MS : 0, bKilled);
    const std::string szProgram = CommandText(settings.command);
    if (wait == WAIT_STOPPING)
        szError = "the analysis ended while " + szProgram + " was starting";
    else if (wait == WAIT_TIMEOUT)
        szError = szProgram + " did not answer " + szStep + " within " + DurationText(timeoutMs);
    else if (bKilled)
        szError = szProgram + " stopped reading its input before it answered " + szStep;
    else
        szError = szProgram + " ended (" + szEnd + ") before it answered " + szStep;
    return -1;
}

// Asks the process to end, reads what it still says so that it is not held
// up writing it, and kills it when it lingers.
static void QuitEngine(Worker& worker) {
    if (worker.process.nProcess == -1) return;
    if (worker.bSearching) WriteLine(worker.process, "stop");
    WriteLine(worker.process, "quit");
    const Clock::time_point start = Clock::now();
    std::string line;
    int got = 0;
    while (got >= 0 && ElapsedMs(start) < QUIT_GRACE_MS)
        got = ReadEngineLine(worker, line, QUIT_GRACE_MS - ElapsedMs(start));
    int bKilled;
    EndProcess(worker.process, got < 0 ? END_GRACE_MS : 0, bKilled);
    worker.bSearching = 0;
}

// the search of one position

struct InfoLine {
    int bScore;              // it carries a score: the others are worth keeping only then
    int bMate, nScore, nBound;
    int bWdl, nWin, nDraw, nLoss;
    int nDepth, nSelDepth;
    uint64_t nNodes;
    int nMultiPv;            // 1 when not given
    std::vector<std::string> pv;
};

// The words that begin the parts of an info line: a pv ends at the next one.
static int IsInfoWord(const std::string& word) {
    static const char* const infoWords[] = {"depth", "seldepth", "time", "nodes", "pv", "multipv", "score",
                                            "currmove", "currmovenumber", "hashfull", "nps", "tbhits", "sbhits",
                                            "cpuload", "string", "refutation", "currline", "wdl"};
    for (const char* szWord : infoWords)
        if (word == szWord) return 1;
    return 0;
}

static InfoLine ReadInfoLine(const std::vector<std::string>& words) {
    InfoLine info{};
    info.nMultiPv = 1;
    const size_t count = words.size();
    // the number after the word at i, which it passes over; 0 when none follows
    auto number = [&](size_t& i) { return i + 1 < count ? std::strtoll(words[++i].c_str(), nullptr, 10) : 0; };
    for (size_t i = 1; i < count; i++) {
        const std::string& word = words[i];
        if (word == "depth") {
            info.nDepth = (int)number(i);
        } else if (word == "seldepth") {
            info.nSelDepth = (int)number(i);
        } else if (word == "multipv") {
            info.nMultiPv = (int)number(i);
        } else if (word == "nodes") {
            info.nNodes = (uint64_t)number(i);
        } else if (word == "score") {
            // its kind and number, with a bound before or after them
            while (i + 1 < count) {
                const std::string& part = words[i + 1];
                if (part == "lowerbound" || part == "upperbound") {
                    i++;
                    info.nBound = part == "lowerbound" ? 1 : -1;
                } else if (part == "cp" || part == "mate") {
                    i++;
                    info.bScore = 1;
                    info.bMate = part == "mate";
                    info.nScore = (int)number(i);
                } else {
                    break;
                }
            }
        } else if (word == "wdl") {
            info.bWdl = 1;
            info.nWin = (int)number(i);
            info.nDraw = (int)number(i);
            info.nLoss = (int)number(i);
        } else if (word == "pv") {
            while (i + 1 < count && !IsInfoWord(words[i + 1])) info.pv.push_back(words[++i]);
        } else if (word == "string") {
            break;
        }
        // the other parts' words are passed over one by one
    }
    return info;
}

static EngineAnswer AnswerOf(uint64_t nId, const InfoLine& last, const std::vector<std::string>& bestmove) {
    EngineAnswer answer{};
    answer.nId = nId;
    answer.nStatus = ANSWER_OK;
    const std::string move = bestmove.size() > 1 ? bestmove[1] : "";
    const int bNoMove = move.empty() || move == "0000" || move == "(none)";
    answer.szBestMove = bNoMove ? "0000" : move;
    answer.bMate = last.bMate;
    answer.nScore = last.nScore;
    answer.nBound = last.nBound;
    answer.bWdl = last.bWdl;
    answer.nWin = last.nWin;
    answer.nDraw = last.nDraw;
    answer.nLoss = last.nLoss;
    answer.nDepth = last.nDepth;
    answer.nSelDepth = last.nSelDepth;
    answer.nNodes = last.nNodes;
    // a line that led elsewhere than the move played is not the move's line
    if (!bNoMove) answer.pv = !last.pv.empty() && last.pv[0] == move ? last.pv : std::vector<std::string>{move};
    return answer;
}

// Sends the job and reads its search. With SEARCH_DIED or SEARCH_DIED_IDLE
// the process has been ended and szDeath says how.
static int SearchJob(Worker& worker, const EngineJob& job, EngineAnswer& answer, std::string& szDeath) {
    EnginePool* pool = worker.pool;
    const PoolSettings& settings = pool->settings;
    ChildProcess& process = worker.process;

    // Lines left over are dropped; a process that ended since its last job
    // did not end on this one.
    std::string line;
    int got;
    while ((got = ReadEngineLine(worker, line, 0)) > 0) {
    }
    if (got < 0) {
        szDeath = EndFailedEngine(worker, END_GRACE_MS, "the engine closed its output");
        return SEARCH_DIED_IDLE;
    }

    // the position, from a new game whoever searched what before
    const int bChess960 = job.bChess960 ? 1 : 0;
    int bSent = 1;
    if (bChess960 != worker.bChess960)
        bSent = WriteLine(process, bChess960 ? "setoption name UCI_Chess960 value true"
                                             : "setoption name UCI_Chess960 value false") == 0;
    worker.bChess960 = bChess960;
    bSent = bSent && WriteLine(process, "ucinewgame") == 0 && WriteLine(process, job.szPosition) == 0 &&
            WriteLine(process, "isready") == 0;
    const int wait = bSent ? WaitForWord(worker, "readyok", StartTimeoutMs(settings)) : WAIT_ENDED;
    if (wait == WAIT_STOPPING) return SEARCH_STOPPED;
    if (wait == WAIT_TIMEOUT) {
        szDeath = EndFailedEngine(worker, 0, "the engine did not answer isready");
        return SEARCH_DIED;
    }
    if (wait == WAIT_FOUND) bSent = WriteLine(process, settings.szGo) == 0;
    if (wait == WAIT_ENDED || !bSent) {
        szDeath = EndFailedEngine(worker, END_GRACE_MS, bSent ? "the engine closed its output"
                                                              : "the engine stopped reading its input");
        return SEARCH_DIED;
    }
    worker.bSearching = 1;

    // the search, up to its bestmove; a movetime search past its time is
    // stopped, and killed when even that brings no move
    InfoLine last{};
    const Clock::time_point start = Clock::now();
    Clock::time_point stopped;
    int bStopSent = 0;
    for (;;) {
        got = ReadEngineLine(worker, line, LOOK_MS);
        if (got < 0) {
            szDeath = EndFailedEngine(worker, END_GRACE_MS, "the engine closed its output");
            return SEARCH_DIED;
        }
        if (got > 0) {
            const std::vector<std::string> words = WordsOf(line);
            if (!words.empty() && words[0] == "info") {
                InfoLine info = ReadInfoLine(words);
                if (info.bScore && info.nMultiPv <= 1) last = std::move(info);
            } else if (!words.empty() && words[0] == "bestmove") {
                worker.bSearching = 0;
                answer = AnswerOf(job.nId, last, words);
                return SEARCH_ANSWERED;
            }
        }
        if (pool->bStopping) return SEARCH_STOPPED;
        if (settings.nMoveTimeMs <= 0) continue;
        if (!bStopSent && ElapsedMs(start) >= settings.nMoveTimeMs + STOP_AFTER_MS) {
            bStopSent = 1;
            stopped = Clock::now();
            if (WriteLine(process, "stop") != 0) {
                szDeath = EndFailedEngine(worker, END_GRACE_MS, "the engine stopped reading its input");
                return SEARCH_DIED;
            }
        } else if (bStopSent && ElapsedMs(stopped) >= KILL_AFTER_STOP_MS) {
            szDeath = EndFailedEngine(worker, 0, "the engine did not answer stop");
            return SEARCH_DIED;
        }
    }
}

// the queue

static EngineAnswer FailedAnswer(uint64_t nId, const std::string& szError) {
    EngineAnswer answer{};
    answer.nId = nId;
    answer.nStatus = ANSWER_FAILED;
    answer.szError = szError;
    return answer;
}

static std::string TimesText(int n) { return n == 1 ? "once" : std::to_string(n) + " times"; }

// The next job, counted as being searched; 0 when the pool is ending.
static int TakeJob(EnginePool* pool, QueuedJob& queued) {
    std::unique_lock<std::mutex> hold(pool->lock);
    pool->jobsQueued.wait(hold, [pool] { return pool->bStopping || !pool->queue.empty(); });
    if (pool->bStopping) return 0;
    queued = std::move(pool->queue.front());
    pool->queue.pop_front();
    pool->nSearching++;
    return 1;
}

// A job whose process ended goes to the front of the queue again, or is
// answered failed once it has ended as many as it may.
static void GiveBackJob(EnginePool* pool, QueuedJob& queued, int bCharged, const std::string& szDeath) {
    std::lock_guard<std::mutex> hold(pool->lock);
    pool->nSearching--;
    if (bCharged) queued.nDeaths++;
    const int nAttempts = pool->settings.nAttempts > 1 ? pool->settings.nAttempts : 1;
    if (queued.nDeaths >= nAttempts) {
        pool->answers.push_back(FailedAnswer(queued.job.nId, szDeath + " on it " + TimesText(queued.nDeaths)));
        pool->answered.notify_all();
    } else {
        pool->queue.push_front(std::move(queued));
        pool->jobsQueued.notify_one();
    }
}

// The last worker to give up answers every job still queued, and those
// submitted later, as failed: nothing waits for a worker that will not come.
static void GiveUpWorker(EnginePool* pool, const std::string& szError) {
    std::lock_guard<std::mutex> hold(pool->lock);
    pool->nWorking--;
    if (pool->nWorking > 0 || pool->bStopping) return;
    pool->szNoEngine = "no engine process is left: " + szError;
    for (const QueuedJob& queued : pool->queue) pool->answers.push_back(FailedAnswer(queued.job.nId, pool->szNoEngine));
    pool->queue.clear();
    pool->answered.notify_all();
}

// the worker's thread

static void RunWorker(Worker* worker) {
    EnginePool* pool = worker->pool;
    std::string szError;
    const int started = StartEngine(*worker, szError);
    {
        std::lock_guard<std::mutex> hold(pool->lock);
        if (started != 0) {
            pool->nWorking--;
            if (pool->szStartError.empty()) pool->szStartError = szError;
        }
        pool->nStarting--;
        pool->answered.notify_all();
    }
    if (started != 0) return;

    QueuedJob queued;
    while (TakeJob(pool, queued)) {
        EngineAnswer answer;
        std::string szDeath;
        const int result = SearchJob(*worker, queued.job, answer, szDeath);
        if (result == SEARCH_ANSWERED) {
            std::lock_guard<std::mutex> hold(pool->lock);
            pool->nSearching--;
            pool->answers.push_back(std::move(answer));
            pool->answered.notify_all();
            continue;
        }
        if (result == SEARCH_STOPPED) {
            std::lock_guard<std::mutex> hold(pool->lock);
            pool->nSearching--;
            break;
        }
        GiveBackJob(pool, queued, result == SEARCH_DIED, szDeath);
        int tries = 0;
        while (!pool->bStopping && tries < START_TRIES && StartEngine(*worker, szError) != 0) tries++;
        if (pool->bStopping) break;
        if (tries == START_TRIES) {
            GiveUpWorker(pool, szError);
            return;
        }
        std::lock_guard<std::mutex> hold(pool->lock);
        pool->nRestarted++;
    }
    QuitEngine(*worker);
}

// the pool

EnginePool* StartPool(const PoolSettings& settings, std::string& szError) {
    EnginePool* pool = new EnginePool();
    pool->settings = settings;
    pool->nSearching = 0;
    pool->nRestarted = 0;
    pool->bStopping = 0;
    const int nWorkers = settings.nWorkers > 1 ? settings.nWorkers : 1;
    pool->nStarting = nWorkers;
    pool->nWorking = nWorkers;
    for (int i = 0; i < nWorkers; i++) {
        pool->workers.push_back(std::make_unique<Worker>());
        Worker* worker = pool->workers.back().get();
        worker->pool = pool;
        worker->process = {-1, -1, -1};
        worker->bCutting = 0;
        worker->bChess960 = -1;
        worker->bSearching = 0;
    }
    // the processes start side by side, each on its worker's thread
    for (std::unique_ptr<Worker>& worker : pool->workers) worker->thread = std::thread(RunWorker, worker.get());
    std::string szStartError;
    {
        std::unique_lock<std::mutex> hold(pool->lock);
        pool->answered.wait(hold, [pool] { return pool->nStarting == 0; });
        szStartError = pool->szStartError;
    }
    if (szStartError.empty()) return pool;
    szError = szStartError;
    StopPool(pool);
    return nullptr;
}

void SubmitJob(EnginePool* pool, const EngineJob& job) {
    std::lock_guard<std::mutex> hold(pool->lock);
    if (pool->nWorking == 0) {
        pool->answers.push_back(FailedAnswer(job.nId, pool->szNoEngine));
        pool->answered.notify_all();
        return;
    }
    pool->queue.push_back(QueuedJob{job, 0});
    pool->jobsQueued.notify_one();
}

int TakeAnswer(EnginePool* pool, EngineAnswer& answer, int timeoutMs) {
    std::unique_lock<std::mutex> hold(pool->lock);
    if (!pool->answered.wait_for(hold, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0),
                                 [pool] { return !pool->answers.empty(); }))
        return 0;
    answer = std::move(pool->answers.front());
    pool->answers.pop_front();
    return 1;
}

int PendingJobs(const EnginePool* pool) {
    std::lock_guard<std::mutex> hold(pool->lock);
    return (int)pool->queue.size() + pool->nSearching;
}

int RestartedWorkers(const EnginePool* pool) {
    std::lock_guard<std::mutex> hold(pool->lock);
    return pool->nRestarted;
}

void StopPool(EnginePool* pool) {
    if (!pool) return;
    {
        std::lock_guard<std::mutex> hold(pool->lock);
        pool->bStopping = 1;
        pool->jobsQueued.notify_all();
    }
    for (std::unique_ptr<Worker>& worker : pool->workers)
        if (worker->thread.joinable()) worker->thread.join();
    delete pool;
}
