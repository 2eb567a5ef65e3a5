#include "egtb/egtb.h"

#include <cstdio>
#include <cstdlib>

#include <gtb-probe.h>

#include "board/attacks.h"
#include "core/log.h"
#include "core/scores.h"
#include "egtb/egtbfiles.h"

// The probing code knows the compression schemes 1 to 9 (file suffix ".gtb.cp1"
// to ".gtb.cp9") and 0 for files that are not compressed (suffix ".gtb").
const int MAX_EGTB_COMPRESSION = 9;

int nEgtbCompression = DEFAULT_EGTB_COMPRESSION;
char egtbFolder[256];
int bEgtbFound = 0;

// The folder list handed to the probing code; it lives until CloseTablebases.
static const char** egtbPaths = nullptr;

const size_t EGTB_CACHE_BYTES = 33554432;  // 32 megabytes of decompressed blocks
const int EGTB_WDL_FRACTION = 64;          // handed over with the size; the probing code splits its cache by it

// Positions whose results are known, probed at start-up to see which tables answer.
struct SampleProbe {
    const char* szHeader;  // written to the log before the probe
    ProbeLists lists;
};

static const SampleProbe sampleProbes[] = {
    {"\n3-man test -- 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\n",
     {tb_WHITE_TO_MOVE, tb_NOSQUARE,
      {tb_E1, tb_E2, tb_NOSQUARE}, {tb_E8, tb_NOSQUARE},
      {tb_KING, tb_PAWN, tb_NOPIECE}, {tb_KING, tb_NOPIECE}}},
    {"4-man test -- 8/8/8/p7/1k6/8/4P3/4K3 b - - 0 1\n",
     {tb_BLACK_TO_MOVE, tb_NOSQUARE,
      {tb_E1, tb_E2, tb_NOSQUARE}, {tb_B4, tb_A5, tb_NOSQUARE},
      {tb_KING, tb_PAWN, tb_NOPIECE}, {tb_KING, tb_PAWN, tb_NOPIECE}}},
    {"5-man test -- 8/3p4/3k4/8/8/8/2P1P3/4K3 b - - 0 1\n",
     {tb_BLACK_TO_MOVE, tb_NOSQUARE,
      {tb_E1, tb_C2, tb_E2, tb_NOSQUARE}, {tb_D6, tb_D7, tb_NOSQUARE},
      {tb_KING, tb_PAWN, tb_PAWN, tb_NOPIECE}, {tb_KING, tb_PAWN, tb_NOPIECE}}},
};

// a8 = 0 ... h1 = 63 becomes a1 = 0 ... h8 = 63.
static unsigned ProbeSquare(int sq) { return (unsigned)((sq & 7) + 8 * (7 - (sq >> 3))); }

// King 0 ... pawn 5 becomes pawn 1 ... king 6.
static unsigned char ProbePiece(int type) { return (unsigned char)(6 - type); }

// Castling rights are always passed as none: the tables hold no castling positions.
static int ProbeLibrary(const ProbeLists& lists, int soft, unsigned& info, unsigned& plies) {
    auto probe = soft ? tb_probe_soft : tb_probe_hard;
    return probe(lists.nSide, lists.nEpSquare, tb_NOCASTLE, lists.whiteSquares, lists.blackSquares,
                 lists.whitePieces, lists.blackPieces, &info, &plies) != 0;
}

int MakeProbeLists(const Position& pos, ProbeLists& lists) {
    lists.nSide = pos.nSideToMove == WHITE ? tb_WHITE_TO_MOVE : tb_BLACK_TO_MOVE;
    lists.nEpSquare = tb_NOSQUARE;
    if (pos.nEpSquare != NO_EP) {
        // The square behind the pawn that just double-stepped: a Black pawn
        // when White is to move, a White pawn when Black is.
        unsigned sq = ProbeSquare(pos.nEpSquare);
        lists.nEpSquare = pos.nSideToMove == WHITE ? sq + 8 : sq - 8;
    }

    int nWhite = 0, nBlack = 0;
    for (int sq = 0; sq < 64; sq++) {
        int code = pos.board[sq];
        if (code == 0) continue;
        if (code & WHITE_PIECE) {
            if (nWhite == 16) return 0;
            lists.whiteSquares[nWhite] = ProbeSquare(sq);
            lists.whitePieces[nWhite++] = ProbePiece(TypeOf(code));
        } else {
            if (nBlack == 16) return 0;
            lists.blackSquares[nBlack] = ProbeSquare(sq);
            lists.blackPieces[nBlack++] = ProbePiece(TypeOf(code));
        }
    }
    lists.whiteSquares[nWhite] = tb_NOSQUARE;
    lists.blackSquares[nBlack] = tb_NOSQUARE;
    lists.whitePieces[nWhite] = tb_NOPIECE;
    lists.blackPieces[nBlack] = tb_NOPIECE;
    return 1;
}

void InitTablebases() {
    // The probing code picks the file suffix from a table of ten by this
    // number: any other value would read past that table.
    if (nEgtbCompression < 0 || nEgtbCompression > MAX_EGTB_COMPRESSION) {
        WriteLog("egtbcompressiontype=%d is no compression scheme (0 to %d), %d is used\n", nEgtbCompression,
                 MAX_EGTB_COMPRESSION, DEFAULT_EGTB_COMPRESSION);
        nEgtbCompression = DEFAULT_EGTB_COMPRESSION;
    }

    // The probing code trusts its files: it is not started over a damaged one.
    RefusedFile refused;
    if (!CheckTablebaseFiles(egtbFolder, nEgtbCompression, refused)) {
        WriteLog("tablebase file %s refused (%s), playing without tablebases\n", refused.szPath, refused.szReason);
        printf("# tablebase file %s refused (%s), playing without tablebases\n", refused.szPath, refused.szReason);
        bEgtbFound = 0;
        return;
    }

    // Adding folders may move the list: keep the handle that comes back.
    egtbPaths = tbpaths_init();
    egtbPaths = tbpaths_add(egtbPaths, egtbFolder);
    tb_init(0, nEgtbCompression, egtbPaths);
    tbcache_init(EGTB_CACHE_BYTES, EGTB_WDL_FRACTION);
    tbstats_reset();

    // Each sample overwrites bEgtbFound, so the five-man sample decides.
    for (const SampleProbe& sample : sampleProbes) {
        WriteLog("%s", sample.szHeader);
        unsigned info = 0, plies = 0;
        bEgtbFound = ProbeLibrary(sample.lists, 0, info, plies);
        if (!bEgtbFound) {
            WriteLog("Tablebase info not available\n\n");
            continue;
        }
        if (info != tb_DRAW && info != tb_WMATE && info != tb_BMATE) {
            // The samples are legal positions: other answers mean broken
            // tables, and the engine plays without them.
            WriteLog("Gaviota Tablebases found, sample position shows ");
            WriteLog("FATAL ERROR, This should never be reached\n");
            printf("# tablebases give no result for a sample position, playing without tablebases\n");
            CloseTablebases();
            return;
        }
        int whiteToMove = sample.lists.nSide == tb_WHITE_TO_MOVE;
        WriteLog("Gaviota Tablebases found, sample position shows ");
        if (info == tb_DRAW) {
            WriteLog("Draw\n");
        } else if (info == tb_WMATE) {
            if (whiteToMove) WriteLog("White mates, plies=%u\n", plies);
            else WriteLog("Black is mated, plies=%u\n", plies);
        } else {
            if (whiteToMove) WriteLog("White is mated, plies=%u\n", plies);
            else WriteLog("Black mates, plies=%u\n", plies);
        }
        WriteLog("\n");
    }
}

int ProbeTablebases(const Position& pos, int soft) {
    if (!bEgtbFound) return -1;

    // The tables hold positions with one king a side; a board set up without
    // them would come back as a draw.
    if (PopCount(pos.bbPieces[KING][WHITE]) != 1 || PopCount(pos.bbPieces[KING][BLACK]) != 1) return 1;
    ProbeLists lists;
    if (!MakeProbeLists(pos, lists)) return 1;

    unsigned info = 0, plies = 0;
    if (!ProbeLibrary(lists, soft, info, plies)) return 1;
    int mates = MATE_SCORE - (int)plies;
    switch (info) {
    case tb_DRAW:
        return 0;
    case tb_WMATE:
        return pos.nSideToMove == WHITE ? mates : -mates;
    case tb_BMATE:
        return pos.nSideToMove == BLACK ? mates : -mates;
    case tb_FORBID:
        // An illegal position (the side not to move in check, kings side by
        // side, a pawn on the first or last rank) has no result.
        return 1;
    default:
        printf("#FATAL ERROR, This should never be reached\n");
        return 1;
    }
}

void CloseTablebases() {
    bEgtbFound = 0;
    if (!egtbPaths) return;
    tbcache_done();
    tb_done();
    egtbPaths = tbpaths_done(egtbPaths);
}
