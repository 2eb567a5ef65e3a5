// The analyser's pool of engine processes: our own engine searching many
// positions on several workers, and small fake engines that answer from a
// script or misbehave on purpose, dying on a position, never answering uci,
// ignoring stop and quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "analyse/workers.h"
#include "engine_process.h"
#include "test_positions.h"

namespace {

using namespace front_end;

const int ANSWER_WAIT_MS = 60000;  // only a hung pool gets near this

// The answer in one line: what a row of a table expects.
std::string AnswerText(const EngineAnswer& answer) {
    if (answer.nStatus != ANSWER_OK) return "failed: " + answer.szError;
    std::string text = answer.szBestMove + (answer.bMate ? " mate " : " cp ") + std::to_string(answer.nScore);
    if (answer.nBound) text += answer.nBound > 0 ? " lowerbound" : " upperbound";
    if (answer.bWdl)
        text += " wdl " + std::to_string(answer.nWin) + " " + std::to_string(answer.nDraw) + " " +
                std::to_string(answer.nLoss);
    text += " depth " + std::to_string(answer.nDepth) + "/" + std::to_string(answer.nSelDepth) + " nodes " +
            std::to_string(answer.nNodes) + " pv";
    for (const std::string& move : answer.pv) text += " " + move;
    return text;
}

// Submits the jobs in the order given and collects one answer for each id;
// a second answer for an id, or one for an id never submitted, fails.
std::map<uint64_t, EngineAnswer> AnswerAll(EnginePool* pool, const std::vector<EngineJob>& jobs) {
    std::map<uint64_t, EngineAnswer> answers;
    for (const EngineJob& job : jobs) SubmitJob(pool, job);
    while (answers.size() < jobs.size()) {
        EngineAnswer answer;
        if (!TakeAnswer(pool, answer, ANSWER_WAIT_MS)) {
            ADD_FAILURE() << "no answer after " << answers.size() << " of " << jobs.size();
            break;
        }
        const bool bSubmitted = std::any_of(jobs.begin(), jobs.end(), [&](const EngineJob& job) {
            return job.nId == answer.nId;
        });
        EXPECT_TRUE(bSubmitted) << "an answer for id " << answer.nId;
        EXPECT_TRUE(answers.emplace(answer.nId, answer).second) << "a second answer for id " << answer.nId;
    }
    EXPECT_EQ(PendingJobs(pool), 0);
    EngineAnswer extra;
    EXPECT_EQ(TakeAnswer(pool, extra, 0), 0);
    return answers;
}

// our own engine

PoolSettings EngineSettings(const fs::path& folder, int nWorkers) {
    PoolSettings settings{};
    settings.command = Launcher();
    settings.command.push_back(EngineProgram());
    settings.szWorkDir = folder.string();
    settings.nWorkers = nWorkers;
    settings.setup = {"setoption name Hash value 16", "setoption name OwnBook value false",
                      "setoption name UCI_ShowWDL value true"};
    settings.szGo = "go nodes 20000";
    settings.nAttempts = 3;
    return settings;
}

struct SearchRow {
    const char* szFen;
    const char* szMoves;     // played after it in the position line
    int bChess960;
    const char* szBestMove;  // the one move that mates at once; null when any legal move will do
};

const SearchRow searchRows[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", 0, nullptr},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4 c7c5 g1f3 d7d6", 0, nullptr},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "", 0, nullptr},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", "", 0, nullptr},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", "", 0, nullptr},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "", 0, nullptr},
    {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", "", 0, nullptr},
    {"4k3/1P6/8/8/8/8/K7/8 w - - 0 1", "", 0, nullptr},
    {"7k/8/6K1/8/8/8/8/R7 w - - 0 1", "", 0, "a1a8"},
    // Chess960: castling as the king taking its rook mates, which only a
    // process told UCI_Chess960 finds
    {"8/8/8/4Q3/2p5/3k4/8/RK6 w A - 0 1", "", 1, "b1a1"},
    {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", "", 1, nullptr},
};

EngineJob JobOf(uint64_t nId, const SearchRow& row) {
    std::string position = std::string("position fen ") + row.szFen;
    if (row.szMoves[0]) position += std::string(" moves ") + row.szMoves;
    return {nId, row.bChess960, position};
}

// Every row twice, under ids 0 to 2n-1: job i and job i + n search the same
// position.
std::vector<EngineJob> RowJobs() {
    std::vector<EngineJob> jobs;
    const size_t count = std::size(searchRows);
    for (uint64_t id = 0; id < 2 * count; id++) jobs.push_back(JobOf(id, searchRows[id % count]));
    return jobs;
}

// Many positions on three workers, standard and Chess960 ones mixed so that
// each process is told UCI_Chess960 both ways: every answer complete, its
// line legal and beginning with the move, the chances given.
TEST(AnalyseWorkers, AnswersEveryPositionWithItsFields) {
    WorkDir folder(nullptr);
    std::string szError;
    EnginePool* pool = StartPool(EngineSettings(folder.path, 3), szError);
    ASSERT_NE(pool, nullptr) << szError;
    const std::vector<EngineJob> jobs = RowJobs();
    const std::map<uint64_t, EngineAnswer> answers = AnswerAll(pool, jobs);
    StopPool(pool);
    ASSERT_EQ(answers.size(), jobs.size());
    for (const auto& [id, answer] : answers) {
        const SearchRow& row = searchRows[id % std::size(searchRows)];
        SCOPED_TRACE(jobs[id].szPosition);
        ASSERT_EQ(answer.nStatus, ANSWER_OK) << answer.szError;
        EXPECT_GT(answer.nDepth, 0);
        EXPECT_GT(answer.nSelDepth, 0);
        EXPECT_GT(answer.nNodes, 0u);
        ASSERT_FALSE(answer.pv.empty());
        EXPECT_EQ(answer.pv[0], answer.szBestMove);
        EXPECT_TRUE(answer.bWdl);
        EXPECT_EQ(answer.nWin + answer.nDraw + answer.nLoss, 1000);
        if (row.szBestMove) {
            EXPECT_EQ(answer.szBestMove, row.szBestMove);
            EXPECT_TRUE(answer.bMate);
            EXPECT_EQ(answer.nScore, 1);
            EXPECT_EQ(answer.nWin, 1000);
        }
        if (!row.bChess960) {
            EXPECT_EQ(IllegalMoveIn(PositionOf(row.szFen, row.szMoves), answer.pv), "");
        }
    }
}

// With a node budget the answer is the position's alone: the same from one
// worker as from four, whatever the order the jobs come in and whichever
// worker got which, and the same for the two jobs of each position.
TEST(AnalyseWorkers, SameAnswerFromAnyWorkerInAnyOrder) {
    WorkDir folder(nullptr);
    const std::vector<EngineJob> byId = RowJobs();
    std::vector<EngineJob> jobs = byId;
    std::map<uint64_t, std::string> first;
    for (int nWorkers : {1, 4}) {
        SCOPED_TRACE(testing::Message() << nWorkers << " workers");
        std::string szError;
        EnginePool* pool = StartPool(EngineSettings(folder.path, nWorkers), szError);
        ASSERT_NE(pool, nullptr) << szError;
        const std::map<uint64_t, EngineAnswer> answers = AnswerAll(pool, jobs);
        StopPool(pool);
        ASSERT_EQ(answers.size(), jobs.size());
        const size_t count = std::size(searchRows);
        for (const auto& [id, answer] : answers) {
            EXPECT_EQ(answer.nStatus, ANSWER_OK) << answer.szError;
            if (id >= count) {
                EXPECT_EQ(AnswerText(answer), AnswerText(answers.at(id - count))) << byId[id].szPosition;
            }
            if (first.count(id))
                EXPECT_EQ(AnswerText(answer), first[id]) << byId[id].szPosition;
            else
                first[id] = AnswerText(answer);
        }
        // the other pool gets them the other way round
        std::reverse(jobs.begin(), jobs.end());
    }
}

// A root without moves: no move, no line, and the engine's score kept.
TEST(AnalyseWorkers, MatedAndStalematedRoots) {
    struct RootRow {
        const char* szFen;
        const char* szAnswer;
    };
    const RootRow rows[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "0000 mate 0 wdl 0 0 1000 depth 0/0 nodes 0 pv"},  // mated
        {"7k/8/8/8/8/8/5q2/7K w - - 0 1", "0000 cp 0 wdl 0 1000 0 depth 0/0 nodes 0 pv"},     // stalemated
    };
    WorkDir folder(nullptr);
    std::string szError;
    EnginePool* pool = StartPool(EngineSettings(folder.path, 2), szError);
    ASSERT_NE(pool, nullptr) << szError;
    std::vector<EngineJob> jobs;
    for (const RootRow& row : rows) jobs.push_back({jobs.size(), 0, std::string("position fen ") + row.szFen});
    const std::map<uint64_t, EngineAnswer> answers = AnswerAll(pool, jobs);
    StopPool(pool);
    for (size_t i = 0; i < std::size(rows); i++) {
        ASSERT_TRUE(answers.count(i));
        EXPECT_EQ(AnswerText(answers.at(i)), rows[i].szAnswer) << rows[i].szFen;
    }
}

// Ended while its queue still holds most of the jobs and every process
// searches deep: the pool stops them and returns.
TEST(AnalyseWorkers, StopsWithJobsStillQueued) {
    WorkDir folder(nullptr);
    PoolSettings settings = EngineSettings(folder.path, 2);
    settings.szGo = "go depth 60";
    std::string szError;
    EnginePool* pool = StartPool(settings, szError);
    ASSERT_NE(pool, nullptr) << szError;
    for (const EngineJob& job : RowJobs()) SubmitJob(pool, job);
    EXPECT_GT(PendingJobs(pool), 0);
    StopPool(pool);
}

// fake engines

// Speaks enough UCI to be started and given jobs. The last word of the
// position line picks what it does at go: dies by a kill (kill9), exits
// with status 1 (exit1), dies the first time only of all its processes
// (once), waits for stop (hang) or ignores even that (deaf); other words
// answer with the lines replies.json holds for them, or with one short line.
// At isready after a position ending in closein it closes its input and
// waits to be killed. Its first argument is its mode: normal; mute, never
// answering uci; startonce, started a second time it exits at once; deaf,
// it ignores stop, quit and the end of its input. Every process writes its
// id to the file pids and every line it reads to the file received.
const char* const FAKE_ENGINE = R"(
import json, os, signal, sys, time
mode, folder = sys.argv[1], sys.argv[2]
def path(name): return os.path.join(folder, name)
def send(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()
def die(): os.kill(os.getpid(), signal.SIGKILL)
if mode == "startonce":
    if os.path.exists(path("started")): sys.exit(3)
    open(path("started"), "w").close()
with open(path("pids"), "a") as pids: pids.write("%d\n" % os.getpid())
replies = json.load(open(path("replies.json"))) if os.path.exists(path("replies.json")) else {}
received = open(path("received"), "a")
key = ""
while True:
    line = sys.stdin.readline()
    if not line:
        if mode == "deaf": time.sleep(3600)
        break
    received.write(line)
    received.flush()
    words = line.split()
    if not words: continue
    if words[0] == "uci" and mode != "mute":
        send("id name Fake")
        send("uciok")
    elif words[0] == "isready":
        if key == "closein":
            os.close(0)
            send("readyok")
            time.sleep(3600)
        send("readyok")
    elif words[0] == "position":
        key = words[-1]
    elif words[0] == "go":
        if key == "kill9": die()
        if key == "exit1": sys.exit(1)
        if key == "once" and not os.path.exists(path("died")):
            open(path("died"), "w").close()
            die()
        if mode == "deaf" or key in ("hang", "deaf"): continue
        for reply in replies.get(key, ["info depth 1 score cp 0 nodes 1 pv e2e4", "bestmove e2e4"]): send(reply)
    elif words[0] == "stop" and key == "hang" and mode != "deaf":
        send("info depth 3 score cp 7 nodes 300 pv a2a3")
        send("bestmove a2a3")
    elif words[0] == "quit" and mode != "deaf":
        break
)";

const char* const SHORT_ANSWER = "e2e4 cp 0 depth 1/0 nodes 1 pv e2e4";

struct FakeEngine {
    WorkDir folder{nullptr};
    explicit FakeEngine(const std::string& replies = "") {
        std::ofstream(folder.path / "fake_engine.py") << FAKE_ENGINE;
        if (!replies.empty()) std::ofstream(folder.path / "replies.json") << replies;
    }
    PoolSettings Settings(const char* szMode, int nWorkers) const {
        PoolSettings settings{};
        settings.command = {"python3", (folder.path / "fake_engine.py").string(), szMode, folder.path.string()};
        settings.nWorkers = nWorkers;
        settings.szGo = "go nodes 7";
        settings.nAttempts = 3;
        return settings;
    }
    std::vector<pid_t> Pids() const {
        std::vector<pid_t> pids;
        std::ifstream file(folder.path / "pids");
        for (pid_t pid; file >> pid;) pids.push_back(pid);
        return pids;
    }
};

// Job n searches the position "position fen <key>": the key is all the fake reads.
EngineJob FakeJob(uint64_t nId, const std::string& key, int bChess960 = 0) {
    return {nId, bChess960, "position fen " + key};
}

// A JSON text of one string.
std::string JsonText(const std::string& text) {
    std::string json = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') json += '\\';
        if (c == '\r') {
            json += "\\r";
            continue;
        }
        json += c;
    }
    return json + "\"";
}

// What the engine says between go and its bestmove, and the answer made of it.
struct ReplyRow {
    std::vector<std::string> lines;
    const char* szAnswer;
};

const ReplyRow replyRows[] = {
    // the last line with a score counts
    {{"info depth 1 seldepth 2 score cp 15 nodes 20 pv e2e4", "info depth 2 seldepth 3 score cp 20 nodes 80 time 3 pv e2e4 e7e5",
      "bestmove e2e4 ponder e7e5"},
     "e2e4 cp 20 depth 2/3 nodes 80 pv e2e4 e7e5"},
    // lines without a score, strings and other lines than the first are passed over
    {{"info depth 4 seldepth 6 multipv 1 score cp -35 nodes 900 pv d2d4 d7d5", "info depth 5 currmove g1f3 currmovenumber 2",
      "info nodes 5000 nps 100000 hashfull 3", "info string score cp 999 pv a2a3",
      "info depth 4 seldepth 7 multipv 2 score cp -60 nodes 1000 pv g1f3", "bestmove d2d4"},
     "d2d4 cp -35 depth 4/6 nodes 900 pv d2d4 d7d5"},
    // bounds, mates, the chances, the parts in another order
    {{"info depth 7 score cp 30 lowerbound nodes 10 pv g1f3", "bestmove g1f3"}, "g1f3 cp 30 lowerbound depth 7/0 nodes 10 pv g1f3"},
    {{"info depth 7 score upperbound cp -30 nodes 10 pv g1f3", "bestmove g1f3"}, "g1f3 cp -30 upperbound depth 7/0 nodes 10 pv g1f3"},
    {{"info depth 9 seldepth 12 score mate -3 wdl 0 0 1000 nodes 77 pv h2h3 a1h1", "bestmove h2h3"},
     "h2h3 mate -3 wdl 0 0 1000 depth 9/12 nodes 77 pv h2h3 a1h1"},
    {{"info pv b1c3 g8f6 nodes 64 wdl 420 300 280 score cp 41 seldepth 8 depth 6", "bestmove b1c3"},
     "b1c3 cp 41 wdl 420 300 280 depth 6/8 nodes 64 pv b1c3 g8f6"},
    // a line that does not begin with the move, or none: the move alone
    {{"info depth 3 score cp 5 nodes 40 pv e2e4 e7e5", "bestmove d2d4"}, "d2d4 cp 5 depth 3/0 nodes 40 pv d2d4"},
    {{"info depth 3 score cp 5 nodes 40", "bestmove d2d4"}, "d2d4 cp 5 depth 3/0 nodes 40 pv d2d4"},
    {{"bestmove c2c4"}, "c2c4 cp 0 depth 0/0 nodes 0 pv c2c4"},
    // no move: mated, stalemated, as either word says it
    {{"info depth 0 score mate 0", "bestmove (none)"}, "0000 mate 0 depth 0/0 nodes 0 pv"},
    {{"info depth 0 score cp 0", "bestmove 0000"}, "0000 cp 0 depth 0/0 nodes 0 pv"},
    // a Windows engine's line ends
    {{"info depth 2 score cp 12 nodes 30 pv e2e4 e7e5\r", "bestmove e2e4 ponder e7e5\r"},
     "e2e4 cp 12 depth 2/0 nodes 30 pv e2e4 e7e5"},
};

// Every reply row through the fake engine, one job each, on two workers.
TEST(AnalyseWorkersFake, AnswersReadFromTheEngineLines) {
    std::string json = "{";
    for (size_t i = 0; i < std::size(replyRows); i++) {
        json += (i ? ", " : "") + JsonText("row" + std::to_string(i)) + ": [";
        for (size_t k = 0; k < replyRows[i].lines.size(); k++) json += (k ? ", " : "") + JsonText(replyRows[i].lines[k]);
        json += "]";
    }
    FakeEngine fake(json + "}");
    std::string szError;
    EnginePool* pool = StartPool(fake.Settings("normal", 2), szError);
    ASSERT_NE(pool, nullptr) << szError;
    std::vector<EngineJob> jobs;
    for (size_t i = 0; i < std::size(replyRows); i++) jobs.push_back(FakeJob(i, "row" + std::to_string(i)));
    const std::map<uint64_t, EngineAnswer> answers = AnswerAll(pool, jobs);
    StopPool(pool);
    for (size_t i = 0; i < std::size(replyRows); i++) {
        ASSERT_TRUE(answers.count(i));
        EXPECT_EQ(AnswerText(answers.at(i)), replyRows[i].szAnswer) << "row " << i;
    }
}

// A line longer than the longest kept (64 KB) is cut there, and its rest is
// no line of its own, even where it reads as one; a long line below that is
// kept whole.
TEST(AnalyseWorkersFake, LongLines) {
    std::string longPv, tooLongPv;
    for (int i = 0; i < 5000; i++) longPv += " a1a2";
    for (int i = 0; i < 40000; i++) tooLongPv += " a1a2";
    const std::string filler((1 << 16) - std::string("info string ").size(), 'x');
    const std::string json = "{\"long\": [\"info depth 3 score cp 1 nodes 9 pv" + longPv + "\", \"bestmove a1a2\"], " +
                             "\"cut\": [\"info string " + filler + "bestmove h2h4\", \"info depth 4 score cp 2 nodes 9 pv" +
                             tooLongPv + "\", \"bestmove a1a2\"]}";
    FakeEngine fake(json);
    std::string szError;
    EnginePool* pool = StartPool(fake.Settings("normal", 1), szError);
    ASSERT_NE(pool, nullptr) << szError;
    const std::map<uint64_t, EngineAnswer> answers = AnswerAll(pool, {FakeJob(1, "long"), FakeJob(2, "cut")});
    StopPool(pool);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers.at(1).pv.size(), 5000u);
    const EngineAnswer& cut = answers.at(2);
    EXPECT_EQ(cut.szBestMove, "a1a2");
    EXPECT_EQ(cut.nScore, 2);
    EXPECT_GT(cut.pv.size(), 10000u);
    EXPECT_LT(cut.pv.size(), 40000u);
}

// What the engine is told: the setup once, then for each job UCI_Chess960
// where it changes, a new game, the position, isready and go; quit at the end.
TEST(AnalyseWorkersFake, Conversation) {
    FakeEngine fake;
    PoolSettings settings = fake.Settings("normal", 1);
    settings.setup = {"setoption name Hash value 1", "setoption name UCI_ShowWDL value true"};
    std::string szError;
    EnginePool* pool = StartPool(settings, szError);
    ASSERT_NE(pool, nullptr) << szError;
    AnswerAll(pool, {FakeJob(1, "a", 1), FakeJob(2, "b", 1), FakeJob(3, "c", 0), FakeJob(4, "d", 0)});
    StopPool(pool);
    EXPECT_EQ(ReadFile(fake.folder.path / "received"),
              "uci\nsetoption name Hash value 1\nsetoption name UCI_ShowWDL value true\nisready\n"
              "setoption name UCI_Chess960 value true\nucinewgame\nposition fen a\nisready\ngo nodes 7\n"
              "ucinewgame\nposition fen b\nisready\ngo nodes 7\n"
              "setoption name UCI_Chess960 value false\nucinewgame\nposition fen c\nisready\ngo nodes 7\n"
              "ucinewgame\nposition fen d\nisready\ngo nodes 7\nquit\n");
}

// A position that ends the process searching it: given again, to a new
// process, until it has ended as many as it may, then answered failed with
// how they ended; the other jobs are answered as usual. The analyser itself
// takes no signal from a write to a process that has gone.
TEST(AnalyseWorkersFake, DeathsOnAPosition) {
    struct DeathRow {
        const char* szKey;
        int nWorkers, nAttempts;
        const char* szAnswer;  // the answer for the position
        int nRestarts;         // -1 where several workers leave the count open when the last job is answered
    };
    const DeathRow rows[] = {
        {"kill9", 1, 3, "failed: the engine ended (signal 9) on it 3 times", 3},
        {"kill9", 3, 3, "failed: the engine ended (signal 9) on it 3 times", -1},
        {"exit1", 1, 2, "failed: the engine ended (exit status 1) on it 2 times", 2},
        {"closein", 1, 1, "failed: the engine stopped reading its input on it once", 1},
        {"once", 1, 3, SHORT_ANSWER, 1},
        {"once", 3, 3, SHORT_ANSWER, -1},
    };
    signal(SIGPIPE, SIG_DFL);
    for (const DeathRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.szKey << " on " << row.nWorkers << " workers");
        FakeEngine fake;
        PoolSettings settings = fake.Settings("normal", row.nWorkers);
        settings.nAttempts = row.nAttempts;
        std::string szError;
        EnginePool* pool = StartPool(settings, szError);
        ASSERT_NE(pool, nullptr) << szError;
        // first in the queue: with one worker, the jobs after it wait for the new processes
        std::vector<EngineJob> jobs = {FakeJob(0, row.szKey)};
        for (uint64_t id = 1; id <= 6; id++) jobs.push_back(FakeJob(id, "plain"));
        const std::map<uint64_t, EngineAnswer> answers = AnswerAll(pool, jobs);
        if (row.nRestarts >= 0) {
            EXPECT_EQ(RestartedWorkers(pool), row.nRestarts);
        }
        StopPool(pool);
        ASSERT_EQ(answers.size(), jobs.size());
        EXPECT_EQ(AnswerText(answers.at(0)), row.szAnswer);
        for (uint64_t id = 1; id <= 6; id++) EXPECT_EQ(AnswerText(answers.at(id)), SHORT_ANSWER);
    }
    signal(SIGPIPE, SIG_IGN);
}

// A process that cannot be started again after a death: once its worker is
// the last to give up, every job queued and every job submitted later is
// answered failed at once.
TEST(AnalyseWorkersFake, NoProcessLeft) {
    FakeEngine fake;
    std::string szError;
    EnginePool* pool = StartPool(fake.Settings("startonce", 1), szError);
    ASSERT_NE(pool, nullptr) << szError;
    std::map<uint64_t, EngineAnswer> answers = AnswerAll(pool, {FakeJob(1, "kill9"), FakeJob(2, "plain"), FakeJob(3, "plain")});
    const std::map<uint64_t, EngineAnswer> later = AnswerAll(pool, {FakeJob(4, "plain")});
    EXPECT_EQ(RestartedWorkers(pool), 0);
    StopPool(pool);
    answers.insert(later.begin(), later.end());
    ASSERT_EQ(answers.size(), 4u);
    const std::string szNoProcess = "failed: no engine process is left: python3 " +
                                    (fake.folder.path / "fake_engine.py").string() + " startonce " +
                                    fake.folder.path.string() + " ended (exit status 3) before it answered uci";
    for (const auto& [id, answer] : answers) EXPECT_EQ(AnswerText(answer), szNoProcess) << id;
}

// Programs that cannot serve: no pool, and a message that names the program.
TEST(AnalyseWorkersFake, StartFailures) {
    FakeEngine fake;
    struct StartRow {
        std::vector<std::string> command;
        std::string szFolder;
        std::string szError;
    };
    const std::string szMute = "python3 " + (fake.folder.path / "fake_engine.py").string() + " mute " +
                               fake.folder.path.string();
    const StartRow rows[] = {
        {{"/nonexistent/vardeno-engine"}, "", "cannot start /nonexistent/vardeno-engine: No such file or directory"},
        {{EngineProgram()}, "/nonexistent", "cannot start " + EngineProgram() + " in /nonexistent: No such file or directory"},
        {{"false"}, "", "false ended (exit status 1) before it answered uci"},
        {fake.Settings("mute", 1).command, "", szMute + " did not answer uci within 300 ms"},
    };
    for (const StartRow& row : rows) {
        SCOPED_TRACE(row.szError);
        PoolSettings settings = fake.Settings("normal", 2);
        settings.command = row.command;
        settings.szWorkDir = row.szFolder;
        settings.nStartTimeoutMs = 300;
        std::string szError;
        EnginePool* pool = StartPool(settings, szError);
        EXPECT_EQ(pool, nullptr);
        StopPool(pool);
        EXPECT_EQ(szError, row.szError);
    }
}

// Processes that ignore stop, quit and the end of their input, each in a
// process group of its own so that Ctrl-C at a terminal does not reach
// them: StopPool ends them all, with jobs queued and searching.
TEST(AnalyseWorkersFake, StopEndsEveryProcess) {
    FakeEngine fake;
    std::string szError;
    EnginePool* pool = StartPool(fake.Settings("deaf", 2), szError);
    ASSERT_NE(pool, nullptr) << szError;
    for (uint64_t id = 0; id < 6; id++) SubmitJob(pool, FakeJob(id, "plain"));
    const std::vector<pid_t> pids = fake.Pids();
    ASSERT_EQ(pids.size(), 2u);
    for (pid_t pid : pids) {
        EXPECT_EQ(getpgid(pid), pid);
        EXPECT_NE(getpgid(pid), getpgrp());
    }
    StopPool(pool);
    for (pid_t pid : pids) {
        errno = 0;
        EXPECT_EQ(kill(pid, 0), -1) << pid;
        EXPECT_EQ(errno, ESRCH) << pid;
    }
}

// With movetime, a search that runs on past its time is stopped and its
// move taken; one that does not answer the stop either is killed, and its
// position counts that as an end of the process.
TEST(AnalyseWorkersFake, SlowMoveTimeSearchesStoppedThenKilled) {
    FakeEngine fake;
    PoolSettings settings = fake.Settings("normal", 2);
    settings.szGo = "go movetime 1";
    settings.nMoveTimeMs = 1;
    settings.nAttempts = 1;
    std::string szError;
    EnginePool* pool = StartPool(settings, szError);
    ASSERT_NE(pool, nullptr) << szError;
    const std::map<uint64_t, EngineAnswer> answers = AnswerAll(pool, {FakeJob(1, "hang"), FakeJob(2, "deaf")});
    StopPool(pool);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(AnswerText(answers.at(1)), "a2a3 cp 7 depth 3/0 nodes 300 pv a2a3");
    EXPECT_EQ(AnswerText(answers.at(2)), "failed: the engine did not answer stop on it once");
}

}  // namespace
