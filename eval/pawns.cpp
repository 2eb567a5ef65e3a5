#include "eval/pawns.h"

#include "board/attacks.h"
#include "core/log.h"
#include "core/table.h"

// Passed-pawn bonus by rank index (rank 8 first).
const int passedBonusWhite[8] = {0, 80, 45, 25, 15, 5, 3, 0};
const int passedBonusBlack[8] = {0, 3, 5, 15, 25, 45, 80, 0};

// By how many steps the own king is nearer a passer than the enemy king.
const int kingRaceBonus[7] = {0, 0, 3, 7, 13, 21, 31};

// Two king distances can differ by up to 14 steps; any lead past the table
// earns its last entry.
const int KING_RACE_MAX_LEAD = 6;

const int DOUBLED_PAWNS = 20;        // per file with two or more
const int TRIPLED_PAWNS = 50;        // on top of the doubling, per file with three or more
const int DOUBLED_OPPOSED = 20;      // an enemy pawn stands in front of the front pawn of the file
const int ISOLATED_PAWN = 5;         // per pawn on a file without own neighbours
const int PROTECTED_PASSER = 15;
const int CONNECTED_PASSER = 50;
const int HEAVY_BEHIND_PASSER = 20;  // own rook or queen behind the passer on its file
const int RUNAWAY_PASSER = 400;      // the enemy king cannot catch it

const uint64_t PAWN_SLOT_MASK = PAWN_HASH_ENTRIES - 1;

static inline int HighestBit(Bitboard b) { return 63 - __builtin_clzll(b); }

static inline const Bitboard* PassedMasks(int colour) { return colour == WHITE ? passedMaskWhite : passedMaskBlack; }

static inline int RaceBonus(int nLead) {
    return kingRaceBonus[nLead < KING_RACE_MAX_LEAD ? nLead : KING_RACE_MAX_LEAD];
}

// Only the front pawn of a file is scored as a passer.
static inline bool IsLeadingPasser(int s, int colour, Bitboard bbOwn, Bitboard bbEnemy) {
    const Bitboard ahead = PassedMasks(colour)[s];
    return (bbEnemy & ahead) == 0 && (bbOwn & ahead & fileMask[s & 7]) == 0;
}

// Doubled, tripled and isolated pawns of one side, as a positive penalty.
static int FilePenalty(int colour, Bitboard bbOwn, Bitboard bbEnemy) {
    int count[10] = {};  // count[f + 1] for file f; the ends stand for the missing files
    for (int f = 0; f < 8; f++) count[f + 1] = PopCount(bbOwn & fileMask[f]);

    int penalty = 0;
    for (int f = 0; f < 8; f++) {
        const int n = count[f + 1];
        if (n == 0) continue;
        if (n >= 2) {
            penalty += DOUBLED_PAWNS;
            if (n >= 3) penalty += TRIPLED_PAWNS;
            const Bitboard bbFile = bbOwn & fileMask[f];
            const int front = colour == WHITE ? LowestBit(bbFile) : HighestBit(bbFile);
            if (bbEnemy & PassedMasks(colour)[front] & fileMask[f]) penalty += DOUBLED_OPPOSED;
        }
        if (count[f] == 0 && count[f + 2] == 0) penalty += ISOLATED_PAWN * n;
    }
    return penalty;
}

// Passer terms of one side, from its own view, that the pawn key fully
// determines: bonus by rank, protection, connection, rook or queen behind,
// and the race of the two kings.
static int PasserTerms(const Position& pos, int us) {
    const int them = us ^ 1;
    const Bitboard bbOwn = pos.bbPieces[PAWN][us];
    const Bitboard bbEnemy = pos.bbPieces[PAWN][them];
    const Bitboard bbHeavy = pos.bbPieces[ROOK][us] | pos.bbPieces[QUEEN][us];
    const int sqOwnKing = LowestBit(pos.bbPieces[KING][us]);
    const int sqEnemyKing = LowestBit(pos.bbPieces[KING][them]);
    const int* bonus = us == WHITE ? passedBonusWhite : passedBonusBlack;
    const int startRow = us == WHITE ? 6 : 1;
    const Bitboard* passed = PassedMasks(us);

    int score = 0;
    for (Bitboard b = bbOwn; b;) {
        const int s = LowestBit(PopLowestBit(b));
        if (!IsLeadingPasser(s, us, bbOwn, bbEnemy)) continue;
        const int f = s & 7;
        score += bonus[s >> 3];
        // A passer that has not moved yet earns nothing more.
        if ((s >> 3) == startRow) continue;

        // pawnAttackers holds the squares diagonally behind, none off the board.
        if (bbOwn & pawnAttackers[us][s]) score += PROTECTED_PASSER;

        if ((f > 0 && (bbOwn & squareBit[s - 1]) && (bbEnemy & passed[s - 1]) == 0) ||
            (f < 7 && (bbOwn & squareBit[s + 1]) && (bbEnemy & passed[s + 1]) == 0))
            score += CONNECTED_PASSER;

        // The heavy piece nearest the own back rank decides.
        const Bitboard bbHeavyOnFile = bbHeavy & fileMask[f];
        if (bbHeavyOnFile) {
            const int sqHeavy = us == WHITE ? HighestBit(bbHeavyOnFile) : LowestBit(bbHeavyOnFile);
            if (us == WHITE ? sqHeavy > s : sqHeavy < s) score += HEAVY_BEHIND_PASSER;
        }

        const int dOwn = Distance(sqOwnKing, s), dEnemy = Distance(sqEnemyKing, s);
        if (dOwn < dEnemy) score += RaceBonus(dEnemy - dOwn);
        if (dEnemy < dOwn) score -= RaceBonus(dOwn - dEnemy);
    }
    return score;
}

// Passers of one side that the enemy king cannot reach before they promote,
// with only kings and pawns on the board; from the side's own view.
static int RunawayTerms(const Position& pos, int us) {
    const int them = us ^ 1;
    const Bitboard bbOwn = pos.bbPieces[PAWN][us];
    const Bitboard bbEnemy = pos.bbPieces[PAWN][them];
    const int sqEnemyKing = LowestBit(pos.bbPieces[KING][them]);
    const int startRow = us == WHITE ? 6 : 1;
    // The enemy king gains a step when it moves first.
    const int tempo = pos.nSideToMove == them ? 1 : 0;

    int score = 0;
    for (Bitboard b = bbOwn; b;) {
        const int s = LowestBit(PopLowestBit(b));
        const int row = s >> 3;
        if (row == startRow || !IsLeadingPasser(s, us, bbOwn, bbEnemy)) continue;
        const int sqPromotion = us == WHITE ? (s & 7) : 56 + (s & 7);
        const int steps = us == WHITE ? row : 7 - row;
        if (Distance(sqEnemyKing, sqPromotion) - steps - tempo > 0) score += RUNAWAY_PASSER;
    }
    return score;
}

int EvaluatePawns(const Position& pos, uint64_t pawnKey) { return EvaluatePawns(pos, pawnKey, idleEvalCounters); }

int EvaluatePawns(const Position& pos, uint64_t pawnKey, EvalCounters& counters) {
    // probe
    TableSlot* slot = nullptr;
    if (pawnTable) {
        slot = &pawnTable[pawnKey & PAWN_SLOT_MASK];
        if (bLog) counters.nPawnProbes++;
        const ScoreEntry stored = ReadScoreSlot(*slot);
        if (stored.key == pawnKey) {
            if (bLog) counters.nPawnHits++;
            return stored.score;
        }
    }

    const Bitboard bbWhite = pos.bbPieces[PAWN][WHITE], bbBlack = pos.bbPieces[PAWN][BLACK];
    int score = 0;
    if (bbWhite) score += PasserTerms(pos, WHITE) - FilePenalty(WHITE, bbWhite, bbBlack);
    if (bbBlack) score -= PasserTerms(pos, BLACK) - FilePenalty(BLACK, bbBlack, bbWhite);
    const Bitboard bbKingsAndPawns = pos.bbPieces[KING][WHITE] | pos.bbPieces[KING][BLACK] | bbWhite | bbBlack;
    if (bbKingsAndPawns == pos.bbAll) score += RunawayTerms(pos, WHITE) - RunawayTerms(pos, BLACK);

    // store: the whole score, runaway passers included. The side to move and
    // the minor pieces, on which those depend, are not in the pawn key, so
    // positions that differ only in them share the score stored first.
    if (slot) {
        if (bLog) counters.nPawnSaves++;
        if (ReadScoreSlot(*slot).key == pawnKey) {
            if (bLog) counters.nPawnBails++;
        } else {
            WriteScoreSlot(*slot, pawnKey, score);
            MarkTablesUsed();
        }
    }
    return score;
}
