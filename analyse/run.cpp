/*
 * Takes PGN games or EPD records from the input files through the engines to the written outputs,
 * going on after an earlier run's output where there is one. RunAnalysis drives it in one loop:
 * each item read is either matched with the earlier output or split by Submit into engine jobs,
 * StoreAnswer files the answers as they come, and WriteInOrder writes finished items in input
 * order. All of them share one Run. StartResume must come first, and OpenOutputs must have cut or
 * created the files before the first Submit.
 */
#include "analyse/run.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "analyse/annotate.h"
#include "analyse/blocks.h"
#include "analyse/inputs.h"
#include "analyse/progress.h"
#include "analyse/report.h"
#include "analyse/self.h"
#include "analyse/workers.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/san.h"
#include "core/platform.h"

namespace fs = std::filesystem;

// A game or record read and not yet written: its positions' answers come
// in whatever order the workers finish.
struct Pending {
    // Tells which of game and record is filled; the other stays empty.
    int bEpd;
    PgnGame game;
    EpdRecord record;
    std::string szWhere;                // "games.pgn: game 7", for the messages
    std::vector<EngineAnswer> answers;  // by position
    // The item is ready to write when this reaches answers.size().
    size_t nAnswered;
};

// Must be value-initialised: null pool, out and json mean not started or not opened, and the
// counters begin at 0. The pool stays null until the first Submit.
struct Run {
    const AnalyseOptions* options;
    int bEpd;
    EnginePool* pool;
    PoolSettings poolSettings;
    Progress progress;
    AnnotateSettings annotate;
    std::string szFingerprint;
    FILE* out;
    FILE* json;
    std::vector<IndexRow> rows;
    // WriteInOrder needs the ordering: begin() is the lowest number not yet written.
    std::map<uint64_t, Pending> pending;                               // by number
    // An entry lives from Submit until its answer is stored, so an answer finds its place whatever
    // order the workers finish in.
    std::unordered_map<uint64_t, std::pair<uint64_t, size_t>> owners;  // job: number, position
    uint64_t nNextJob;
    uint64_t nLastWritten;
    SuiteTotal suite;                                                  // of the records written or found written
    // Something was left out or left without evaluation; the run still finishes, but with status 1
    // instead of 0.
    int bSkipped;
};

// Numbers and shards both count from 1. With 3 shards, game 7 gives (7 - 1) % 3 = 0 and belongs to
// shard 1, game 8 to shard 2.
static bool OwnShare(const AnalyseOptions& options, uint64_t nNumber) {
    return (int)((nNumber - 1) % (uint64_t)options.nShards) == options.nShard - 1;
}

// This text goes into the fingerprint as well as the annotations, so a change of wording makes the
// shard outputs already written count as another run's.
static std::string BudgetText(const AnalyseOptions& options) {
    const std::string value = std::to_string(options.nBudgetValue);
    if (options.nBudget == BUDGET_NODES) return value + " nodes a position";
    if (options.nBudget == BUDGET_DEPTH) return "depth " + value + " a position";
    return value + " ms a position";
}

static std::string GoCommand(const AnalyseOptions& options) {
    const std::string value = std::to_string(options.nBudgetValue);
    if (options.nBudget == BUDGET_NODES) return "go nodes " + value;
    if (options.nBudget == BUDGET_DEPTH) return "go depth " + value;
    return "go movetime " + value;
}

// What makes two runs' outputs belong together: the inputs, the budget, the
// judgement and the engine. Shards of one run carry the same.
static std::string Fingerprint(const AnalyseOptions& options, int bEpd) {
    // The number of shards goes in but not which shard this is, so the shards agree. Engine and
    // inputs count by file name without folder, so the same run may be started from different
    // places.
    std::string what = std::string(bEpd ? "epd" : "pgn") + "|" + BudgetText(options) + "|" +
                       std::to_string(options.dLineLoss) + "|" + std::to_string(options.nShards) + "|" +
                       fs::path(options.szEngine).filename().string();
    for (const std::string& option : options.engineOptions) what += "|" + option;
    for (const std::string& szFile : options.files) {
        std::error_code code;
        const uintmax_t size = fs::file_size(szFile, code);
        what += '|';
        what += fs::path(szFile).filename().string();
        what += ':';
        // A file whose size cannot be read counts as size 0 rather than stopping the run here.
        what += std::to_string(code ? 0 : size);
    }
    // 64-bit FNV-1a over the text: the result depends only on the bytes, so it is the same in
    // every process and on every machine, which std::hash does not promise.
    uint64_t hash = 14695981039346656037ULL;
    for (unsigned char c : what) hash = (hash ^ c) * 1099511628211ULL;
    char sz[20];
    std::snprintf(sz, sizeof sz, "%016llx", (unsigned long long)hash);
    return sz;
}

// The engine and the folder it runs in: ours beside the analyser, with its
// settings and books in the same folder (a build's run folder) or in the
// installed tree's share/vardeno.
static void FindEngine(const AnalyseOptions& options, std::string& szProgram, std::string& szFolder) {
    std::error_code code;
    // An engine named by the user runs in its own folder; a bare name has no folder, and both it
    // and the empty folder are passed on as they are.
    if (!options.szEngine.empty()) {
        szProgram = options.szEngine;
        const fs::path parent = fs::path(options.szEngine).parent_path();
        szFolder = parent.empty() ? "" : fs::absolute(parent, code).string();
        // Made absolute because the engine is started in szFolder, from where a relative path
        // would lead elsewhere.
        if (szProgram.find_first_of("/\\") != std::string::npos) szProgram = fs::absolute(szProgram, code).string();
        return;
    }
    const std::string here = ProgramFolder();
    szProgram = (fs::path(here) / EngineFileName()).string();
    szFolder = here;
    const fs::path installed = fs::path(here) / ".." / "share" / "vardeno";
    // The installed tree is taken only when the settings file is missing beside the program and
    // present there; otherwise the program's own folder stays.
    if (!fs::exists(fs::path(here) / "Vardeno.ini", code) && fs::exists(installed / "Vardeno.ini", code))
        szFolder = fs::weakly_canonical(installed, code).string();
}

// The positions of a game, each as the engine is told it: the position after
// the last capture or pawn move and the moves since, all a repetition can
// need, so that the lines stay short in the longest games.
static std::vector<EngineJob> GameJobs(const PgnGame& game) {
    // A game of n moves gives n + 1 jobs: job 0 is the start position and job i the position after
    // move i. WriteFinished counts on this numbering.
    std::vector<EngineJob> jobs;
    Position pos;
    SetupPgnStart(game, pos);
    std::string base;
    std::vector<std::string> since;
    char szFen[96];
    const size_t n = game.moves.moves.size();
    for (size_t i = 0; i <= n; i++) {
        // A new base starts after each capture or pawn move, and at the latest after 400 moves, so
        // a line carries 399 at most. For 1. e4 e5 2. Nf3 the first three positions are bare FENs
        // and the fourth is the FEN after e5 with "moves g1f3".
        if (i == 0 || pos.nFifty == 0 || since.size() >= 400) {
            base = std::string("position fen ") + WriteFen(pos, szFen);
            since.clear();
        }
        EngineJob job;
        job.nId = 0;
        job.bChess960 = game.bChess960;
        job.szPosition = base;
        if (!since.empty()) {
            job.szPosition += " moves";
            for (const std::string& move : since) job.szPosition += " " + move;
        }
        jobs.push_back(job);
        // The final position has a job but no move leading on from it.
        if (i == n) break;
        Move move = game.moves.moves[i].move;
        char szMove[8];
        // The move is written before it is made, since WriteUciMove takes the position it is
        // played in.
        since.push_back(WriteUciMove(pos, move, game.bChess960, szMove));
        MakeMove(move, pos);
    }
    return jobs;
}

// Called by each Submit but starts the pool only once. A run that finds everything already written
// therefore never starts an engine.
static int StartEngines(Run& run) {
    if (run.pool) return 0;
    std::string szError;
    run.pool = StartPool(run.poolSettings, szError);
    if (!run.pool) {
        Tell(run.progress, szError);
        return -1;
    }
    return 0;
}

// Takes the item over: it is moved into pending, so the jobs must be made from it before. Returns
// -1 only when the engines cannot be started, and then nothing has been queued.
static int Submit(Run& run, uint64_t nNumber, Pending&& item) {
    if (StartEngines(run) != 0) return -1;
    std::vector<EngineJob> jobs;
    if (item.bEpd) {
        Position pos;
        SetupEpdPosition(item.record, pos);
        char szFen[96];
        jobs.push_back(EngineJob{0, 0, std::string("position fen ") + WriteFen(pos, szFen)});
    } else {
        jobs = GameJobs(item.game);
    }
    // One slot for each job in the same order, because StoreAnswer writes by index and
    // WriteInOrder compares the count with this size.
    item.answers.resize(jobs.size());
    item.nAnswered = 0;
    run.pending.emplace(nNumber, std::move(item));
    for (size_t i = 0; i < jobs.size(); i++) {
        // Job numbers run through the whole run and are not used twice; the owner is entered
        // before the job is handed over, so no answer can come without one.
        jobs[i].nId = run.nNextJob++;
        run.owners[jobs[i].nId] = {nNumber, i};
        SubmitJob(run.pool, jobs[i]);
    }
    return 0;
}

// Flushes after each write, so that a full disk shows here, before the item is counted as written,
// and not at some later write. Empty text counts as written.
static int WriteOrFail(Run& run, FILE* file, const std::string& text, const std::string& szName) {
    if (text.empty()) return 0;
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0) {
        Tell(run.progress, szName + ": cannot be written (is the disk full?)");
        return -1;
    }
    return 0;
}

static std::string OutName(const Run& run) {
    return run.options->szOut.empty() ? "standard output" : run.options->szOut;
}

// The item is still written; only the message and the final status tell of the gap.
static void TellUnanalysed(Run& run, const Pending& item, const std::string& szPosition, const EngineAnswer& answer) {
    run.bSkipped = 1;
    Tell(run.progress, item.szWhere + ": " + szPosition + " could not be analysed: " + answer.szError +
                           "; left without evaluation");
}

// Writes a game or record whose positions are all answered: the report's
// page first, then the JSON lines, then the game itself, so that a game in
// the output has the rest written too.
static int WriteFinished(Run& run, uint64_t nNumber, Pending& item) {
    const AnalyseOptions& options = *run.options;
    std::string text, json;
    if (item.bEpd) {
        // A record has a single position, so its only answer is the first.
        if (item.answers[0].nStatus != ANSWER_OK) TellUnanalysed(run, item, "the position", item.answers[0]);
        CountRecord(run.suite, EpdResultLines(item.record, nNumber, item.answers[0], text, json));
    } else {
        PgnGame annotated;
        GameReport report;
        AnnotateGame(item.game, item.answers, nNumber, run.annotate, annotated, report, json);
        for (size_t i = 0; i < item.answers.size(); i++) {
            if (item.answers[i].nStatus == ANSWER_OK) continue;
            std::string szPosition = "the start position";
            // Answer i belongs to the position after ply i, which is plies[i - 1]. Answer 2 of a
            // game opening 1. e4 e5 is told as "the position after 1... e5".
            if (i > 0 && i <= report.plies.size()) {
                const PlyReport& ply = report.plies[i - 1];
                szPosition = "the position after " + std::to_string(ply.nMoveNumber) +
                             (ply.nSide == WHITE ? ". " : "... ") + ply.szSan;
            }
            TellUnanalysed(run, item, szPosition, item.answers[i]);
        }
        WritePgnGame(annotated, text);
        if (!options.szHtml.empty()) {
            if (WriteGamePage(report, options.szHtml) != 0) {
                Tell(run.progress, options.szHtml + ": the page of game " + std::to_string(nNumber) +
                                       " cannot be written");
                return -1;
            }
            run.rows.push_back(MakeIndexRow(report));
        }
    }
    // Before the game itself: a run stopped between the two leaves JSON lines too many, which
    // OpenOutputs can cut off, and not too few, which it refuses.
    if (run.json && WriteOrFail(run, run.json, json, options.szJson) != 0) return -1;
    // A shard's output numbers its games, since they are not consecutive; BlockIsItems compares
    // this number when the run is taken up again.
    if (options.nShards > 1) text = "% game " + std::to_string(nNumber) + "\n" + text;
    if (WriteOrFail(run, run.out, text, OutName(run)) != 0) return -1;
    run.nLastWritten = nNumber;
    run.progress.nDone++;
    return 0;
}

// The tag lines a game is written with, as the output holds them.
static std::vector<std::string> WrittenTags(const PgnGame& game, const AnnotateSettings& annotate) {
    // Writes a game that has tags only with the same writer as the output, so quoting and order
    // come out alike and the lines can be compared as text.
    PgnGame tagsOnly{};
    tagsOnly.tags = game.tags;
    bool bAnnotator = false;
    for (const PgnTag& tag : game.tags) bAnnotator = bAnnotator || tag.szName == "Annotator";
    // An Annotator tag the game brought along is kept; ours is expected only where there was none.
    if (!bAnnotator) tagsOnly.tags.push_back(PgnTag{"Annotator", annotate.szAnnotator});
    tagsOnly.szResult = "*";
    std::string text;
    WritePgnGame(tagsOnly, text);
    std::vector<std::string> tags;
    size_t i = 0;
    // The tag lines stand first; the first line not beginning with a bracket ends them.
    while (i < text.size() && text[i] == '[') {
        const size_t end = text.find('\n', i);
        tags.push_back(text.substr(i, end - i));
        i = end + 1;
    }
    return tags;
}

// Whether a block of an earlier run's output is this game's or record's.
static bool BlockIsItems(const Run& run, const OutputBlock& block, const InputItem& item) {
    if (run.options->nShards > 1 && block.nNumber != item.nNumber) return false;
    if (run.bEpd) {
        // A written record is its own text with the results after it. The character that follows
        // must be a space or line end, so a record ending in "bm Qg6" does not match a line with
        // "bm Qg6+".
        const std::string& own = item.record.szText;
        return block.szText.compare(0, own.size(), own) == 0 &&
               (block.szText.size() == own.size() || block.szText[own.size()] == ' ' ||
                block.szText[own.size()] == '\n');
    }
    std::vector<std::string> tags, moves;
    std::string szResult;
    MainLineTokens(block.szText, tags, moves, szResult);
    // Tags, result and length are compared first, so that most mismatches are found without
    // replaying the game.
    if (tags != WrittenTags(item.game, run.annotate) || szResult != item.game.szResult ||
        moves.size() != item.game.moves.moves.size())
        return false;
    Position pos;
    SetupPgnStart(item.game, pos);
    for (size_t i = 0; i < moves.size(); i++) {
        char szSan[SAN_SIZE];
        Move move = item.game.moves.moves[i].move;
        // SAN depends on the position, so the game is replayed in step and each move written anew
        // for the comparison.
        if (moves[i] != WriteSan(pos, move, szSan)) return false;
        MakeMove(move, pos);
    }
    return true;
}

// An earlier run's output, read as far as it matches the inputs.
struct Resume {
    // Set while inputs are still being matched with the earlier output; OpenOutputs clears it, and
    // from then on every item is analysed.
    int bActive;
    BlockReader reader;
    OutputBlock block;
    int bBlock;                // block holds the next unmatched block
    uint64_t nEnd;             // the output's bytes to keep
    uint64_t nLastNumber;      // the last game found written
};

// Opens the outputs: an earlier run's output of the same run is kept up to
// its last whole game and the run goes on after it.
static int OpenOutputs(Run& run, Resume& resume) {
    const AnalyseOptions& options = *run.options;
    std::error_code code;
    if (resume.bActive) {
        CloseBlocks(resume.reader);
        // Cuts off whatever follows the last matched item, such as a half-written game or the
        // closing line, which Finish writes again. The file is then opened for appending.
        fs::resize_file(options.szOut, resume.nEnd, code);
        if (code) {
            Tell(run.progress, options.szOut + ": cannot be cut back to its last whole game: " + code.message());
            return -1;
        }
        run.out = std::fopen(options.szOut.c_str(), "ab");
    } else if (!options.szOut.empty()) {
        run.out = std::fopen(options.szOut.c_str(), "wb");
    } else {
        run.out = stdout;
    }
    if (!run.out) {
        Tell(run.progress, options.szOut + ": cannot be written");
        return -1;
    }
    // Only a fresh shard file gets the header; one being resumed was accepted because it has it.
    if (!resume.bActive && options.nShards > 1) {
        const std::string header = std::string(SHARD_HEADER) + std::to_string(options.nShard) + "/" +
                                   std::to_string(options.nShards) + (run.bEpd ? " epd " : " pgn ") +
                                   run.szFingerprint + "\n";
        if (WriteOrFail(run, run.out, header, OutName(run)) != 0) return -1;
    }
    if (!options.szJson.empty()) {
        uint64_t keep = 0;
        // With no game found written there is nothing to keep, and the JSON file is begun anew
        // below.
        if (resume.bActive && resume.nLastNumber > 0) {
            // the JSON lines of the games found written, and no more
            FILE* file = OpenRegularFile(options.szJson.c_str(), "rb", nullptr);
            uint64_t last = 0, offset = 0;
            if (file) {
                std::string line;
                // Adds up the bytes of whole lines belonging to the games kept; a last line
                // without its newline does not count. If the output ends at game 5 and the JSON at
                // game 6, the lines of game 6 are cut off.
                while (ReadTextLine(file, line) && line.back() == '\n') {
                    const uint64_t number = JsonLineNumber(line);
                    if (number == 0 || number > resume.nLastNumber) break;
                    last = number;
                    offset += line.size();
                }
                std::fclose(file);
            }
            // The JSON must reach exactly the last game kept, otherwise the two outputs would have
            // a gap between them.
            if (last != resume.nLastNumber) {
                Tell(run.progress, options.szJson + " does not hold the games that " + options.szOut +
                                       " holds: give the first run's outputs, or remove " + options.szOut +
                                       " to begin again");
                return -1;
            }
            keep = offset;
            fs::resize_file(options.szJson, keep, code);
            run.json = code ? nullptr : std::fopen(options.szJson.c_str(), "ab");
        } else {
            run.json = std::fopen(options.szJson.c_str(), "wb");
        }
        if (!run.json) {
            Tell(run.progress, options.szJson + ": cannot be written");
            return -1;
        }
    }
    resume.bActive = 0;
    return 0;
}

// Reads an earlier run's output, if there is one, for going on after it.
static int StartResume(Run& run, Resume& resume) {
    const AnalyseOptions& options = *run.options;
    resume = Resume{};
    std::error_code code;
    if (options.szOut.empty() || !fs::exists(options.szOut, code)) return 0;
    // Checked before anything is opened for writing, which would destroy the input.
    for (const std::string& szFile : options.files)
        if (fs::equivalent(szFile, options.szOut, code)) {
            Tell(run.progress, options.szOut + " is one of the inputs: name another --out");
            return -1;
        }
    if (fs::is_directory(options.szOut, code)) {
        Tell(run.progress, options.szOut + " is a folder: --out names the file to write");
        return -1;
    }
    // a device or a pipe is written to, never read back
    if (!fs::is_regular_file(options.szOut, code) || fs::file_size(options.szOut, code) == 0) return 0;
    if (OpenBlocks(resume.reader, options.szOut, run.bEpd) != 0) {
        Tell(run.progress, options.szOut + ": cannot be read");
        return -1;
    }
    const BlockReader& reader = resume.reader;
    // A shard's header must agree in shard, count, kind and fingerprint. An output without shards
    // has no header to compare, so here it only must not be a shard's; its games are checked one
    // by one in MatchResumed.
    const bool bOurs = options.nShards > 1
                           ? reader.bShard && reader.nShard == options.nShard && reader.nShards == options.nShards &&
                                 reader.szKind == (run.bEpd ? "epd" : "pgn") &&
                                 reader.szFingerprint == run.szFingerprint
                           : !reader.bShard;
    resume.bActive = 1;
    // Until a block is matched, only what lies before the first one is kept.
    resume.nEnd = reader.nOffset;
    resume.bBlock = NextBlock(resume.reader, resume.block);
    // A shard file with nothing but its header is a run stopped early and can go on; without a
    // header, a file holding no block cannot be recognised as ours.
    if (!bOurs || (!resume.bBlock && !reader.bShard)) {
        CloseBlocks(resume.reader);
        Tell(run.progress, options.szOut + " exists and is not an output of this run (the same inputs, budget, "
                                           "shard and engine): remove it or name another --out");
        return -1;
    }
    return 0;
}

// An input game or record against the earlier output: 1 when it was found
// written (and is taken as done), 0 when the run goes on from it, -1 when
// the output holds something else.
static int MatchResumed(Run& run, Resume& resume, const InputItem& item) {
    // Either way 0 means the item must be analysed: no earlier output is being read, or its blocks
    // have run out.
    if (!resume.bActive) return 0;
    if (!resume.bBlock) return 0;
    if (!BlockIsItems(run, resume.block, item)) {
        Tell(run.progress, run.options->szOut + " holds other games than the inputs (from " +
                               (run.bEpd ? "record " : "game ") + std::to_string(item.nNumber) +
                               " on): remove it or name another --out");
        return -1;
    }
    const AnalyseOptions& options = *run.options;
    if (run.bEpd) {
        // The suite's total covers all records, so those found written are counted from their old
        // result lines.
        CountRecord(run.suite, EpdLineSolved(resume.block.szText));
    } else if (!options.szHtml.empty()) {
        IndexRow row;
        // The index needs a row for every game, and the row of one not analysed again can only
        // come from its page.
        if (ReadGamePageRow(options.szHtml, item.nNumber, row) != 0) {
            Tell(run.progress, options.szHtml + " has no page of game " + std::to_string(item.nNumber) + ", which " +
                                   options.szOut + " holds: give the first run's outputs, or remove " + options.szOut +
                                   " to begin again");
            return -1;
        }
        run.rows.push_back(row);
    }
    // The bytes to keep grow by one whole block at a time, then the next block is read for the
    // next item.
    resume.nEnd = resume.block.nEnd;
    resume.nLastNumber = item.nNumber;
    run.nLastWritten = item.nNumber;
    run.progress.nDone++;
    run.progress.nDoneAtStart++;
    resume.bBlock = NextBlock(resume.reader, resume.block);
    return 1;
}

static void StoreAnswer(Run& run, EngineAnswer& answer) {
    const auto owner = run.owners.find(answer.nId);
    // An answer to a job no longer waited for is dropped.
    if (owner == run.owners.end()) return;
    // Copied out of the map, because the erase below destroys the entry.
    const auto [nNumber, index] = owner->second;
    run.owners.erase(owner);
    Pending& item = run.pending[nNumber];
    item.answers[index] = std::move(answer);
    item.nAnswered++;
    run.progress.nPositions++;
}

// Writes what is finished, in the inputs' order.
static int WriteInOrder(Run& run) {
    while (!run.pending.empty()) {
        auto first = run.pending.begin();
        if (first->second.nAnswered < first->second.answers.size()) break;
        if (WriteFinished(run, first->first, first->second) != 0) return -1;
        run.pending.erase(first);
    }
    return 0;
}

// Every end of the run after the loop has begun comes through here. Status 0 is a full run, 1 one
// with something skipped, 2 a failure, 130 an interrupt; a failure found here while closing turns
// 0 or 1 into 2 but leaves 130.
static int Finish(Run& run, int status) {
    if (run.pool) StopPool(run.pool);
    run.pool = nullptr;
    const AnalyseOptions& options = *run.options;
    // Written after an interrupt too, with the games done so far.
    if (!options.szHtml.empty() && !run.bEpd && status != 2 && WriteIndexPage(run.rows, options.szHtml) != 0) {
        Tell(run.progress, options.szHtml + "/index.html: cannot be written");
        status = 2;
    }
    // The closing line marks a run that came to its end, so an interrupted or failed one does not
    // get it.
    if (status == 0 || status == 1) {
        std::string tail;
        if (options.nShards > 1) tail = "% end\n";
        else if (run.bEpd) tail = EpdTotalLine(run.suite);
        if (run.out && WriteOrFail(run, run.out, tail, OutName(run)) != 0) status = 2;
    }
    ShowProgress(run.progress, 1);
    if (run.bEpd && (status == 0 || status == 1) && !options.bQuiet) {
        const std::string total = EpdTotalLine(run.suite);
        // Drops the first two characters and the newline, leaving the plain text for the message.
        Tell(run.progress, total.substr(2, total.size() - 3));
    }
    if (status == 130)
        Tell(run.progress, "interrupted: " + std::string(run.bEpd ? "records" : "games") + " up to " +
                               std::to_string(run.nLastWritten) +
                               " are written; the same command goes on after them");
    // Buffered data may fail only on closing, so the result counts. Standard output is not ours to
    // close.
    if (run.out && run.out != stdout && std::fclose(run.out) != 0 && status < 2) status = 2;
    if (run.json && std::fclose(run.json) != 0 && status < 2) status = 2;
    return status;
}

int RunAnalysis(const AnalyseOptions& options) {
    Run run{};
    run.options = &options;
    InputCursor cursor;
    std::string szError;
    Progress& progress = run.progress;
    StartProgress(progress, options.bQuiet, options.nProgressSeconds, 0, "games");
    if (StartInputs(cursor, options.files, options.nInput, szError) != 0) {
        Tell(progress, szError);
        return 2;
    }
    run.bEpd = cursor.nInput == INPUT_EPD;
    if (run.bEpd && !options.szHtml.empty()) {
        Tell(progress, "--html makes a report of games; EPD records have their results in --out and --json");
        return 2;
    }
    progress.szUnit = run.bEpd ? "records" : "games";
    const uint64_t nAll = CountInputs(options.files, cursor.nInput);
    // The remainder goes to the first shards: 10 games in 3 shards make 4 for shard 1 and 3 each
    // for shards 2 and 3.
    progress.nTotal = nAll / options.nShards + (nAll % options.nShards >= (uint64_t)options.nShard ? 1 : 0);
    run.szFingerprint = Fingerprint(options, run.bEpd);

    std::string szProgram, szFolder;
    FindEngine(options, szProgram, szFolder);
    run.poolSettings.command = {szProgram};
    run.poolSettings.szWorkDir = szFolder;
    run.poolSettings.nWorkers = options.nWorkers;
    run.poolSettings.setup = {"setoption name Threads value 1",
                              "setoption name Hash value " + std::to_string(options.nHashMb),
                              "setoption name UCI_AnalyseMode value true", "setoption name UCI_ShowWDL value true"};
    for (const std::string& option : options.engineOptions) {
        // Split at the first equals sign, so a value may hold further ones: "Hash=64" becomes
        // "setoption name Hash value 64". These follow the settings above.
        const size_t eq = option.find('=');
        run.poolSettings.setup.push_back("setoption name " + option.substr(0, eq) + " value " + option.substr(eq + 1));
    }
    run.poolSettings.szGo = GoCommand(options);
    run.poolSettings.nMoveTimeMs = options.nBudget == BUDGET_MOVETIME ? (int)options.nBudgetValue : 0;
    run.poolSettings.nAttempts = options.nAttempts;
    run.annotate.dLineLoss = options.dLineLoss;
    run.annotate.szAnnotator =
        (options.szEngine.empty() ? std::string("Vardeno") : fs::path(szProgram).filename().string()) +
        " (vardeno-analyse)";
    run.annotate.szBudget = BudgetText(options);

    if (!options.szHtml.empty()) {
        std::error_code code;
        fs::create_directories(options.szHtml, code);
        // This test decides, not the error code, so a folder that already exists is fine.
        if (!fs::is_directory(options.szHtml, code)) {
            Tell(progress, options.szHtml + ": cannot be made a folder for the report");
            return 2;
        }
    }
    Resume resume;
    if (StartResume(run, resume) != 0) return 2;
    // When resuming, the outputs stay closed for now: how much of them to keep is known only once
    // the matching has ended.
    if (!resume.bActive && OpenOutputs(run, resume) != 0) return 2;
    CatchInterrupt();

    // Limits both the jobs queued and the items pending, 12 of each for 4 workers. The second
    // limit keeps memory bounded when one slow game holds back the finished ones behind it. A
    // single game may still go past the job limit, as it is submitted whole.
    const int nAhead = 2 * options.nWorkers + 4;
    bool bInputDone = false;
    for (;;) {
        if (InterruptRequested()) {
            CloseInputs(cursor);
            return Finish(run, 130);
        }
        // read ahead while the workers have little queued
        while (!bInputDone && (run.pool == nullptr || PendingJobs(run.pool) < nAhead) &&
               (int)run.pending.size() < nAhead) {
            InputItem item;
            const int kind = NextInput(cursor, item);
            if (kind == ITEM_END) {
                bInputDone = true;
                // Every input was matched and blocks are left over, so the output belongs to a
                // longer input.
                if (resume.bActive && resume.bBlock) {
                    Tell(progress, options.szOut + " holds more than the inputs: remove it or name another --out");
                    return Finish(run, 2);
                }
                // Everything was found written; the outputs are still opened so that Finish can
                // put the closing line after the last item.
                if (resume.bActive && OpenOutputs(run, resume) != 0) return Finish(run, 2);
                break;
            }
            if (kind == ITEM_FILE_PROBLEM) {
                Tell(progress, item.szMessage);
                run.bSkipped = 1;
                continue;
            }
            // Before the test for bad items, so that each of them is reported by one shard only.
            if (!OwnShare(options, item.nNumber)) continue;
            if (kind == ITEM_BAD) {
                Tell(progress, item.szMessage);
                run.bSkipped = 1;
                // A bad item was counted in the total and will not be done; the comparison takes
                // off 1, or 0 when the total would fall below what is done.
                progress.nTotal -= progress.nTotal > progress.nDone;
                continue;
            }
            const int matched = MatchResumed(run, resume, item);
            if (matched < 0) return Finish(run, 2);
            if (matched == 1) continue;
            // The first item not found written ends the matching: the outputs are cut and opened
            // here, before anything can be written to them.
            if (resume.bActive && OpenOutputs(run, resume) != 0) return Finish(run, 2);
            Pending pending{};
            pending.bEpd = run.bEpd;
            // Held to the last file, in case the cursor already stands past it.
            pending.szWhere = cursor.files[std::min(cursor.nFile, cursor.files.size() - 1)] + ": " +
                              (run.bEpd ? "record " : "game ") + std::to_string(cursor.nInFile);
            if (run.bEpd) pending.record = std::move(item.record);
            else pending.game = std::move(item.game);
            if (Submit(run, item.nNumber, std::move(pending)) != 0) return Finish(run, 2);
        }
        if (WriteInOrder(run) != 0) return Finish(run, 2);
        if (bInputDone && run.pending.empty()) break;
        EngineAnswer answer;
        // Waits a limited time, so that interrupts and progress are attended to even when no
        // answer comes.
        if (run.pool && TakeAnswer(run.pool, answer, 200)) StoreAnswer(run, answer);
        ShowProgress(progress, 0);
    }
    CloseInputs(cursor);
    return Finish(run, run.bSkipped ? 1 : 0);
}
