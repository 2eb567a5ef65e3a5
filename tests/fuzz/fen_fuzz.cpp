// The FEN reader on any text, as Chess960 reads it when the text begins with
// "960 ". A position it accepts is a sound record that
// the writer gives back, the generator and make/unmake walk (checking the
// record after every move), the evaluation scores, and a short search plays
// a legal move from, as setboard, sd and go would.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/castling.h"
#include "board/fen.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "board/game.h"
#include "eval/eval.h"
#include "eval/tables.h"
#include "search/hash.h"
#include "search/root.h"
#include "search/search.h"

// A finding ends the fuzzer at the line that found it.
#define CHECK(condition) \
    if (!(condition)) abort()

// Positions full of queens make even a shallow search explode: each search
// stops after a few thousand nodes, as the clock would stop it.
const uint64_t MAX_SEARCH_NODES = 20000;

static void StopLongSearch() {
    if (mainThread.nNodes > MAX_SEARCH_NODES) nEngineCommand = COMMAND_STOP;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitAttackTables();
    nHashEntries = 65536;  // one megabyte: every input starts with cleared tables
    if (!AllocateHashTables()) abort();
    // The search does without the evaluation and pawn tables; clearing them
    // for every input would take most of the time.
    ReleaseEvalTables();
    return 0;
}

static bool SamePosition(const Position& a, const Position& b) {
    for (int right : {CASTLE_WK, CASTLE_WQ, CASTLE_BK, CASTLE_BQ})
        if ((a.nCastle & right) && a.castleRook[CastleIndex(right)] != b.castleRook[CastleIndex(right)]) return false;
    return std::memcmp(a.board, b.board, sizeof a.board) == 0 && a.nSideToMove == b.nSideToMove &&
           a.nCastle == b.nCastle && a.nEpSquare == b.nEpSquare && a.sig == b.sig;
}

static bool IsLegal(const Position& pos, const Move& move) {
    Move list[MAX_MOVES];
    uint16_t count;
    GenerateMoves(pos, list, count, 0);
    for (int i = 0; i < count; i++)
        if (list[i].from == move.from && list[i].to == move.to && list[i].nFlags == move.nFlags) return true;
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bChess960 = size >= 4 && std::memcmp(data, "960 ", 4) == 0;
    if (bChess960) {
        data += 4;
        size -= 4;
    }
    // setboard hands over what is left of a line of 255 characters
    if (size > 245) return 0;
    char szFen[256];
    std::memcpy(szFen, data, size);
    szFen[size] = 0;

    Position pos;
    if (ReadFen(szFen, pos) != 0) return 0;
    CompletePosition(pos);
    CHECK(PositionIsConsistent(pos));

    char szWritten[96];
    WriteFen(pos, szWritten);
    CHECK(std::strlen(szWritten) <= 85);
    Position again;
    CHECK(ReadFen(szWritten, again) == 0);
    CompletePosition(again);
    CHECK(SamePosition(pos, again));

    Position walked = pos;
    Perft(2, walked, nullptr);
    CHECK(std::memcmp(&pos, &walked, sizeof pos) == 0);
    Evaluate(pos, -INFINITE_SCORE, INFINITE_SCORE);

    ForgetGame();
    CHECK(SetupGameFromFen(searchRoot, szFen) == 0);
    nEngineMode = ENGINE_THINKING;
    nEngineCommand = COMMAND_NONE;
    ResetLimits();
    limits.bFixedDepth = 1;
    limits.nPollMask = 1023;
    inputHook = StopLongSearch;
    ResetSearch();
    for (mainThread.nIterationDepth = 1; mainThread.nIterationDepth <= 3 && nEngineCommand == COMMAND_NONE; mainThread.nIterationDepth++)
        SearchRoot(mainThread, mainThread.nIterationDepth);
    if (mainThread.rootLine.nCount > 0) CHECK(IsLegal(searchRoot.position, mainThread.rootLine.moves[0]));
    nEngineMode = ENGINE_IDLE;
    return 0;
}
