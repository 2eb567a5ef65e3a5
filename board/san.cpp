#include "board/san.h"

#include <cctype>
#include <cstring>

#include "board/castling.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"

static const char SAN_PIECE_LETTERS[] = "KQRBNP";
static const char PROMOTION_LETTERS[] = " QRBN";  // by the MF_PROMO_MASK value

// What tells two moves apart beyond their squares: castling and the piece
// promoted to. The check and capture flags follow from the squares.
static const uint16_t MOVE_KIND = MF_CASTLE_K | MF_CASTLE_Q | MF_PROMOTION | MF_PROMO_MASK;

static inline bool IsCastling(const Move& move) { return (move.nFlags & (MF_CASTLE_K | MF_CASTLE_Q)) != 0; }

static inline int FileOf(int sq) { return sq & 7; }
static inline int RankOf(int sq) { return 8 - (sq >> 3); }  // 1 to 8

// The index of the move in the legal list, or -1.
static int FindInList(const Move list[], int count, const Move& move) {
    for (int i = 0; i < count; i++)
        if (list[i].from == move.from && list[i].to == move.to &&
            (list[i].nFlags & MOVE_KIND) == (move.nFlags & MOVE_KIND))
            return i;
    return -1;
}

int FindLegalMove(const Position& pos, const Move& move, Move& legal) {
    Move list[MAX_MOVES];
    uint16_t count;
    GenerateMoves(pos, list, count, 0);
    const int k = FindInList(list, count, move);
    if (k >= 0) legal = list[k];
    return k >= 0;
}

char* WriteSan(const Position& pos, const Move& move, char* szSan) {
    Move list[MAX_MOVES];
    uint16_t count;
    GenerateMoves(pos, list, count, 0);
    const int k = FindInList(list, count, move);
    // not a move of this position: its coordinates, which name it still
    if (k < 0) return UciMoveText(szSan, move);
    const Move& m = list[k];
    char* p = szSan;
    if (IsCastling(m)) {
        p += std::strlen(std::strcpy(p, m.nFlags & MF_CASTLE_K ? "O-O" : "O-O-O"));
    } else {
        const int type = TypeOf(pos.board[m.from]);
        if (type == PAWN) {
            if (m.nFlags & MF_CAPTURE) {
                *p++ = (char)('a' + FileOf(m.from));
                *p++ = 'x';
            }
        } else {
            *p++ = SAN_PIECE_LETTERS[type];
            // the others of the same kind that reach the square, legally
            bool bRivals = false, bSameFile = false, bSameRank = false;
            for (int i = 0; i < count; i++) {
                const Move& other = list[i];
                if (i == k || other.to != m.to || other.from == m.from || IsCastling(other) ||
                    TypeOf(pos.board[other.from]) != type)
                    continue;
                bRivals = true;
                if (FileOf(other.from) == FileOf(m.from)) bSameFile = true;
                if (RankOf(other.from) == RankOf(m.from)) bSameRank = true;
            }
            if (bRivals && (!bSameFile || bSameRank)) *p++ = (char)('a' + FileOf(m.from));
            if (bRivals && bSameFile) *p++ = (char)('0' + RankOf(m.from));
            if (m.nFlags & MF_CAPTURE) *p++ = 'x';
        }
        SquareName(m.to, p);
        p += 2;
        if (m.nFlags & MF_PROMOTION) {
            *p++ = '=';
            *p++ = PROMOTION_LETTERS[m.nFlags & MF_PROMO_MASK];
        }
    }
    if (m.nFlags & MF_CHECK) {
        Position after = pos;
        Move made = m;
        MakeMove(made, after);
        *p++ = CountMoves(after) == 0 ? '#' : '+';
    }
    *p = 0;
    return szSan;
}

// The one legal move that fits, by its squares and promotion: SAN_MOVE, or
// SAN_NO_MOVE or SAN_AMBIGUOUS. A field at -1 fits anything.
struct SanPattern {
    int nType;       // KING ... PAWN
    int nFromFile;   // 0 to 7, or -1
    int nFromRank;   // 1 to 8, or -1
    int nTo;         // square
    int nPromotion;  // QUEEN ... KNIGHT, 0 for none written
};

static int MatchPattern(const Position& pos, const SanPattern& want, Move& result) {
    Move list[MAX_MOVES];
    uint16_t count;
    GenerateMoves(pos, list, count, 0);
    int found = 0;
    for (int i = 0; i < count; i++) {
        const Move& m = list[i];
        if (IsCastling(m) || m.to != want.nTo || TypeOf(pos.board[m.from]) != want.nType) continue;
        if (want.nFromFile >= 0 && FileOf(m.from) != want.nFromFile) continue;
        if (want.nFromRank >= 0 && RankOf(m.from) != want.nFromRank) continue;
        // a pawn that names no file of its own pushes
        if (want.nType == PAWN && want.nFromFile < 0 && FileOf(m.from) != FileOf(m.to)) continue;
        if (want.nPromotion && (!(m.nFlags & MF_PROMOTION) || (m.nFlags & MF_PROMO_MASK) != want.nPromotion)) continue;
        if (found++ == 0) result = m;
    }
    return found == 0 ? SAN_NO_MOVE : found == 1 ? SAN_MOVE : SAN_AMBIGUOUS;
}

// The castling move of the kind (MF_CASTLE_K or MF_CASTLE_Q), if it is legal.
static int MatchCastling(const Position& pos, uint16_t flag, Move& result) {
    Move list[MAX_MOVES];
    uint16_t count;
    GenerateMoves(pos, list, count, 0);
    for (int i = 0; i < count; i++)
        if (list[i].nFlags & flag) {
            result = list[i];
            return SAN_MOVE;
        }
    return SAN_NO_MOVE;
}

static int PromotionType(char c) {
    const char* letter = std::strchr(PROMOTION_LETTERS + 1, std::toupper((unsigned char)c));
    return c && letter ? (int)(letter - PROMOTION_LETTERS) : 0;
}

static inline bool IsFile(char c) { return c >= 'a' && c <= 'h'; }
static inline bool IsRank(char c) { return c >= '1' && c <= '8'; }
static inline int SquareAt(const char* p) { return (8 - (p[1] - '0')) * 8 + (p[0] - 'a'); }

// A move in coordinates, "e2e4", "e2-e4", "e7e8q", "e7e8=Q": the legal move
// from the one square to the other, and a castling king's move to where it
// lands or onto its own rook. 0 when the text is not of this form.
static int ReadCoordinates(const Position& pos, const char* s, int n, Move& result, int& verdict) {
    if (n < 4 || !IsFile(s[0]) || !IsRank(s[1])) return 0;
    int i = 2;
    if (s[i] == '-' || s[i] == 'x') i++;
    if (i + 2 > n || !IsFile(s[i]) || !IsRank(s[i + 1])) return 0;
    const int from = SquareAt(s), to = SquareAt(s + i);
    i += 2;
    if (i < n && s[i] == '=') i++;
    int promotion = 0;
    if (i < n && (promotion = PromotionType(s[i])) != 0) i++;
    if (i != n) return 0;

    Move list[MAX_MOVES];
    uint16_t count;
    GenerateMoves(pos, list, count, 0);
    int found = 0;
    for (int k = 0; k < count; k++) {
        const Move& m = list[k];
        if (IsCastling(m) || m.from != from || m.to != to) continue;
        if (promotion && (m.nFlags & MF_PROMO_MASK) != promotion) continue;
        if (found++ == 0) result = m;
    }
    if (found == 0 && !promotion) {
        for (int k = 0; k < count; k++) {
            const Move& m = list[k];
            if (!IsCastling(m) || m.from != from) continue;
            int rookFrom, rookTo;
            CastlingRookSquares(pos, pos.nSideToMove, m.nFlags, rookFrom, rookTo);
            if (to == m.to || to == rookFrom) {
                result = m;
                found = 1;
                break;
            }
        }
    }
    verdict = found == 0 ? SAN_NO_MOVE : found == 1 ? SAN_MOVE : SAN_AMBIGUOUS;
    return 1;
}

int ReadSan(const Position& pos, const char* szText, Move& result) {
    // the token without blanks around it
    while (*szText == ' ' || *szText == '\t') szText++;
    int n = (int)std::strlen(szText);
    while (n > 0 && (szText[n - 1] == ' ' || szText[n - 1] == '\t' || szText[n - 1] == '\n' || szText[n - 1] == '\r'))
        n--;
    char s[24];
    if (n <= 0 || n >= (int)sizeof s) return SAN_NO_MOVE;
    std::memcpy(s, szText, (size_t)n);
    s[n] = 0;

    // what may follow a move: check and mate marks, right or wrong, the
    // annotation marks, en passant's note
    for (;;) {
        if (n >= 4 && std::strncmp(s + n - 4, "e.p.", 4) == 0)
            n -= 4;
        else if (n >= 3 && (std::strncmp(s + n - 2, "ep", 2) == 0 || std::strncmp(s + n - 2, "EP", 2) == 0))
            n -= 2;
        else if (n >= 1 && std::strchr("+#!?.", s[n - 1]))
            n--;
        else
            break;
    }
    s[n] = 0;
    if (n < 2) return SAN_NO_MOVE;

    // castling, with letters or digits
    char castle[8];
    int m = 0;
    for (; m < n && m < 7; m++) castle[m] = s[m] == '0' || s[m] == 'o' ? 'O' : s[m];
    castle[m] = 0;
    if (n == 3 && std::strcmp(castle, "O-O") == 0) return MatchCastling(pos, MF_CASTLE_K, result);
    if (n == 5 && std::strcmp(castle, "O-O-O") == 0) return MatchCastling(pos, MF_CASTLE_Q, result);

    int verdict;
    if (ReadCoordinates(pos, s, n, result, verdict)) return verdict;

    // the piece: an upper-case letter, or a lower-case one that is no file
    // (b is the b pawn's file, B the bishop)
    SanPattern want = {PAWN, -1, -1, 0, 0};
    int i = 0;
    const char* piece = std::strchr(SAN_PIECE_LETTERS, s[0]);
    if (piece && s[0]) {
        want.nType = (int)(piece - SAN_PIECE_LETTERS);
        i = 1;
    } else if (s[0] == 'k' || s[0] == 'q' || s[0] == 'r' || s[0] == 'n') {
        want.nType = (int)(std::strchr(SAN_PIECE_LETTERS, std::toupper((unsigned char)s[0])) - SAN_PIECE_LETTERS);
        i = 1;
    }
    // the promotion, after '=' or straight after the rank
    int end = n;
    if (end - i >= 3 && PromotionType(s[end - 1]) && (s[end - 2] == '=' || s[end - 2] == '/' || IsRank(s[end - 2]))) {
        want.nPromotion = PromotionType(s[end - 1]);
        end--;
        if (s[end - 1] == '=' || s[end - 1] == '/') end--;
    }
    // the destination
    if (end - i < 2 || !IsFile(s[end - 2]) || !IsRank(s[end - 1])) return SAN_NO_MOVE;
    want.nTo = SquareAt(s + end - 2);
    end -= 2;
    // between: the origin's file, rank or both, and x or - that say nothing the move does not
    for (; i < end; i++) {
        const char c = s[i];
        if (c == 'x' || c == ':' || c == '-')
            continue;
        else if (IsFile(c) && want.nFromFile < 0)
            want.nFromFile = c - 'a';
        else if (IsRank(c) && want.nFromRank < 0)
            want.nFromRank = c - '0';
        else
            return SAN_NO_MOVE;
    }
    if (want.nPromotion && want.nType != PAWN) return SAN_NO_MOVE;
    return MatchPattern(pos, want, result);
}

char* WriteUciMove(const Position& pos, const Move& move, int bKingTakesRook, char* szText) {
    int to = move.to;
    if (IsCastling(move) && bKingTakesRook) {
        const int side = ColourOf(pos.board[move.from]);
        to = pos.castleRook[CastleIndex(CastleRight(side, move.nFlags))];
    }
    SquareName(move.from, szText);
    SquareName(to, szText + 2);
    szText[4] = (move.nFlags & MF_PROMOTION) ? (char)std::tolower(PROMOTION_LETTERS[move.nFlags & MF_PROMO_MASK]) : 0;
    szText[5] = 0;
    return szText;
}
