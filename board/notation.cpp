/*
 * Turns squares and moves into text and finds the legal move that a typed text means. Reading
 * reuses writing: each generated move is spelled out and compared with the input, so legality
 * needs no separate test. The shared setting nCastlingText picks how castling is spelled, and
 * Chess960 input is also tried in two fixed spellings.
 */
#include "board/notation.h"

#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <strings.h>

#include "board/castling.h"
#include "board/movegen.h"

void SquareName(int sq, char* szName) {
    // Square 0 is a8 and 63 is h1: 52 has file 4 and row 6, giving e2.
    szName[0] = (char)('a' + (sq & 7));
    szName[1] = (char)('8' - (sq >> 3));
    szName[2] = 0;
}

// A castling move as Chess960 writes it: O-O or O-O-O, or the king's square
// and its rook's.
static char* CastlingText(char* p, const Move& move, int form) {
    if (form == CASTLING_O_O) return p + std::sprintf(p, move.nFlags & MF_CASTLE_K ? "O-O" : "O-O-O");
    // The move holds no colour, so the king's origin tells it: White's back rank has the highest
    // square numbers.
    const int side = move.from >= BackRankBase(WHITE) ? WHITE : BLACK;
    SquareName(move.from, p);
    SquareName(castleRookSquare[CastleIndex(CastleRight(side, move.nFlags))], p + 2);
    return p + 4;
}

char* MoveToText(char* szText, const Move& move, int withPrefix) {
    static const char PROMOTION_LETTERS[] = " QRBN";
    char* p = szText;
    if (withPrefix) p += std::sprintf(p, "move ");
    if ((move.nFlags & (MF_CASTLE_K | MF_CASTLE_Q)) && nCastlingText != CASTLING_KING_STEP) {
        *CastlingText(p, move, nCastlingText) = 0;
        return szText;
    }
    SquareName(move.from, p);
    SquareName(move.to, p + 2);
    p += 4;
    // The masked flag bits index the letters directly, 1 for Q up to 4 for N.
    if (move.nFlags & MF_PROMOTION) *p++ = PROMOTION_LETTERS[move.nFlags & MF_PROMO_MASK];
    *p = 0;
    return szText;
}

int MatchInputMove(const Position& pos, const char* szInput, Move& result) {
    Move list[MAX_MOVES];
    uint16_t count;
    GenerateMoves(pos, list, count, 0);
    for (int i = 0; i < count; i++) {
        char szText[12];
        MoveToText(szText, list[i], 0);
        int length = 0;
        while (szText[length]) length++;
        // O-O also begins O-O-O, so a following dash rejects the king-side move and lets the loop
        // reach the queen-side one.
        if (strncasecmp(szInput, szText, length) == 0 && (szText[0] != 'O' || szInput[length] != '-')) {
            result = list[i];
            return 1;
        }
        // Chess960's castling either way, whichever the protocol writes: O-O
        // (or 0-0), or the king taking its own rook.
        if (bChess960 && (list[i].nFlags & (MF_CASTLE_K | MF_CASTLE_Q))) {
            for (int form : {CASTLING_O_O, CASTLING_KING_TAKES_ROOK}) {
                char szOther[12];
                *CastlingText(szOther, list[i], form) = 0;
                int n = 0;
                while (szOther[n] && (szInput[n] == szOther[n] || (szOther[n] == 'O' && szInput[n] == '0') ||
                                      std::tolower((unsigned char)szInput[n]) == std::tolower((unsigned char)szOther[n])))
                    n++;
                // Reaching the end of szOther means all of it matched; 0-0-0 against O-O stops at
                // n = 3 on a dash and is refused.
                if (!szOther[n] && (form != CASTLING_O_O || szInput[n] != '-')) {
                    result = list[i];
                    return 1;
                }
            }
        }
    }
    return 0;
}

// Lowers the text in place, so szText needs the room MoveToText needs.
char* UciMoveText(char* szText, const Move& move) {
    MoveToText(szText, move, 0);
    for (char* p = szText; *p; p++) *p = (char)tolower((unsigned char)*p);
    return szText;
}
