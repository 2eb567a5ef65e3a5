#include "search/genfens.h"

#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "egtb/egtb.h"
#include "egtb/syzygy.h"
#include "search/deepening.h"
#include "search/level.h"
#include "search/search.h"

uint64_t NextOpeningChance(uint64_t& chance) {
    uint64_t x = chance += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// A number from 0 to n - 1, the high half of the next number scaled.
static uint32_t ChanceBelow(uint64_t& chance, uint32_t n) {
    return (uint32_t)(((NextOpeningChance(chance) >> 32) * n) >> 32);
}

// Plays the plies at random, each among the legal moves; 0 when a position
// on the way, or the last, has none, or the history is full.
static int PlayRandomPlies(Game& game, int plies, uint64_t& chance) {
    for (int i = 0; i < plies; i++) {
        Move list[MAX_MOVES];
        uint16_t count;
        GenerateMoves(game.position, list, count, 0);
        if (count == 0 || game.nGameMove >= GAME_HISTORY_SIZE) return 0;
        Move move = list[ChanceBelow(chance, count)];
        MakeMove(move, game.position);
        RecordMove(game, move);
    }
    return CountMoves(game.position) > 0;
}

// The score of a search of the game to OPENING_CHECK_DEPTH, the side to
// move's view.
static int VetOpening(const Game& game) {
    ResetLimits();
    limits.bFixedDepth = 1;
    limits.nMaxDepth = OPENING_CHECK_DEPTH;
    limits.nPollMask = -1;  // the count never meets it: nothing is read from input
    BeginLevelSearch(false);
    rootMoves.nCount = 0;
    nEngineMode = ENGINE_THINKING;
    nEngineCommand = COMMAND_NONE;
    return Think(game, 1).nScore;
}

int GenerateOpenings(int count, uint64_t seed, const char* const* starts, int startCount,
                     int (*onOpening)(const Game& game)) {
    // what the vetting searches leave alone, as the front end had it
    const SearchLimits savedLimits = limits;
    const RootMoves savedRootMoves = rootMoves;
    const int savedEgtb = bEgtbFound, savedSyzygyMen = nSyzygyMen, savedThreads = nThreads, savedLines = nMultiPv;
    void (*savedInputHook)() = inputHook;
    void (*savedReportHook)(const SearchReport&) = reportHook;
    void (*savedRootMoveHook)(const Move&, int) = rootMoveHook;
    void (*savedWaitHook)(int) = waitHook;
    const int savedMode = nEngineMode;
    inputHook = nullptr;
    reportHook = nullptr;
    rootMoveHook = nullptr;
    waitHook = nullptr;
    bEgtbFound = 0;
    nSyzygyMen = 0;
    nThreads = 1;
    nMultiPv = 1;

    static Game game;
    uint64_t chance = seed;
    int made = 0;
    for (int inVain = 0; made < count && inVain < OPENING_TRIES_IN_VAIN; inVain++) {
        int plies = OPENING_PLIES;
        if (startCount > 0) {
            if (SetupGameFromFen(game, starts[ChanceBelow(chance, (uint32_t)startCount)]) != 0) continue;
            plies = OPENING_BOOK_PLIES;
        } else {
            SetupGameFromFen(game, START_FEN);
        }
        plies += (int)ChanceBelow(chance, 2);
        if (!PlayRandomPlies(game, plies, chance)) continue;
        const int score = VetOpening(game);
        if (score <= -OPENING_SCORE_LIMIT || score >= OPENING_SCORE_LIMIT) continue;
        if (!onOpening(game)) continue;
        made++;
        inVain = -1;
    }

    nEngineMode = savedMode;
    nEngineCommand = COMMAND_NONE;
    limits = savedLimits;
    rootMoves = savedRootMoves;
    bEgtbFound = savedEgtb;
    nSyzygyMen = savedSyzygyMen;
    nThreads = savedThreads;
    nMultiPv = savedLines;
    inputHook = savedInputHook;
    reportHook = savedReportHook;
    rootMoveHook = savedRootMoveHook;
    waitHook = savedWaitHook;
    return made;
}
