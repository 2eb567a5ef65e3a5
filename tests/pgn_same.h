#pragma once

#include "board/pgn.h"

// Two games the same as the reader gives them: tags, variant, start, result
// and every line's moves, annotations, comments and variations; where they
// stood in their files is left out.
inline bool SamePgnLine(const PgnLine& a, const PgnLine& b) {
    if (a.comments != b.comments || a.moves.size() != b.moves.size()) return false;
    for (size_t i = 0; i < a.moves.size(); i++) {
        const PgnMove& x = a.moves[i];
        const PgnMove& y = b.moves[i];
        if (!SameMove(x.move, y.move) || x.nags != y.nags || x.comments != y.comments ||
            x.variations.size() != y.variations.size())
            return false;
        for (size_t k = 0; k < x.variations.size(); k++)
            if (!SamePgnLine(x.variations[k], y.variations[k])) return false;
    }
    return true;
}

inline bool SamePgnGame(const PgnGame& a, const PgnGame& b) {
    if (a.tags.size() != b.tags.size()) return false;
    for (size_t i = 0; i < a.tags.size(); i++)
        if (a.tags[i].szName != b.tags[i].szName || a.tags[i].szValue != b.tags[i].szValue) return false;
    return a.szFen == b.szFen && a.bChess960 == b.bChess960 && a.szResult == b.szResult &&
           SamePgnLine(a.moves, b.moves);
}
