/*
 * Reads the analyser's own output files back in blocks and joins the outputs of several shards
 * into one. A reader keeps one line of lookahead and a running byte offset, so each block it
 * returns can say where it ends in the file, and a block cut short ends the reading instead of
 * being returned. Joining first sorts the inputs into game files, JSON files and report folders,
 * then merges each kind by game or record number. The game merge relies on the shard headers to
 * check that the files belong to one run and make up the whole of it.
 */
#include "analyse/blocks.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

#include "analyse/epd.h"
#include "analyse/options.h"
#include "analyse/report.h"
#include "core/platform.h"

// The newline is kept in the line, so line lengths add up to file offsets and a last line without
// one can be told from a complete line.
int ReadTextLine(FILE* file, std::string& line) {
    line.clear();
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        line += (char)c;
        if (c == '\n') break;
    }
    return !line.empty();
}

// Reads a line and its end, the one put back first; 0 at the end of the file.
static int ReadRawLine(BlockReader& reader, std::string& line) {
    if (reader.bLineAhead) {
        reader.bLineAhead = 0;
        line = reader.szLine;
    } else if (!ReadTextLine(reader.file, line)) {
        return 0;
    }
    // A line put back was taken off the offset, so counting it again here is right.
    reader.nOffset += line.size();
    return 1;
}

// There is room for one line only; a second call before the next read would overwrite the first.
static void PutBack(BlockReader& reader, const std::string& line) {
    reader.szLine = line;
    reader.bLineAhead = 1;
    reader.nOffset -= line.size();
}

static bool IsBlank(const std::string& line) { return line.find_first_not_of(" \t\r\n") == std::string::npos; }

static bool IsResult(const std::string& token) {
    return token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*";
}

// A game as the writer ends it: its movetext's last word a result and a
// blank line after it.
static bool GameIsWhole(const std::string& text) {
    // The writer's closing blank line is required exactly, so a file that stops right after the
    // result does not pass.
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\n\n") != 0) return false;
    size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos) return false;
    size_t begin = text.find_last_of(" \n", end);
    begin = begin == std::string::npos ? 0 : begin + 1;
    // For text ending in "Qxf7# 1-0" and two newlines, end is at the final 0 and begin just after
    // the space, which leaves "1-0".
    return text[begin] != '[' && IsResult(text.substr(begin, end - begin + 1));
}

// Resets the reader without closing a file it may hold. An empty file still opens with 0 and
// simply has no blocks.
int OpenBlocks(BlockReader& reader, const std::string& szPath, int bEpd) {
    reader = BlockReader{};
    reader.bEpd = bEpd;
    reader.file = OpenRegularFile(szPath.c_str(), "rb", nullptr);
    if (!reader.file) return -1;
    std::string line;
    if (ReadRawLine(reader, line)) {
        if (line.compare(0, sizeof SHARD_HEADER - 1, SHARD_HEADER) == 0) {
            char kind[8] = "", fingerprint[40] = "";
            // The widths 7 and 39 leave room for the terminator in the two buffers. All four
            // values must be read for the file to count as a shard's.
            if (std::sscanf(line.c_str() + sizeof SHARD_HEADER - 1, "%d/%d %7s %39s", &reader.nShard,
                            &reader.nShards, kind, fingerprint) == 4) {
                reader.bShard = 1;
                reader.szKind = kind;
                reader.szFingerprint = fingerprint;
            }
        } else {
            // The first line of a file without a header belongs to its first block, so it must be
            // read again.
            PutBack(reader, line);
        }
    }
    return 0;
}

// Handles three layouts: a shard's numbered blocks, plain records and plain games. Once bEnd is
// set, further calls return 0 without reading.
int NextBlock(BlockReader& reader, OutputBlock& block) {
    block = OutputBlock{};
    if (reader.bEnd) return 0;
    std::string line;
    if (reader.bShard) {
        // "% game N", then its text up to the next '%' line
        while (ReadRawLine(reader, line)) {
            if (line.compare(0, 5, "% end") == 0) {
                reader.bFinished = 1;
                reader.bEnd = 1;
                return 0;
            }
            // Lines outside a numbered block are passed over.
            if (line.compare(0, 7, "% game ") != 0) continue;
            block.nNumber = std::strtoull(line.c_str() + 7, nullptr, 10);
            while (ReadRawLine(reader, line)) {
                if (line[0] == '%') {
                    // This line is the next block's header or the end mark, so the next call has
                    // to see it, and it must not count towards nEnd.
                    PutBack(reader, line);
                    break;
                }
                block.szText += line;
            }
            block.nEnd = reader.nOffset;
            // A record is complete when its newline was written; a game needs its result and the
            // blank line.
            const bool bWhole = reader.bEpd ? !block.szText.empty() && block.szText.back() == '\n'
                                            : GameIsWhole(block.szText);
            if (!bWhole) break;
            return 1;
        }
        reader.bEnd = 1;
        return 0;
    }
    if (reader.bEpd) {
        while (ReadRawLine(reader, line)) {
            if (line[0] == '#') {
                // The total line begins with '#' and is written after the records, so meeting it
                // shows that the suite ran to its end.
                reader.bFinished = 1;
                continue;
            }
            // A record without its newline was cut off while being written, so it is not returned.
            if (IsBlank(line) || line.back() != '\n') continue;
            block.szText = line;
            block.nEnd = reader.nOffset;
            return 1;
        }
        reader.bEnd = 1;
        return 0;
    }
    // a whole run's games: tags, a blank line, movetext, a blank line
    int state = 0;  // 0 before a game, 1 in its tags, 2 in its movetext
    while (ReadRawLine(reader, line)) {
        const bool blank = IsBlank(line);
        // Extra blank lines between games are skipped and do not become part of the next block.
        if (state == 0 && blank) continue;
        block.szText += line;
        // A game without tags starts straight in its movetext, so the first blank line already
        // ends it.
        if (state == 0) state = line[0] == '[' ? 1 : 2;
        else if (state == 1 && blank) state = 2;
        else if (state == 2 && blank) {
            // The first blank line only closes the tags; the second closes the game.
            block.nEnd = reader.nOffset;
            if (GameIsWhole(block.szText)) return 1;
            break;
        }
    }
    reader.bEnd = 1;
    return 0;
}

// May be called again, or on a reader whose file did not open, because the pointer is cleared.
void CloseBlocks(BlockReader& reader) {
    if (reader.file) std::fclose(reader.file);
    reader.file = nullptr;
}

// Scans once, character by character, with depth counting the open variations; text at depth 0 is
// the main line. Tags are returned whole, with their brackets but without the newline.
void MainLineTokens(const std::string& szGame, std::vector<std::string>& tags, std::vector<std::string>& moves,
                    std::string& szResult) {
    tags.clear();
    moves.clear();
    szResult.clear();
    size_t i = 0;
    const size_t n = szGame.size();
    int depth = 0;
    bool bLineStart = true;
    while (i < n) {
        const char c = szGame[i];
        // A bracket opens a tag only at the start of a line and outside variations. The position
        // then stops on the newline, so the next line counts as a line start again.
        if (bLineStart && (c == '[' || c == '%') && depth == 0) {
            size_t end = szGame.find('\n', i);
            if (end == std::string::npos) end = n;
            if (c == '[') tags.push_back(szGame.substr(i, end - i));
            i = end;
            continue;
        }
        bLineStart = c == '\n';
        // Comments are skipped before parentheses are looked at, so a "(" inside one does not
        // change the depth. One that is never closed takes the rest of the text.
        if (c == '{') {
            const size_t end = szGame.find('}', i);
            i = end == std::string::npos ? n : end + 1;
        } else if (c == ';') {
            const size_t end = szGame.find('\n', i);
            i = end == std::string::npos ? n : end;
        } else if (c == '(') {
            depth++;
            i++;
        } else if (c == ')') {
            depth--;
            i++;
        } else if (std::isspace((unsigned char)c)) {
            i++;
        } else {
            size_t end = i;
            while (end < n && !std::isspace((unsigned char)szGame[end]) && szGame[end] != '{' && szGame[end] != '(' &&
                   szGame[end] != ')' && szGame[end] != ';')
                end++;
            std::string token = szGame.substr(i, end - i);
            i = end;
            if (depth > 0 || token[0] == '$') continue;
            if (IsResult(token)) {
                szResult = token;
                continue;
            }
            // a move number, "12." or "12..."
            size_t digits = 0;
            while (digits < token.size() && std::isdigit((unsigned char)token[digits])) digits++;
            // "12.Nf3" has two digits and then a dot, so it is cut to "Nf3", while "12..." is
            // dropped whole. Castling written "0-0" has a digit but no dot after it and stays a
            // move.
            if (digits > 0 && (digits == token.size() || token[digits] == '.')) {
                const size_t rest = token.find_first_not_of("0123456789.");
                if (rest == std::string::npos) continue;
                token = token.substr(rest);
            }
            moves.push_back(token);
        }
    }
}

// The number ends at the first character that is not a digit: {"game":12,"ply":0 gives 12.
uint64_t JsonLineNumber(const std::string& szLine) {
    for (const char* prefix : {"{\"game\":", "{\"record\":"}) {
        const size_t n = std::strlen(prefix);
        if (szLine.compare(0, n, prefix) == 0) return std::strtoull(szLine.c_str() + n, nullptr, 10);
    }
    return 0;
}

// merging

static int MergeGameFiles(const AnalyseOptions& options, const std::vector<std::string>& files, std::string& szError) {
    // Checks all headers before opening the output, so a set of files that is refused here leaves
    // an existing output file as it was.
    std::vector<BlockReader> readers(files.size());
    std::string kind, fingerprint;
    int nShards = 0;
    std::vector<int> seen;
    for (size_t i = 0; i < files.size(); i++) {
        BlockReader& reader = readers[i];
        if (OpenBlocks(reader, files[i], 0) != 0 || !reader.bShard) {
            szError = files[i] + " is not a shard's output (its first line is not \"" + SHARD_HEADER + "K/N ...\")";
            return -1;
        }
        // The kind is known only from the header, so the file is opened as games and corrected
        // before the first block is read.
        reader.bEpd = reader.szKind == "epd";
        if (i == 0) {
            kind = reader.szKind;
            fingerprint = reader.szFingerprint;
            nShards = reader.nShards;
            // One element more than there are shards, so that shard numbers, which begin at 1,
            // index it directly.
            seen.assign(nShards + 1, 0);
        } else if (reader.szKind != kind || reader.szFingerprint != fingerprint || reader.nShards != nShards) {
            szError = files[i] + " belongs to another run than " + files[0] +
                      " (other inputs, budget or settings): shards of one run only";
            return -1;
        }
        if (seen[reader.nShard]++) {
            szError = "shard " + std::to_string(reader.nShard) + "/" + std::to_string(nShards) + " is given twice";
            return -1;
        }
    }
    for (int k = 1; k <= nShards; k++)
        if (!seen[k]) {
            szError = "shard " + std::to_string(k) + "/" + std::to_string(nShards) + " is missing";
            return -1;
        }
    FILE* out = options.szOut == "-" ? stdout : std::fopen(options.szOut.c_str(), "wb");
    if (!out) {
        szError = options.szOut + ": cannot be written";
        return -1;
    }
    // every shard's games in order of their numbers
    std::vector<OutputBlock> heads(readers.size());
    std::vector<int> live(readers.size());
    // Each reader's next block waits in heads, and live tells whether there is one.
    for (size_t i = 0; i < readers.size(); i++) live[i] = NextBlock(readers[i], heads[i]);
    SuiteTotal total{};
    for (;;) {
        int pick = -1;
        // Takes the lowest number among the waiting blocks. With shards holding 1,4 and 2,5 and
        // 3,6 the output runs 1 to 6. This needs the numbers to rise within each file.
        for (size_t i = 0; i < readers.size(); i++)
            if (live[i] && (pick < 0 || heads[i].nNumber < heads[pick].nNumber)) pick = (int)i;
        if (pick < 0) break;
        std::fwrite(heads[pick].szText.data(), 1, heads[pick].szText.size(), out);
        // The total is counted again from the records' text, as the joined file needs one over all
        // shards.
        if (kind == "epd") CountRecord(total, EpdLineSolved(heads[pick].szText));
        live[pick] = NextBlock(readers[pick], heads[pick]);
    }
    int status = 0;
    for (size_t i = 0; i < readers.size(); i++) {
        // Whether a shard finished is known only after its blocks have been read to the end, so
        // this test has to follow the merge.
        if (!readers[i].bFinished) {
            szError = files[i] + " is the output of a shard that has not finished: run it again to finish it";
            status = -1;
        }
        CloseBlocks(readers[i]);
    }
    if (status == 0 && kind == "epd") {
        const std::string line = EpdTotalLine(total);
        std::fwrite(line.data(), 1, line.size(), out);
    }
    // Buffered output may fail only when it is flushed, so the result of closing counts as a write
    // error. stdout is left open.
    if (out != stdout && std::fclose(out) != 0) {
        szError = options.szOut + ": cannot be written";
        return -1;
    }
    return status;
}

// Opens every input before creating the output, so one that cannot be read leaves an existing
// output file alone.
static int MergeJsonFiles(const AnalyseOptions& options, const std::vector<std::string>& files, std::string& szError) {
    std::vector<FILE*> inputs;
    for (const std::string& szFile : files) {
        FILE* file = OpenRegularFile(szFile.c_str(), "rb", nullptr);
        if (!file) {
            szError = szFile + ": cannot be read";
            for (FILE* f : inputs) std::fclose(f);
            return -1;
        }
        inputs.push_back(file);
    }
    FILE* out = std::fopen(options.szJson.c_str(), "wb");
    if (!out) {
        szError = options.szJson + ": cannot be written";
        for (FILE* f : inputs) std::fclose(f);
        return -1;
    }
    std::vector<std::string> heads(inputs.size());
    std::vector<int> live(inputs.size());
    for (size_t i = 0; i < inputs.size(); i++) live[i] = ReadTextLine(inputs[i], heads[i]);
    for (;;) {
        int pick = -1;
        // Lines that are none of the analyser's have number 0 and so go out as soon as they are at
        // the head of their file. On equal numbers the file named first wins.
        for (size_t i = 0; i < inputs.size(); i++)
            if (live[i] && (pick < 0 || JsonLineNumber(heads[i]) < JsonLineNumber(heads[pick]))) pick = (int)i;
        if (pick < 0) break;
        // a game's lines stay together, in their order
        const uint64_t number = JsonLineNumber(heads[pick]);
        // A game has a line for each position, all with the same number, so the whole run is taken
        // from one file before choosing again.
        while (live[pick] && JsonLineNumber(heads[pick]) == number) {
            std::fwrite(heads[pick].data(), 1, heads[pick].size(), out);
            live[pick] = ReadTextLine(inputs[pick], heads[pick]);
        }
    }
    for (FILE* f : inputs) std::fclose(f);
    if (std::fclose(out) != 0) {
        szError = options.szJson + ": cannot be written";
        return -1;
    }
    return 0;
}

static int MergeReports(const AnalyseOptions& options, const std::vector<std::string>& folders, std::string& szError) {
    namespace fs = std::filesystem;
    std::error_code code;
    fs::create_directories(options.szHtml, code);
    // Keyed by game number, so the index comes out in game order whatever order the folders list
    // their files in. If two folders hold the same page, the later one replaces the earlier.
    std::map<uint64_t, IndexRow> rows;
    for (const std::string& folder : folders) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, code)) {
            const std::string name = entry.path().filename().string();
            // 11 is the shortest name possible: "game-", one digit and ".html".
            if (name.compare(0, 5, "game-") != 0 || name.size() < 11 || name.compare(name.size() - 5, 5, ".html") != 0)
                continue;
            const uint64_t number = std::strtoull(name.c_str() + 5, nullptr, 10);
            IndexRow row;
            // Building the name again from the number rejects names that merely begin like a page,
            // since the number parser stops at the first character that is no digit.
            if (number == 0 || GamePageName(number) != name || ReadGamePageRow(folder, number, row) != 0) continue;
            fs::copy_file(entry.path(), fs::path(options.szHtml) / name, fs::copy_options::overwrite_existing, code);
            if (code) {
                szError = (fs::path(options.szHtml) / name).string() + ": cannot be written";
                return -1;
            }
            rows[number] = row;
        }
        // A folder that cannot be opened gives an empty loop and sets the code, so it is tested
        // after the loop.
        if (code) {
            szError = folder + ": cannot be read";
            return -1;
        }
    }
    std::vector<IndexRow> ordered;
    for (auto& [number, row] : rows) ordered.push_back(row);
    if (WriteIndexPage(ordered, options.szHtml) != 0) {
        szError = options.szHtml + "/index.html: cannot be written";
        return -1;
    }
    return 0;
}

int MergeShards(const AnalyseOptions& options, std::string& szError) {
    namespace fs = std::filesystem;
    std::vector<std::string> games, json, folders;
    for (const std::string& szFile : options.files) {
        std::error_code code;
        if (fs::is_directory(szFile, code)) {
            folders.push_back(szFile);
            continue;
        }
        FILE* file = OpenRegularFile(szFile.c_str(), "rb", nullptr);
        if (!file) {
            szError = szFile + ": cannot be read";
            return -1;
        }
        // The first byte tells the kinds apart: JSON lines open with '{'. Anything else, an empty
        // file included, is taken for games and must then pass the header check.
        const int first = std::fgetc(file);
        std::fclose(file);
        (first == '{' ? json : games).push_back(szFile);
    }
    // Inputs and output options must match in both directions, and all of this is checked before
    // anything is written.
    if (!games.empty() && options.szOut.empty()) {
        szError = "shards' games or records to join, but no --out for them";
        return -1;
    }
    if (!json.empty() && options.szJson.empty()) {
        szError = "shards' JSON lines to join, but no --json for them";
        return -1;
    }
    if (!folders.empty() && options.szHtml.empty()) {
        szError = "shards' report folders to join, but no --html for them";
        return -1;
    }
    if (!options.szOut.empty() && games.empty()) {
        szError = "--out given, but no shard's games or records to join";
        return -1;
    }
    if (!options.szJson.empty() && json.empty()) {
        szError = "--json given, but no shard's JSON lines to join";
        return -1;
    }
    if (!options.szHtml.empty() && folders.empty()) {
        szError = "--html given, but no shard's report folder to join";
        return -1;
    }
    // The kinds are joined one after another and the first failure stops the rest; outputs already
    // joined stay in place.
    if (!games.empty() && MergeGameFiles(options, games, szError) != 0) return -1;
    if (!json.empty() && MergeJsonFiles(options, json, szError) != 0) return -1;
    if (!folders.empty() && MergeReports(options, folders, szError) != 0) return -1;
    return 0;
}
