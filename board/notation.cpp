#include "board/notation.h"

#include <cctype>
#include <cstdio>
#include <strings.h>

#include "board/movegen.h"

void SquareName(int sq, char* szName) {
    szName[0] = (char)('a' + (sq & 7));
    szName[1] = (char)('8' - (sq >> 3));
    szName[2] = 0;
}

char* MoveToText(char* szText, const Move& move, int withPrefix) {
    static const char PROMOTION_LETTERS[] = " QRBN";
    char* p = szText;
    if (withPrefix) p += std::sprintf(p, "move ");
    SquareName(move.from, p);
    SquareName(move.to, p + 2);
    p += 4;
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
        if (strncasecmp(szInput, szText, length) == 0) {
            result = list[i];
            return 1;
        }
    }
    return 0;
}

char* UciMoveText(char* szText, const Move& move) {
    MoveToText(szText, move, 0);
    for (char* p = szText; *p; p++) *p = (char)tolower((unsigned char)*p);
    return szText;
}
