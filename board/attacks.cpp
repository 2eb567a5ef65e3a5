/*
 * Fills the lookup tables for piece attacks, pawn masks and lines between squares, and uses them
 * to tell which pieces hit a square. InitAttackTables has to run before any lookup, since
 * BishopAttacks and RookAttacks go through block pointers that are null until then. Inside it the
 * order counts: single-square bits and slider blocks come first, because the ray, between and line
 * tables are built from them. AttackersOf combines the finished tables with a position's piece
 * sets, and InCheck asks it about the king's square.
 */
#include "board/attacks.h"

// Multipliers and shifts of the sliding-attack lookup, row by row from a8.
// The rank-1 rook shifts give some squares fewer index bits than their masks
// have squares; occupancies that share an index there share their attacks.
const uint64_t bishopMagic[64] = {
    0x0002020202020200ULL, 0x0002020202020000ULL, 0x0004010202000000ULL, 0x0004040080000000ULL, 0x0001104000000000ULL, 0x0000821040000000ULL, 0x0000410410400000ULL, 0x0000104104104000ULL,
    0x0000040404040400ULL, 0x0000020202020200ULL, 0x0000040102020000ULL, 0x0000040400800000ULL, 0x0000011040000000ULL, 0x0000008210400000ULL, 0x0000004104104000ULL, 0x0000002082082000ULL,
    0x0004000808080800ULL, 0x0002000404040400ULL, 0x0001000202020200ULL, 0x0000800802004000ULL, 0x0000800400A00000ULL, 0x0000200100884000ULL, 0x0000400082082000ULL, 0x0000200041041000ULL,
    0x0002080010101000ULL, 0x0001040008080800ULL, 0x0000208004010400ULL, 0x0000404004010200ULL, 0x0000840000802000ULL, 0x0000404002011000ULL, 0x0000808001041000ULL, 0x0000404000820800ULL,
    0x0001041000202000ULL, 0x0000820800101000ULL, 0x0000104400080800ULL, 0x0000020080080080ULL, 0x0000404040040100ULL, 0x0000808100020100ULL, 0x0001010100020800ULL, 0x0000808080010400ULL,
    0x0000820820004000ULL, 0x0000410410002000ULL, 0x0000082088001000ULL, 0x0000002011000800ULL, 0x0000080100400400ULL, 0x0001010101000200ULL, 0x0002020202000400ULL, 0x0001010101000200ULL,
    0x0000410410400000ULL, 0x0000208208200000ULL, 0x0000002084100000ULL, 0x0000000020880000ULL, 0x0000001002020000ULL, 0x0000040408020000ULL, 0x0004040404040000ULL, 0x0002020202020000ULL,
    0x0000104104104000ULL, 0x0000002082082000ULL, 0x0000000020841000ULL, 0x0000000000208800ULL, 0x0000000010020200ULL, 0x0000000404080200ULL, 0x0000040404040400ULL, 0x0002020202020200ULL,
};

const uint64_t rookMagic[64] = {
    0x0080001020400080ULL, 0x0040001000200040ULL, 0x0080081000200080ULL, 0x0080040800100080ULL, 0x0080020400080080ULL, 0x0080010200040080ULL, 0x0080008001000200ULL, 0x0080002040800100ULL,
    0x0000800020400080ULL, 0x0000400020005000ULL, 0x0000801000200080ULL, 0x0000800800100080ULL, 0x0000800400080080ULL, 0x0000800200040080ULL, 0x0000800100020080ULL, 0x0000800040800100ULL,
    0x0000208000400080ULL, 0x0000404000201000ULL, 0x0000808010002000ULL, 0x0000808008001000ULL, 0x0000808004000800ULL, 0x0000808002000400ULL, 0x0000010100020004ULL, 0x0000020000408104ULL,
    0x0000208080004000ULL, 0x0000200040005000ULL, 0x0000100080200080ULL, 0x0000080080100080ULL, 0x0000040080080080ULL, 0x0000020080040080ULL, 0x0000010080800200ULL, 0x0000800080004100ULL,
    0x0000204000800080ULL, 0x0000200040401000ULL, 0x0000100080802000ULL, 0x0000080080801000ULL, 0x0000040080800800ULL, 0x0000020080800400ULL, 0x0000020001010004ULL, 0x0000800040800100ULL,
    0x0000204000808000ULL, 0x0000200040008080ULL, 0x0000100020008080ULL, 0x0000080010008080ULL, 0x0000040008008080ULL, 0x0000020004008080ULL, 0x0000010002008080ULL, 0x0000004081020004ULL,
    0x0000204000800080ULL, 0x0000200040008080ULL, 0x0000100020008080ULL, 0x0000080010008080ULL, 0x0000040008008080ULL, 0x0000020004008080ULL, 0x0000800100020080ULL, 0x0000800041000080ULL,
    0x00FFFCDDFCED714AULL, 0x007FFCDDFCED714AULL, 0x003FFFCDFFD88096ULL, 0x0000040810002101ULL, 0x0001000204080011ULL, 0x0001000204000801ULL, 0x0001000082000401ULL, 0x0001FFFAABFAD1A2ULL,
};

// A shift of 64 - n leaves n index bits, so the square owns 2^n entries: 58 gives 64, 55 gives
// 512. Over the board that makes 4*64 + 44*32 + 12*128 + 4*512 = 5248, the exact size of
// bishopAttackTable.
const int bishopShift[64] = {
    58, 59, 59, 59, 59, 59, 59, 58,
    59, 59, 59, 59, 59, 59, 59, 59,
    59, 59, 57, 57, 57, 57, 59, 59,
    59, 59, 57, 55, 55, 57, 59, 59,
    59, 59, 57, 55, 55, 57, 59, 59,
    59, 59, 57, 57, 57, 57, 59, 59,
    59, 59, 59, 59, 59, 59, 59, 59,
    58, 59, 59, 59, 59, 59, 59, 58,
};

const int rookShift[64] = {
    52, 53, 53, 53, 53, 53, 53, 52,
    53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 53, 53, 53, 53, 53,
};
const Bitboard fileMask[8] = {
    0x0101010101010101ULL, 0x0202020202020202ULL, 0x0404040404040404ULL, 0x0808080808080808ULL,
    0x1010101010101010ULL, 0x2020202020202020ULL, 0x4040404040404040ULL, 0x8080808080808080ULL,
};

const Bitboard rankMask[8] = {
    0x00000000000000FFULL, 0x000000000000FF00ULL, 0x0000000000FF0000ULL, 0x00000000FF000000ULL,
    0x000000FF00000000ULL, 0x0000FF0000000000ULL, 0x00FF000000000000ULL, 0xFF00000000000000ULL,
};

Bitboard bishopMask[64];
Bitboard rookMask[64];
Bitboard* bishopBlock[64];
Bitboard* rookBlock[64];
Bitboard bishopAttackTable[5248];
Bitboard rookAttackTable[102400];

Bitboard squareBit[64];
Bitboard knightAttacks[64];
Bitboard kingAttacks[64];
Bitboard passedMaskWhite[64];
Bitboard passedMaskBlack[64];
Bitboard pawnAttackers[2][64];
Bitboard rookRays[64];
Bitboard bishopRays[64];
Bitboard pawnMoves[2][64];
Bitboard betweenMask[64][64];
Bitboard lineMask[64][64];

static const int bishopSteps[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
static const int rookSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

static bool OnBoard(int row, int file) { return row >= 0 && row < 8 && file >= 0 && file < 8; }

// Walks the four rays from sq. With edges set, each ray stops one square short
// of the edge and ignores occupancy: that is the lookup mask.
static Bitboard WalkRays(int sq, const int steps[4][2], Bitboard occupancy, bool edges) {
    Bitboard set = 0;
    for (int d = 0; d < 4; d++) {
        int row = (sq >> 3) + steps[d][0];
        int file = (sq & 7) + steps[d][1];
        while (OnBoard(row, file)) {
            // A piece on the last square of a ray cannot shorten it, so leaving that square out
            // keeps the index small. A rook on a8 gets b8 to g8 and a7 to a2, 12 squares.
            if (edges && !OnBoard(row + steps[d][0], file + steps[d][1])) break;
            Bitboard bit = 1ULL << (row * 8 + file);
            set |= bit;
            // Tested after the bit is set, so the first occupied square belongs to the attacks,
            // whichever colour stands on it.
            if (occupancy & bit) break;
            row += steps[d][0];
            file += steps[d][1];
        }
    }
    return set;
}

// Steps in row and file rather than in square numbers, so a jump over the side edge is dropped
// instead of landing on another row. A knight on h1 (63) keeps just f2 (53) and g3 (46).
static Bitboard LeaperTargets(int sq, const int steps[8][2]) {
    Bitboard set = 0;
    for (int i = 0; i < 8; i++) {
        int row = (sq >> 3) + steps[i][0];
        int file = (sq & 7) + steps[i][1];
        if (OnBoard(row, file)) set |= 1ULL << (row * 8 + file);
    }
    return set;
}

// Cuts the shared table into consecutive blocks, one per square, and fills each by trying every
// occupancy of that square's mask. Magic and shift must belong to the same piece as steps.
static void FillSliderBlocks(const int steps[4][2], Bitboard* table, Bitboard* block[64], Bitboard mask[64],
                             const uint64_t magic[64], const int shift[64]) {
    Bitboard* next = table;
    for (int sq = 0; sq < 64; sq++) {
        mask[sq] = WalkRays(sq, steps, 0, true);
        block[sq] = next;
        next += 1ULL << (64 - shift[sq]);

        // Twelve is the largest mask, a rook's in a corner; a bishop's has at most nine squares.
        int maskSquares[12];
        int m = 0;
        for (Bitboard b = mask[sq]; b; b &= b - 1) maskSquares[m++] = __builtin_ctzll(b);
        // Bit j of k puts a piece on the j-th mask square, so k = 5 occupies the first and third,
        // and the loop covers all 2^m subsets.
        for (uint32_t k = 0; k < (1u << m); k++) {
            Bitboard occupancy = 0;
            for (int j = 0; j < m; j++)
                if (k & (1u << j)) occupancy |= 1ULL << maskSquares[j];
            // The index must be formed just as BishopAttacks and RookAttacks form it; no masking
            // is needed here because occupancy holds mask squares alone. Unlike the mask, the
            // stored rays run to the edge.
            block[sq][(occupancy * magic[sq]) >> shift[sq]] = WalkRays(sq, steps, occupancy, false);
        }
    }
}

void InitAttackTables() {
    static const int knightSteps[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2}, {1, -2}, {1, 2}, {2, -1}, {2, 1}};
    static const int kingSteps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

    for (int sq = 0; sq < 64; sq++) squareBit[sq] = 1ULL << sq;

    FillSliderBlocks(bishopSteps, bishopAttackTable, bishopBlock, bishopMask, bishopMagic, bishopShift);
    FillSliderBlocks(rookSteps, rookAttackTable, rookBlock, rookMask, rookMagic, rookShift);

    for (int sq = 0; sq < 64; sq++) {
        knightAttacks[sq] = LeaperTargets(sq, knightSteps);
        kingAttacks[sq] = LeaperTargets(sq, kingSteps);
    }

    for (int sq = 0; sq < 64; sq++) {
        int row = sq >> 3, file = sq & 7;
        // The neighbour files count because a pawn there could stop the passer by capturing. For
        // White on e4 the set is d, e and f on ranks 5 to 8, 12 squares.
        Bitboard files = fileMask[file];
        if (file > 0) files |= fileMask[file - 1];
        if (file < 7) files |= fileMask[file + 1];
        Bitboard ahead = 0, behind = 0;  // ranks in front as seen by White, and by Black
        for (int r = 0; r < row; r++) ahead |= rankMask[r];
        for (int r = row + 1; r < 8; r++) behind |= rankMask[r];
        passedMaskWhite[sq] = files & ahead;
        passedMaskBlack[sq] = files & behind;
    }

    // A White pawn attacks upward (toward row 0), so its attackers of a square
    // stand one row below; it never stands on rank 1, hence rows 0..5 only.
    for (int sq = 0; sq < 64; sq++) {
        int row = sq >> 3, file = sq & 7;
        pawnAttackers[WHITE][sq] = 0;
        pawnAttackers[BLACK][sq] = 0;
        for (int df = -1; df <= 1; df += 2) {
            if (file + df < 0 || file + df > 7) continue;
            if (row <= 5) pawnAttackers[WHITE][sq] |= 1ULL << ((row + 1) * 8 + file + df);
            // The mirror case: a Black pawn never stands on rank 8, hence rows 2..7. For e4 (36)
            // White's attackers are d3 (43) and f3 (45), Black's d5 (27) and f5 (29).
            if (row >= 2) pawnAttackers[BLACK][sq] |= 1ULL << ((row - 1) * 8 + file + df);
        }
    }

    for (int sq = 0; sq < 64; sq++) {
        int row = sq >> 3, file = sq & 7;
        for (int c = WHITE; c <= BLACK; c++) {
            pawnMoves[c][sq] = 0;
            if (row == 0 || row == 7) continue;
            int forward = c == WHITE ? -1 : 1;
            int next = row + forward;
            pawnMoves[c][sq] |= 1ULL << (next * 8 + file);
            if (file > 0) pawnMoves[c][sq] |= 1ULL << (next * 8 + file - 1);
            if (file < 7) pawnMoves[c][sq] |= 1ULL << (next * 8 + file + 1);
            // From e2 (52) White gets e3 (44), d3 (43), f3 (45) and e4 (36). Occupancy plays no
            // part in this set.
            if ((c == WHITE && row == 6) || (c == BLACK && row == 1))
                pawnMoves[c][sq] |= 1ULL << ((row + 2 * forward) * 8 + file);
        }
    }

    for (int sq = 0; sq < 64; sq++) {
        rookRays[sq] = (rankMask[sq >> 3] | fileMask[sq & 7]) & ~squareBit[sq];
        // An empty occupancy times any magic is 0, so entry 0 of a block holds the reach on a bare
        // board.
        bishopRays[sq] = bishopBlock[sq][0];
    }

    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++) {
            betweenMask[a][b] = lineMask[a][b] = 0;
            if (a == b) continue;
            Bitboard bBit = squareBit[b];
            if (bishopRays[a] & bBit) {
                // Each ray stops at the other square, so the overlap is what lies strictly
                // between: a8 and d5 leave b7 and c6, neighbours leave nothing.
                betweenMask[a][b] = BishopAttacks(a, bBit) & BishopAttacks(b, squareBit[a]);
                // Each ray set lacks its own square, so both ends are added back to complete the
                // line.
                lineMask[a][b] = (bishopRays[a] & bishopRays[b]) | squareBit[a] | bBit;
            } else if (rookRays[a] & bBit) {
                betweenMask[a][b] = RookAttacks(a, bBit) & RookAttacks(b, squareBit[a]);
                lineMask[a][b] = (rookRays[a] & rookRays[b]) | squareBit[a] | bBit;
            }
        }
}

// Looks outward from sq: a knight, king or slider on sq would reach just the squares from which
// its like reaches sq. Pawns attack one way only, so their table is indexed by the attacker's
// colour. Sliders stop at the first piece, so one lined up behind another is not counted.
Bitboard AttackersOf(const Position& pos, int sq, int c) {
    Bitboard occupancy = pos.bbAll;
    Bitboard diagonal = pos.bbPieces[BISHOP][c] | pos.bbPieces[QUEEN][c];
    Bitboard straight = pos.bbPieces[ROOK][c] | pos.bbPieces[QUEEN][c];
    return (knightAttacks[sq] & pos.bbPieces[KNIGHT][c]) | (kingAttacks[sq] & pos.bbPieces[KING][c]) |
           (BishopAttacks(sq, occupancy) & diagonal) | (RookAttacks(sq, occupancy) & straight) |
           (pawnAttackers[c][sq] & pos.bbPieces[PAWN][c]);
}

// Here c is the side whose king is tested and 1 - c its opponent. Of two kings, LowestBit picks
// the one with the lower square number.
int InCheck(const Position& pos, int c) {
    return AttackersOf(pos, LowestBit(pos.bbPieces[KING][c]), 1 - c) != 0;
}
