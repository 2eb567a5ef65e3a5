#include "board/movegen.h"

#include <cstddef>
#include <cstring>

#include "board/attacks.h"
#include "board/castling.h"

// Capture scores put the captures above the quiet moves (see ORDER_CAPTURE);
// among captures the most valuable victim first and, for equal victims, the
// cheapest attacker.
const int EP_SCORE = 15 * 100 + ORDER_CAPTURE;
const Bitboard PROMOTION_RANKS = 0xFF000000000000FFULL;

static constexpr int CaptureScore(int victimType, int attackerType) {
    return 16 * pieceValue[victimType] - pieceValue[attackerType] + ORDER_CAPTURE;
}

// By attacker type and victim type, where victim type 0 stands for an empty
// square (the fast path never sees a king as a victim).
struct CaptureScoreTable {
    int score[6][8];
};

static constexpr CaptureScoreTable MakeCaptureScores() {
    CaptureScoreTable t{};
    for (int attacker = KING; attacker <= PAWN; attacker++)
        for (int victim = QUEEN; victim <= PAWN; victim++) t.score[attacker][victim] = CaptureScore(victim, attacker);
    return t;
}

static constexpr CaptureScoreTable captureScoreTable = MakeCaptureScores();
static constexpr const auto& captureScores = captureScoreTable.score;

static inline int PopSquare(Bitboard& b) {
    int sq = __builtin_ctzll(b);
    b &= b - 1;
    return sq;
}

// Appends one move unless the list is full: a position set up by hand can have
// more moves than any game reaches, and the list must never overflow.
static inline void Append(Move* list, int& n, int from, int to, int flags, int score) {
    if (n >= MAX_MOVES) return;
    Move& m = list[n++];
    m.nScore = score;
    m.nFlags = (uint16_t)flags;
    m.from = (uint8_t)from;
    m.to = (uint8_t)to;
}

// Plays the move on a copy of the bitboards and asks both kings: MF_ILLEGAL
// when the mover's king is attacked afterwards, else MF_CHECK when the other
// king is. Everything the move changes counts, rook and en-passant pawn included.
static int FlagsByTrial(const Position& pos, int from, int to, int flags) {
    Position trial;
    const int s = pos.nSideToMove, o = 1 - s;
    for (int type = KING; type <= PAWN; type++) {
        trial.bbPieces[type][WHITE] = pos.bbPieces[type][WHITE];
        trial.bbPieces[type][BLACK] = pos.bbPieces[type][BLACK];
    }
    const int mover = TypeOf(pos.board[from]);
    const Bitboard fromBit = 1ULL << from, toBit = 1ULL << to;
    if (pos.board[to] != 0) trial.bbPieces[TypeOf(pos.board[to])][o] &= ~toBit;
    // Apart, not or-ed: a Chess960 king may castle without moving, and its
    // rook land where it stood.
    trial.bbPieces[mover][s] ^= fromBit;
    trial.bbPieces[mover][s] ^= toBit;
    if (flags & MF_EP) trial.bbPieces[PAWN][o] &= ~(1ULL << pos.nEpSquare);
    if (flags & (MF_CASTLE_K | MF_CASTLE_Q)) {
        int rookFrom, rookTo;
        CastlingRookSquares(pos, s, (uint16_t)flags, rookFrom, rookTo);
        trial.bbPieces[ROOK][s] ^= 1ULL << rookFrom;
        trial.bbPieces[ROOK][s] ^= 1ULL << rookTo;
    }
    if (flags & MF_PROMOTION) {
        trial.bbPieces[PAWN][s] &= ~toBit;
        trial.bbPieces[flags & MF_PROMO_MASK][s] |= toBit;
    }
    trial.bbColour[WHITE] = trial.bbColour[BLACK] = 0;
    for (int type = KING; type <= PAWN; type++) {
        trial.bbColour[WHITE] |= trial.bbPieces[type][WHITE];
        trial.bbColour[BLACK] |= trial.bbPieces[type][BLACK];
    }
    trial.bbAll = trial.bbColour[WHITE] | trial.bbColour[BLACK];

    int kingSquare = mover == KING ? to : LowestBit(pos.bbPieces[KING][s]);
    if (AttackersOf(trial, kingSquare, o)) return MF_ILLEGAL;
    if (AttackersOf(trial, LowestBit(trial.bbPieces[KING][o]), s)) return MF_CHECK;
    return 0;
}

// The en-passant target of the side to move, or 64 when there is none. The
// pawn to be taken must be the opponent's: a text set up by hand can name a
// square whose pawn is the mover's own.
static inline int EpTarget(const Position& pos) {
    if (pos.nEpSquare == NO_EP) return 64;
    int s = pos.nSideToMove;
    if (pos.board[pos.nEpSquare] != PieceCode(1 - s, PAWN)) return 64;
    return s == WHITE ? pos.nEpSquare - 8 : pos.nEpSquare + 8;
}

// Every move is tried on the bitboards one by one. This serves the positions
// the fast path below leaves alone: a side without a king or with several,
// and a side to move that already attacks the other king.
int GenerateMovesByTrial(const Position& pos, Move list[], int capturesOnly) {
    const int s = pos.nSideToMove, o = 1 - s;
    const Bitboard own = pos.bbColour[s], enemy = pos.bbColour[o];
    int n = 0;

    auto add = [&](int from, int to, int flags, int score) {
        int verdict = FlagsByTrial(pos, from, to, flags);
        if (verdict != MF_ILLEGAL) Append(list, n, from, to, flags | verdict, score);
    };

    for (int type = KING; type <= KNIGHT; type++) {
        Bitboard movers = pos.bbPieces[type][s];
        while (movers) {
            int from = PopSquare(movers);
            Bitboard targets = type == KING     ? kingAttacks[from]
                               : type == QUEEN  ? RookAttacks(from, pos.bbAll) | BishopAttacks(from, pos.bbAll)
                               : type == ROOK   ? RookAttacks(from, pos.bbAll)
                               : type == BISHOP ? BishopAttacks(from, pos.bbAll)
                                                : knightAttacks[from];
            targets &= capturesOnly ? enemy : ~own;
            while (targets) {
                int to = PopSquare(targets);
                int victim = pos.board[to];
                if (victim == 0)
                    add(from, to, 0, 0);
                else if (TypeOf(victim) != KING)
                    add(from, to, MF_CAPTURE, CaptureScore(TypeOf(victim), type));
            }
        }
    }

    if (pos.nCastle != 0 && !pos.bInCheck && !capturesOnly && bChess960) {
        CastlingMove castlings[2];
        const int n = Chess960Castlings(pos, castlings);
        for (int i = 0; i < n; i++) add(castlings[i].nKingFrom, castlings[i].nKingTo, castlings[i].nFlag, 0);
    } else if (pos.nCastle != 0 && !pos.bInCheck && !capturesOnly) {
        const int base = s == WHITE ? 56 : 0;  // a1 or a8
        const int kingRight = s == WHITE ? CASTLE_WK : CASTLE_BK;
        const int queenRight = s == WHITE ? CASTLE_WQ : CASTLE_BQ;
        auto attacked = [&](int sq) { return AttackersOf(pos, sq, o) != 0; };
        if ((pos.nCastle & kingRight) && !pos.board[base + 5] && !pos.board[base + 6] && !attacked(base + 5) &&
            !attacked(base + 6))
            add(base + 4, base + 6, MF_CASTLE_K, 0);
        if ((pos.nCastle & queenRight) && !pos.board[base + 1] && !pos.board[base + 2] && !pos.board[base + 3] &&
            !attacked(base + 3) && !attacked(base + 2))
            add(base + 4, base + 2, MF_CASTLE_Q, 0);
    }

    const int epTarget = EpTarget(pos);
    Bitboard pawns = pos.bbPieces[PAWN][s];
    while (pawns) {
        int from = PopSquare(pawns);
        Bitboard targets = pawnMoves[s][from] & ~own;
        if (capturesOnly) targets &= ~(fileMask[from & 7] & ~PROMOTION_RANKS);
        while (targets) {
            int to = PopSquare(targets);
            int flags = 0, score = 0;
            if ((to & 7) != (from & 7)) {
                int victim = pos.board[to];
                if (victim != 0) {
                    if (TypeOf(victim) == KING) continue;
                    flags = MF_CAPTURE;
                    score = CaptureScore(TypeOf(victim), PAWN);
                } else if (to == epTarget) {
                    flags = MF_CAPTURE | MF_EP;
                    score = EP_SCORE;
                } else {
                    continue;
                }
            } else {
                if (pos.board[to] != 0) continue;
                if ((from - to == 16 || to - from == 16) && pos.board[(from + to) / 2] != 0) continue;
            }
            if ((1ULL << to) & PROMOTION_RANKS) {
                for (int p = QUEEN; p <= KNIGHT; p++) add(from, to, flags | MF_PROMOTION | p, score);
            } else {
                add(from, to, flags, score);
            }
        }
    }
    return n;
}

// The fast path writes a move's score, flags and squares with one store.
static_assert(offsetof(Move, nScore) + 4 == offsetof(Move, nFlags) && offsetof(Move, nFlags) + 2 == offsetof(Move, from) &&
              offsetof(Move, from) + 1 == offsetof(Move, to));

static inline void Put(Move& m, uint64_t fromBits, int to, uint32_t flags, int score) {
    uint64_t packed = (uint32_t)score | (uint64_t)flags << 32 | fromBits | (uint64_t)to << 56;
    std::memcpy(&m.nScore, &packed, sizeof packed);
}

// Chess960's castlings, out of the fast generator's way: whether one gives
// check is read off the board as it stands after the move, as for standard
// castling, with xor since the king or the rook may castle without moving.
__attribute__((noinline)) static Move* AddChess960Castlings(const Position& pos, Move* out) {
    const int s = pos.nSideToMove, o = 1 - s;
    const int ek = LowestBit(pos.bbPieces[KING][o]);
    const Bitboard ownDiagonal = pos.bbPieces[BISHOP][s] | pos.bbPieces[QUEEN][s];
    const Bitboard ownStraight = pos.bbPieces[ROOK][s] | pos.bbPieces[QUEEN][s];
    CastlingMove castlings[2];
    const int n = Chess960Castlings(pos, castlings);
    for (int i = 0; i < n; i++) {
        const CastlingMove& c = castlings[i];
        const Bitboard kingMove = (1ULL << c.nKingFrom) ^ (1ULL << c.nKingTo);
        const Bitboard rookMove = (1ULL << c.nRookFrom) ^ (1ULL << c.nRookTo);
        const Bitboard occAfter = pos.bbAll ^ kingMove ^ rookMove;
        uint32_t flag = c.nFlag;
        if ((RookAttacks(ek, occAfter) & (ownStraight ^ rookMove)) || (BishopAttacks(ek, occAfter) & ownDiagonal))
            flag |= MF_CHECK;
        Put(*out++, (uint64_t)c.nKingFrom << 48, c.nKingTo, flag, 0);
    }
    return out;
}

// Most moves any piece of the kind can have, for the room check.
static const int mostMoves[6] = {8, 27, 14, 13, 8, 12};

// Legal moves from pins and check masks instead of trying every move: a pinned
// piece stays on its line, a move in check lands on the checker or between,
// a king steps only where nothing attacks it with the king itself lifted. A
// move gives check when it lands on a checking square of its kind, or when it
// uncovers one of our sliders by leaving that slider's line to the king.
// Counting, it only counts the legal moves, for the last ply of perft: no
// move is written, and nothing about checks is worked out.
template <int s, bool Counting>
static void GenerateFast(const Position& pos, Move list[], uint16_t& count, int capturesOnly) {
    constexpr int o = 1 - s;
    const Bitboard own = pos.bbColour[s], enemy = pos.bbColour[o], occ = pos.bbAll;
    const Bitboard ownKing = pos.bbPieces[KING][s], enemyKing = pos.bbPieces[KING][o];

    // Squares from which each kind of piece of ours would attack the enemy king.
    const int ek = LowestBit(enemyKing);
    const Bitboard bishopChecks = BishopAttacks(ek, occ);
    const Bitboard rookChecks = RookAttacks(ek, occ);
    const Bitboard knightChecks = knightAttacks[ek];
    const Bitboard pawnChecks = pawnAttackers[s][ek];
    const Bitboard ownDiagonal = pos.bbPieces[BISHOP][s] | pos.bbPieces[QUEEN][s];
    const Bitboard ownStraight = pos.bbPieces[ROOK][s] | pos.bbPieces[QUEEN][s];

    bool regular = ownKing && !(ownKing & (ownKing - 1)) && enemyKing && !(enemyKing & (enemyKing - 1));
    if (regular && ((bishopChecks & ownDiagonal) | (rookChecks & ownStraight) |
                    (knightChecks & pos.bbPieces[KNIGHT][s]) | (pawnChecks & pos.bbPieces[PAWN][s]) |
                    (kingAttacks[ek] & ownKing)))
        regular = false;
    if (regular) {
        int room = mostMoves[KING] + 2;
        for (int type = QUEEN; type <= PAWN; type++) room += mostMoves[type] * PopCount(pos.bbPieces[type][s]);
        regular = room <= MAX_MOVES;
    }
    if (!regular) {
        count = (uint16_t)GenerateMovesByTrial(pos, list, capturesOnly);
        return;
    }

    const int k = LowestBit(ownKing);
    const Bitboard enemyDiagonal = pos.bbPieces[BISHOP][o] | pos.bbPieces[QUEEN][o];
    const Bitboard enemyStraight = pos.bbPieces[ROOK][o] | pos.bbPieces[QUEEN][o];

    // checks against us, and our pieces pinned to our king
    Bitboard checkers = (knightAttacks[k] & pos.bbPieces[KNIGHT][o]) | (pawnAttackers[o][k] & pos.bbPieces[PAWN][o]);
    Bitboard pinned = 0;
    Bitboard snipers = (bishopRays[k] & enemyDiagonal) | (rookRays[k] & enemyStraight);
    while (snipers) {
        int sq = PopSquare(snipers);
        Bitboard between = betweenMask[k][sq] & occ;
        if (between == 0)
            checkers |= 1ULL << sq;
        else if (!(between & (between - 1)) && (between & own))
            pinned |= between;
    }

    // our pieces whose move uncovers a check by one of our sliders
    Bitboard discoverers = 0;
    Bitboard batteries = Counting ? 0 : (bishopRays[ek] & ownDiagonal) | (rookRays[ek] & ownStraight);
    while (batteries) {
        int sq = PopSquare(batteries);
        Bitboard between = betweenMask[ek][sq] & occ;
        if (between && !(between & (between - 1)) && (between & own)) discoverers |= between;
    }

    Move* out = list;
    int counted = 0;  // while Counting

    // Checking squares of a piece on from: its kind's, plus every square off
    // its line to the enemy king when it uncovers a slider.
    auto checkMask = [&](int from, Bitboard direct) {
        return ((discoverers >> from) & 1) ? direct | ~lineMask[ek][from] : direct;
    };

    // Targets in ascending order. All are written as quiet moves first; then
    // the few captures and checks get their score and flags, found in the
    // batch by counting the targets below them.
    auto emitTargets = [&](int from, int type, Bitboard targets, Bitboard checks) {
        if constexpr (Counting) {
            counted += PopCount(targets);
            return;
        }
        Move* first = out;
        const uint64_t fromBits = (uint64_t)from << 48;
        for (Bitboard rest = targets; rest;) Put(*out++, fromBits, PopSquare(rest), 0, 0);
        Bitboard special = targets & (enemy | checks);
        while (special) {
            int to = PopSquare(special);
            Move& m = first[PopCount(targets & ((1ULL << to) - 1))];
            int victim = pos.board[to];
            m.nScore = captureScores[type][victim & 7];
            m.nFlags = (uint16_t)((victim ? MF_CAPTURE : 0) | ((checks >> to) & 1) << 7);
        }
    };

    const Bitboard targetsAllowed = capturesOnly ? enemy : ~own;

    // king
    {
        Bitboard targets = kingAttacks[k] & targetsAllowed;
        Bitboard safe = 0;
        const Bitboard occWithoutKing = occ ^ ownKing;
        while (targets) {
            int to = PopSquare(targets);
            Bitboard attackers = (knightAttacks[to] & pos.bbPieces[KNIGHT][o]) |
                                 (pawnAttackers[o][to] & pos.bbPieces[PAWN][o]) | (kingAttacks[to] & enemyKing) |
                                 (BishopAttacks(to, occWithoutKing) & enemyDiagonal) |
                                 (RookAttacks(to, occWithoutKing) & enemyStraight);
            if (attackers == 0) safe |= 1ULL << to;
        }
        emitTargets(k, KING, safe, checkMask(k, 0));
    }

    if (checkers & (checkers - 1)) {
        count = (uint16_t)(Counting ? counted : out - list);
        return;
    }

    // Where a non-king move must land: anywhere, or on the checker or between.
    Bitboard evasion = ~0ULL;
    if (checkers) evasion = checkers | betweenMask[k][LowestBit(checkers)];
    const Bitboard pieceTargets = targetsAllowed & evasion;

    const Bitboard typeChecks[5] = {0, bishopChecks | rookChecks, rookChecks, bishopChecks, knightChecks};
    for (int type = QUEEN; type <= KNIGHT; type++) {
        Bitboard movers = pos.bbPieces[type][s];
        while (movers) {
            int from = PopSquare(movers);
            Bitboard targets = type == QUEEN    ? RookAttacks(from, occ) | BishopAttacks(from, occ)
                               : type == ROOK   ? RookAttacks(from, occ)
                               : type == BISHOP ? BishopAttacks(from, occ)
                                                : knightAttacks[from];
            targets &= pieceTargets;
            if ((pinned >> from) & 1) targets &= lineMask[k][from];
            emitTargets(from, type, targets, checkMask(from, typeChecks[type]));
        }
    }

    // Castling never starts in check and the squares the king crosses are
    // tested, so it is legal; whether the rook or the king's step uncovers a
    // check is read off the board as it stands after the move.
    if (pos.nCastle != 0 && !pos.bInCheck && !capturesOnly) {
        const int base = s == WHITE ? 56 : 0;  // a1 or a8
        const int kingRight = s == WHITE ? CASTLE_WK : CASTLE_BK;
        const int queenRight = s == WHITE ? CASTLE_WQ : CASTLE_BQ;
        auto attacked = [&](int sq) { return AttackersOf(pos, sq, o) != 0; };
        auto castle = [&](int kingTo, int rookFrom, int rookTo, uint32_t flag) {
            if constexpr (Counting) {
                counted++;
                return;
            }
            const Bitboard rookMove = (1ULL << rookFrom) | (1ULL << rookTo);
            const Bitboard occAfter = occ ^ ownKing ^ (1ULL << kingTo) ^ rookMove;
            if ((RookAttacks(ek, occAfter) & (ownStraight ^ rookMove)) || (BishopAttacks(ek, occAfter) & ownDiagonal))
                flag |= MF_CHECK;
            Put(*out++, (uint64_t)k << 48, kingTo, flag, 0);
        };
        if (bChess960) {
            if constexpr (Counting) {
                CastlingMove castlings[2];
                counted += Chess960Castlings(pos, castlings);
            } else {
                out = AddChess960Castlings(pos, out);
            }
        } else {
            if ((pos.nCastle & kingRight) && !(occ & (3ULL << (base + 5))) && !attacked(base + 5) &&
                !attacked(base + 6))
                castle(base + 6, base + 7, base + 5, MF_CASTLE_K);
            if ((pos.nCastle & queenRight) && !(occ & (7ULL << (base + 1))) && !attacked(base + 3) &&
                !attacked(base + 2))
                castle(base + 2, base, base + 3, MF_CASTLE_Q);
        }
    }

    // pawns
    const int epTarget = EpTarget(pos);
    const Bitboard epBit = epTarget < 64 ? 1ULL << epTarget : 0;
    const Bitboard pushKeep = capturesOnly ? PROMOTION_RANKS : ~0ULL;
    const Bitboard doubleStepRank = s == WHITE ? rankMask[6] : rankMask[1];
    const Bitboard promotionRank = s == WHITE ? rankMask[1] : rankMask[6];
    // A pawn set up on the first or last rank has no moves; it stays out of
    // the shifts, which would step off the board.
    const Bitboard outerRanks = rankMask[0] | rankMask[7];
    const int forward = s == WHITE ? -8 : 8;
    const Bitboard pawns = pos.bbPieces[PAWN][s];

    // Most pawns take their pushes from shifts of the whole set, read back by
    // origin, and their captures from their own diagonals. Pawns that are
    // pinned, uncover a check, promote, may take en passant or stand where no
    // pawn moves go square by square.
    const Bitboard plain = pawns & ~(pinned | discoverers | promotionRank | outerRanks |
                                     (epBit ? pawnAttackers[s][epTarget] : 0));
    const Bitboard empty = ~occ;
    // the double step is tested before the single step is cut to the evasion squares
    Bitboard single = (s == WHITE ? plain >> 8 : plain << 8) & empty;
    Bitboard twice = (s == WHITE ? (single & rankMask[5]) >> 8 : (single & rankMask[2]) << 8) & empty;
    if (capturesOnly) single = twice = 0;
    single &= evasion;
    twice &= evasion;
    const Bitboard captureTargets = enemy & evasion;
    const Bitboard singleOrigins = s == WHITE ? single << 8 : single >> 8;
    const Bitboard twiceOrigins = s == WHITE ? twice << 16 : twice >> 16;

    Bitboard movers = pawns;
    while (movers) {
        const int from = PopSquare(movers);
        const uint64_t fromBits = (uint64_t)from << 48;

        if ((plain >> from) & 1) {
            constexpr int UP = s == WHITE ? -8 : 8;
            Bitboard targets = (pawnMoves[s][from] & ~fileMask[from & 7] & captureTargets) |
                               ((singleOrigins >> from) & 1) << (from + UP) | ((twiceOrigins >> from) & 1) << (from + 2 * UP);
            emitTargets(from, PAWN, targets, pawnChecks);
            continue;
        }

        const Bitboard fromFile = fileMask[from & 7];
        const Bitboard moves = pawnMoves[s][from];
        Bitboard pushes = moves & fromFile & empty & pushKeep;
        if (((doubleStepRank >> from) & 1) && ((occ >> (from + forward)) & 1)) pushes = 0;
        Bitboard legal = evasion;
        if ((pinned >> from) & 1) legal &= lineMask[k][from];
        const Bitboard checks = checkMask(from, pawnChecks);

        // En passant takes a pawn off another square: tried on the board.
        const Bitboard enPassant = moves & ~fromFile & epBit & empty;
        Bitboard targets = (((moves & ~fromFile & enemy) | pushes) & legal) | enPassant;

        while (targets) {
            const int to = PopSquare(targets);
            const int victim = pos.board[to];
            if ((1ULL << to) & enPassant) {
                int verdict = FlagsByTrial(pos, from, to, MF_CAPTURE | MF_EP);
                if (verdict == MF_ILLEGAL) continue;
                if constexpr (Counting)
                    counted++;
                else
                    Put(*out++, fromBits, to, MF_CAPTURE | MF_EP | verdict, EP_SCORE);
                continue;
            }
            if constexpr (Counting) {
                counted += (PROMOTION_RANKS >> to) & 1 ? 4 : 1;
                continue;
            }
            uint32_t flags = victim ? MF_CAPTURE : 0;
            const int score = captureScores[PAWN][victim & 7];
            if (!((PROMOTION_RANKS >> to) & 1)) {
                Put(*out++, fromBits, to, flags | (uint32_t)((checks >> to) & 1) << 7, score);
                continue;
            }
            // The promoted piece sees through the square the pawn has left.
            const bool discovered = ((discoverers >> from) & 1) && !((lineMask[ek][from] >> to) & 1);
            const Bitboard occAfter = (occ ^ (1ULL << from)) | (1ULL << to);
            const Bitboard diagonal = BishopAttacks(to, occAfter) & enemyKing;
            const Bitboard straight = RookAttacks(to, occAfter) & enemyKing;
            const Bitboard promotedChecks[5] = {0, diagonal | straight, straight, diagonal, knightAttacks[to] & enemyKing};
            for (int p = QUEEN; p <= KNIGHT; p++) {
                uint32_t promotionFlags = flags | MF_PROMOTION | p;
                if (discovered || promotedChecks[p]) promotionFlags |= MF_CHECK;
                Put(*out++, fromBits, to, promotionFlags, score);
            }
        }
    }

    count = (uint16_t)(Counting ? counted : out - list);
}

void GenerateMoves(const Position& pos, Move list[], uint16_t& count, int capturesOnly) {
    if (pos.nSideToMove == WHITE)
        GenerateFast<WHITE, false>(pos, list, count, capturesOnly);
    else
        GenerateFast<BLACK, false>(pos, list, count, capturesOnly);
}

int CountMoves(const Position& pos) {
    // The positions the fast path leaves to the trial still need a list.
    Move list[MAX_MOVES];
    uint16_t count;
    if (pos.nSideToMove == WHITE)
        GenerateFast<WHITE, true>(pos, list, count, 0);
    else
        GenerateFast<BLACK, true>(pos, list, count, 0);
    return count;
}
