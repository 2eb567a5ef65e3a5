#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The analyser's output files, read back: to go on after the last game a
// run finished, and to join the shards of a run. A whole run's file holds
// the games in export form (or the records, a line each, and the total
// line at the end); a shard's file begins with its header line and gives
// each game's number on a line of its own before the game:
//   % vardeno-analyse shard 2/3 pgn 5d1c0e7a9b3f2e41
//   % game 2
//   [Event "..."]
//   ...
//   % end
// PGN readers pass over lines that begin with '%'.

const char SHARD_HEADER[] = "% vardeno-analyse shard ";

struct OutputBlock {
    uint64_t nNumber;          // the game's number as the shard's file gives it, else 0
    std::string szText;        // the game or the record, as written
    uint64_t nEnd;             // the file's offset just after it
};

struct BlockReader {
    FILE* file;
    int bEpd;                  // records, not games
    int bShard;                // a shard's file
    int nShard, nShards;       // its share
    std::string szKind;        // "pgn" or "epd", from a shard's header
    std::string szFingerprint; // the run it belongs to, from a shard's header
    int bFinished;             // the file says the run ended: "% end", or the suite's total line
    uint64_t nOffset;          // read so far
    std::string szLine;        // a line read ahead
    int bLineAhead;
    int bEnd;
};

// Reads a line with its end (the last line of a file may have none): 1,
// or 0 at the end of the file.
int ReadTextLine(FILE* file, std::string& line);

// Opens an output file for reading its blocks; a shard's header is read
// and its fields filled. -1 when it cannot be opened.
int OpenBlocks(BlockReader& reader, const std::string& szPath, int bEpd);

// The next complete block: 1, or 0 at the end (a last block cut short is
// not given).
int NextBlock(BlockReader& reader, OutputBlock& block);

void CloseBlocks(BlockReader& reader);

// The main line's moves and the result of a game in export form, as the
// movetext writes them: SAN without the comments, NAGs and variations.
void MainLineTokens(const std::string& szGame, std::vector<std::string>& tags, std::vector<std::string>& moves,
                    std::string& szResult);

// The number a JSON line of the analyser begins with ({"game":N or
// {"record":N), 0 when it is none of its lines.
uint64_t JsonLineNumber(const std::string& szLine);

// Joins shards' outputs (files of games or records, JSON lines, report
// folders) as options names them: 0, or -1 and the message.
struct AnalyseOptions;
int MergeShards(const AnalyseOptions& options, std::string& szError);
