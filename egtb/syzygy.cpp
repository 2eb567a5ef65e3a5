#include "egtb/syzygy.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "egtb/fathom_names.h"
#include <tbprobe.h>

#include "board/attacks.h"
#include "board/makemove.h"
#include "core/log.h"
#include "core/scores.h"
#include "egtb/fathom_library.h"
#include "egtb/syzygyfiles.h"

namespace fs = std::filesystem;

char syzygyPath[SYZYGY_PATH_SIZE];
int nSyzygyProbeDepth = DEFAULT_SYZYGY_PROBE_DEPTH;
int bSyzygy50MoveRule = 1;
int nSyzygyProbeLimit = DEFAULT_SYZYGY_PROBE_LIMIT;
int nSyzygyMen = 0;
SyzygyRoot syzygyRoot;

static int bLibraryStarted = 0;
static int nLargestTable = 0;  // men of the largest table in use

static void Tell(void (*tell)(const char*), const char* szText) {
    WriteLog("%s\n", szText);
    if (tell) tell(szText);
}

// A table's name as the library spells it: "K", the men of one side from
// queen to pawn, "v", the other side's the same way; 0 when the name is not
// one, or holds more men than any table does.
static int IsTableName(const std::string& name) {
    const size_t split = name.find('v');
    if (split == std::string::npos || name.size() > MAX_SYZYGY_MEN + 1) return 0;
    for (size_t side = 0; side < 2; side++) {
        const size_t from = side == 0 ? 0 : split + 1, to = side == 0 ? split : name.size();
        if (to <= from || name[from] != 'K') return 0;
        const char* order = "QRBNP";
        const char* last = order;
        for (size_t i = from + 1; i < to; i++) {
            const char* at = strchr(last, name[i]);
            if (!name[i] || !at) return 0;
            last = at;
        }
    }
    return 1;
}

// The folders of the path, in order, empty parts left out.
static std::vector<std::string> PathFolders(const char* szPath) {
    std::vector<std::string> folders;
    std::string part;
    for (const char* p = szPath;; p++) {
        if (*p == SYZYGY_PATH_SEPARATOR || *p == 0) {
            if (!part.empty()) folders.push_back(part);
            part.clear();
            if (*p == 0) break;
        } else {
            part += *p;
        }
    }
    return folders;
}

std::string SyzygyLibraryPath(const char* szPath) {
    std::string path;
    for (const std::string& folder : PathFolders(szPath)) {
        if (!path.empty()) path += SYZYGY_PATH_SEPARATOR;
        path += folder;
    }
    return path;
}

// The library opens the first copy of a file that it finds, folder by folder:
// that copy is the one to check. Each table file once, with where it lies.
// (This file's own type: the Gaviota file check has one of the same name.)
namespace {
struct TableFile {
    std::string name;   // "KRvK"
    int nKind;          // SYZYGY_WDL or SYZYGY_DTZ
    std::string path;
};
}  // namespace

static std::vector<TableFile> FindTableFiles(const std::vector<std::string>& folders,
                                             void (*tell)(const char*)) {
    std::vector<TableFile> files;
    char szText[1200];
    for (const std::string& folder : folders) {
        // xboard takes a line that says "not found" for a refused command,
        // and stops reading the analysis: the words here avoid it.
        std::error_code error;
        if (!fs::is_directory(fs::path(folder), error)) {
            snprintf(szText, sizeof szText, "Syzygy folder %s does not exist", folder.c_str());
            Tell(tell, szText);
            continue;
        }
        for (fs::directory_iterator it(fs::path(folder), error), end; !error && it != end; it.increment(error)) {
            const fs::path& path = it->path();
            const std::string extension = path.extension().string();
            const int kind = extension == ".rtbw" ? SYZYGY_WDL : extension == ".rtbz" ? SYZYGY_DTZ : -1;
            const std::string name = path.stem().string();
            if (kind < 0 || !IsTableName(name)) continue;
            bool seen = false;
            for (const TableFile& file : files) seen = seen || (file.name == name && file.nKind == kind);
            if (!seen) files.push_back({name, kind, path.string()});
        }
    }
    return files;
}

void InitSyzygy(void (*tell)(const char*)) {
    CloseSyzygy();
    if (!syzygyPath[0]) return;

    const std::vector<std::string> folders = PathFolders(syzygyPath);
    const std::vector<TableFile> files = FindTableFiles(folders, tell);
    tb_init(SyzygyLibraryPath(syzygyPath).c_str());
    bLibraryStarted = 1;

    // The library trusts its files: a damaged one is taken out of its use
    // before the first probe opens it.
    char szText[1200];
    for (const TableFile& file : files) {
        const char* szReason = nullptr;
        if (CheckSyzygyFile(file.path.c_str(), file.name.c_str(), file.nKind, szReason)) continue;
        snprintf(szText, sizeof szText, "Syzygy file %s refused (%s)%s", file.path.c_str(), szReason,
                 file.nKind == SYZYGY_WDL ? ", playing without its table" : ", its table ranks moves without it");
        Tell(tell, szText);
        fathom_forget_table(file.name.c_str(), file.nKind == SYZYGY_DTZ);
    }

    unsigned tables, withDistance, largest;
    fathom_count_tables(&tables, &withDistance, &largest);
    nLargestTable = (int)largest;
    LimitSyzygyMen();
    if (tables == 0)
        snprintf(szText, sizeof szText, "found no Syzygy tables in %s", syzygyPath);
    else if (withDistance < tables)
        snprintf(szText, sizeof szText, "found %u Syzygy table%s, up to %u men, %u with distances", tables,
                 tables == 1 ? "" : "s", largest, withDistance);
    else
        snprintf(szText, sizeof szText, "found %u Syzygy table%s, up to %u men", tables, tables == 1 ? "" : "s",
                 largest);
    Tell(tell, szText);
}

void LimitSyzygyMen() { nSyzygyMen = nLargestTable < nSyzygyProbeLimit ? nLargestTable : nSyzygyProbeLimit; }

void CloseSyzygy() {
    nSyzygyMen = 0;
    nLargestTable = 0;
    syzygyRoot.bActive = 0;
    if (!bLibraryStarted) return;
    tb_init("");
    bLibraryStarted = 0;
}

// The library's board: a1 = 0 ... h8 = 63, where ours runs a8 = 0 ... h1 = 63;
// a rank upside down is a byte order reversed.
static inline uint64_t LibraryBoard(Bitboard bb) { return __builtin_bswap64(bb); }
static inline int LibrarySquare(int sq) { return (sq & 7) + 8 * (7 - (sq >> 3)); }

const Bitboard FIRST_AND_LAST_RANKS = 0xFF000000000000FFull;

// What the library can read without harm: a king a side, no pawn on the first
// or last rank, the side not to move not in check. The en-passant square it
// is given is the one the double-stepped pawn passed over, when that pawn is
// there.
static int LibraryPosition(const Position& pos, unsigned& ep) {
    if (PopCount(pos.bbPieces[KING][WHITE]) != 1 || PopCount(pos.bbPieces[KING][BLACK]) != 1) return 0;
    if ((pos.bbPieces[PAWN][WHITE] | pos.bbPieces[PAWN][BLACK]) & FIRST_AND_LAST_RANKS) return 0;
    if (InCheck(pos, pos.nSideToMove ^ 1)) return 0;
    ep = 0;
    if (pos.nEpSquare != NO_EP && pos.board[pos.nEpSquare] == PieceCode(pos.nSideToMove ^ 1, PAWN)) {
        const int sq = LibrarySquare(pos.nEpSquare);
        ep = (unsigned)(pos.nSideToMove == WHITE ? sq + 8 : sq - 8);
    }
    return 1;
}

#define LIBRARY_POSITION(pos)                                                                          \
    LibraryBoard((pos).bbColour[WHITE]), LibraryBoard((pos).bbColour[BLACK]),                         \
        LibraryBoard((pos).bbPieces[KING][WHITE] | (pos).bbPieces[KING][BLACK]),                      \
        LibraryBoard((pos).bbPieces[QUEEN][WHITE] | (pos).bbPieces[QUEEN][BLACK]),                    \
        LibraryBoard((pos).bbPieces[ROOK][WHITE] | (pos).bbPieces[ROOK][BLACK]),                      \
        LibraryBoard((pos).bbPieces[BISHOP][WHITE] | (pos).bbPieces[BISHOP][BLACK]),                  \
        LibraryBoard((pos).bbPieces[KNIGHT][WHITE] | (pos).bbPieces[KNIGHT][BLACK]),                  \
        LibraryBoard((pos).bbPieces[PAWN][WHITE] | (pos).bbPieces[PAWN][BLACK])

int ProbeSyzygyWdl(const Position& pos, int& outcome) {
    if (pos.pieces > nSyzygyMen || pos.nCastle != 0 || pos.nFifty != 0) return 0;
    unsigned ep;
    if (!LibraryPosition(pos, ep)) return 0;
    const unsigned result = tb_probe_wdl(LIBRARY_POSITION(pos), 0, 0, ep, pos.nSideToMove == WHITE);
    if (result == TB_RESULT_FAILED) return 0;
    outcome = (int)result - 2;
    return 1;
}

// The library keeps the 50-move counter in a byte.
static unsigned FiftyCounter(const Position& pos) {
    return (unsigned)(pos.nFifty < 0 ? 0 : pos.nFifty > 255 ? 255 : pos.nFifty);
}

int ProbeSyzygyDtz(const Position& pos, int& outcome, int& dtz) {
    unsigned ep;
    if (!InSyzygyTables(pos) || !LibraryPosition(pos, ep)) return 0;
    const unsigned fifty = FiftyCounter(pos);
    const unsigned r = tb_probe_root(LIBRARY_POSITION(pos), fifty, 0, ep, pos.nSideToMove == WHITE, nullptr);
    // Mate and stalemate have no distance to tell.
    if (r == TB_RESULT_FAILED || r == TB_RESULT_CHECKMATE || r == TB_RESULT_STALEMATE) return 0;
    outcome = (int)TB_GET_WDL(r) - 2;
    const int plies = (int)TB_GET_DTZ(r);
    dtz = outcome > 0 ? plies : outcome < 0 ? -plies : 0;
    return 1;
}

int InSyzygyTables(const Position& pos) { return pos.pieces <= nSyzygyMen && pos.nCastle == 0; }

// How good a root move is for the side to move, from its distance v to the
// next zeroing move counted from the root: positive when it wins, negative
// when it loses, 0 for a draw. Of wins the shortest ranks highest, so that
// every move played brings the next capture or pawn move closer and neither
// a repetition nor the 50-move rule can spoil the win; a win the rule spoils
// has a longer distance than any it leaves alone. Losses rank alike, unless
// the 50-move rule is in sight: then the longest resistance ranks highest.
const int WIN_RANK = 100000;

static int RootRank(int v, int fifty) {
    if (v > 0) return WIN_RANK - v;
    if (v < 0) return -v * 2 + fifty < 100 ? -WIN_RANK : -WIN_RANK + (-v + fifty);
    return 0;
}

// The score a root move is shown with.
static int RootScore(int v, int fifty) {
    const int plies = v < 0 ? -v : v;
    const bool spoiled = plies + fifty > 100;
    if (v == 0 || (spoiled && bSyzygy50MoveRule)) return 0;
    return v > 0 ? TB_WIN_SCORE - plies : plies - TB_WIN_SCORE;
}

static int SameLibraryMove(const Move& move, unsigned from, unsigned to, unsigned promotes) {
    return LibrarySquare(move.from) == (int)from && LibrarySquare(move.to) == (int)to &&
           (move.nFlags & MF_PROMO_MASK) == promotes;
}

uint16_t KeepSyzygyRootMoves(const Position& pos, Move list[], uint16_t count) {
    syzygyRoot.bActive = 0;
    unsigned ep;
    if (nSyzygyMen == 0 || !InSyzygyTables(pos) || !LibraryPosition(pos, ep) || count == 0) return count;

    // The distance of each move, from the distance files; where they are
    // missing, the outcome alone.
    static unsigned results[TB_MAX_MOVES];
    const unsigned fifty = FiftyCounter(pos);
    int v[MAX_MOVES];
    const unsigned root = tb_probe_root(LIBRARY_POSITION(pos), fifty, 0, ep, pos.nSideToMove == WHITE, results);
    if (root != TB_RESULT_FAILED) {
        for (int i = 0; i < count; i++) {
            v[i] = INT32_MIN;
            for (int j = 0; results[j] != TB_RESULT_FAILED; j++) {
                const unsigned r = results[j];
                if (!SameLibraryMove(list[i], TB_GET_FROM(r), TB_GET_TO(r), TB_GET_PROMOTES(r))) continue;
                const int plies = (int)TB_GET_DTZ(r), wdl = (int)TB_GET_WDL(r);
                v[i] = wdl > TB_DRAW ? plies : wdl < TB_DRAW ? -plies : 0;
            }
        }
    } else {
        // Without distances a move is told from another by its outcome only,
        // as if a win took one ply to its next zeroing move.
        for (int i = 0; i < count; i++) {
            Position after = pos;
            Move move = list[i];
            MakeMove(move, after);
            unsigned childEp;
            if (!LibraryPosition(after, childEp)) return count;
            // The outcome does not depend on the 50-move counter; the library
            // asks for 0 only to remind its callers of that.
            const unsigned r = tb_probe_wdl(LIBRARY_POSITION(after), 0, 0, childEp, after.nSideToMove == WHITE);
            if (r == TB_RESULT_FAILED) return count;
            static const int distances[5] = {1, 101, 0, -101, -1};  // by the reply's outcome, loss first
            v[i] = distances[r];
        }
    }
    for (int i = 0; i < count; i++)
        if (v[i] == INT32_MIN) return count;  // a move the tables do not know: no ranking

    int best = INT32_MIN;
    for (int i = 0; i < count; i++) {
        const int rank = RootRank(v[i], (int)fifty);
        if (rank > best) best = rank;
    }
    syzygyRoot.bActive = 1;
    syzygyRoot.nCount = 0;
    uint16_t kept = 0;
    for (int i = 0; i < count; i++) {
        if (RootRank(v[i], (int)fifty) < best) continue;
        syzygyRoot.moves[syzygyRoot.nCount] = list[i];
        syzygyRoot.scores[syzygyRoot.nCount++] = RootScore(v[i], (int)fifty);
        list[kept++] = list[i];
    }
    return kept;
}

int SyzygyRootScore(const Move& move, int& score) {
    if (!syzygyRoot.bActive) return 0;
    for (int i = 0; i < syzygyRoot.nCount; i++)
        if (SameMove(syzygyRoot.moves[i], move)) {
            score = syzygyRoot.scores[i];
            return 1;
        }
    return 0;
}
