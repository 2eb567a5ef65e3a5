/*
 * Converts between FEN text and the position record, with bChess960 choosing the castling dialect.
 * Reading takes two steps: ReadFen parses the fields into a fresh record, and CompletePosition
 * then adds the check flag, the keys and the castling tables, which ReadFen leaves undone.
 * SetupStartPosition needs no second step. Pieces are placed through PutPiece, after which
 * FormUnions must run before bbColour or bbAll is read.
 */
#include "board/fen.h"

#include <cctype>
#include <initializer_list>
#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/castling.h"
#include "board/keys.h"

// The order follows the piece type enum, so an index into this string is a type and a type picks
// its letter.
static const char PIECE_LETTERS[] = "KQRBNP";

// Only adds: the square must be empty beforehand, otherwise the old piece would stay in its
// bitboard while board shows the new one.
static void PutPiece(Position& pos, int sq, int colour, int type) {
    pos.board[sq] = PieceCode(colour, type);
    pos.bbPieces[type][colour] |= 1ULL << sq;
}

static void FormUnions(Position& pos) {
    pos.bbColour[WHITE] = pos.bbColour[BLACK] = 0;
    for (int type = KING; type <= PAWN; type++)
        for (int c = WHITE; c <= BLACK; c++) pos.bbColour[c] |= pos.bbPieces[type][c];
    pos.bbAll = pos.bbColour[WHITE] | pos.bbColour[BLACK];
}

void SetupStartPosition(Position& pos) {
    static const int backRank[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
    std::memset(&pos, 0, sizeof pos);
    for (int file = 0; file < 8; file++) {
        PutPiece(pos, file, BLACK, backRank[file]);
        PutPiece(pos, 8 + file, BLACK, PAWN);
        PutPiece(pos, 48 + file, WHITE, PAWN);
        PutPiece(pos, 56 + file, WHITE, backRank[file]);
    }
    FormUnions(pos);
    pos.nSideToMove = WHITE;
    pos.nCastle = CASTLE_WK | CASTLE_WQ | CASTLE_BK | CASTLE_BQ;
    SetStandardCastleRooks(pos);
    PrepareCastling(pos);
    pos.nEpSquare = NO_EP;
    pos.nFifty = 0;
    pos.bInCheck = 0;
    pos.sig = ComputeSig(pos);
    pos.pawnSig = ComputePawnSig(pos);
    // A full side is 950 + 2*500 + 4*320 + 8*100 = 4030. This is a literal, so a change to
    // pieceValue has to be carried over here or PositionIsConsistent fails.
    pos.twWhite = pos.twBlack = 4030;
    pos.pieces = PopCount(pos.bbAll);
}

// Chess960's castling field, X-FEN or Shredder-FEN: K, Q, k and q name the
// outermost rook on that side of the king, a file letter (upper case for
// White) the rook on that file of the back rank. The king must stand on its
// back rank, the rook where the right says; 0, or -1 for a field that is
// malformed or names a rook that is not there.
static int ReadChess960Castling(const char* szField, Position& pos) {
    int rights = 0;
    for (const char* p = szField; *p && *p != '-'; p++) {
        const int side = std::isupper((unsigned char)*p) ? WHITE : BLACK;
        const char letter = (char)std::tolower((unsigned char)*p);
        const int base = BackRankBase(side), rook = PieceCode(side, ROOK);
        // the king on the back rank, as the generator takes it (a position
        // may hold a second one elsewhere)
        const Bitboard king = pos.bbPieces[KING][side] & rankMask[base >> 3];
        if (!king) return -1;
        const int kingFile = LowestBit(king) & 7;
        int rookFile = -1;
        if (letter == 'k') {
            // Scanning from the edge towards the king makes the first rook found the outermost
            // one; if there is none, rookFile stays -1 and the field is refused.
            for (int file = 7; file > kingFile && rookFile < 0; file--)
                if (pos.board[base + file] == rook) rookFile = file;
        } else if (letter == 'q') {
            for (int file = 0; file < kingFile && rookFile < 0; file++)
                if (pos.board[base + file] == rook) rookFile = file;
        } else if (letter >= 'a' && letter <= 'h' && pos.board[base + letter - 'a'] == rook) {
            rookFile = letter - 'a';
        }
        if (rookFile < 0 || rookFile == kingFile) return -1;
        // The rook's side of the king decides the right, whichever letter named it: with White's
        // king on f1, H gives CASTLE_WK and B gives CASTLE_WQ.
        const int right = side == WHITE ? (rookFile > kingFile ? CASTLE_WK : CASTLE_WQ)
                                        : (rookFile > kingFile ? CASTLE_BK : CASTLE_BQ);
        // one rook a right
        if ((rights & right) && pos.castleRook[CastleIndex(right)] != base + rookFile) return -1;
        rights |= right;
        // Rights that are not named keep the standard corners ReadFen stored beforehand, so
        // castleRook holds a valid square for all four.
        pos.castleRook[CastleIndex(right)] = (uint8_t)(base + rookFile);
    }
    pos.nCastle = rights;
    return 0;
}

// X-FEN: K, Q, k, q where the right's rook is the outermost on its side of
// the king, else the rook's file letter.
static char* WriteChess960Castling(const Position& pos, char* p) {
    for (const int right : {CASTLE_WK, CASTLE_WQ, CASTLE_BK, CASTLE_BQ}) {
        if (!(pos.nCastle & right)) continue;
        const int side = right & (CASTLE_WK | CASTLE_WQ) ? WHITE : BLACK;
        const bool kingSide = right & (CASTLE_WK | CASTLE_BK);
        const int base = BackRankBase(side), file = pos.castleRook[CastleIndex(right)] & 7;
        bool outermost = true;
        // Looks at the squares between the rook and its edge. With the king on e1, rooks on g1 and
        // h1 and the right belonging to g1, h1 is found, so G is written rather than K.
        for (int f = kingSide ? file + 1 : 0; f < (kingSide ? 8 : file); f++)
            if (pos.board[base + f] == PieceCode(side, ROOK)) outermost = false;
        char letter = outermost ? (kingSide ? 'k' : 'q') : (char)('a' + file);
        *p++ = side == WHITE ? (char)std::toupper((unsigned char)letter) : letter;
    }
    return p;
}

// ReadFen uses this both as the rights of a text without a castling field and, in standard chess,
// as the limit on what that field may claim.
int CastleRightsFromPlacement(const Position& pos) {
    int rights = 0;
    if (pos.board[60] == PieceCode(WHITE, KING)) {
        if (pos.board[63] == PieceCode(WHITE, ROOK)) rights |= CASTLE_WK;
        if (pos.board[56] == PieceCode(WHITE, ROOK)) rights |= CASTLE_WQ;
    }
    if (pos.board[4] == PieceCode(BLACK, KING)) {
        if (pos.board[7] == PieceCode(BLACK, ROOK)) rights |= CASTLE_BK;
        if (pos.board[0] == PieceCode(BLACK, ROOK)) rights |= CASTLE_BQ;
    }
    return rights;
}

// Two digits in a row skip whole ranks: "32" with the slash after it skips
// four, so a text may stand for several empty ranks in one number.
static int ReadPlacement(const char* field, Position& pos, int wood[2]) {
    int row = 0, file = 0;
    for (const char* p = field; *p; p++) {
        if (std::isdigit((unsigned char)*p)) {
            if (std::isdigit((unsigned char)p[1])) {
                // "32" gives 32 / 8 - 1 = 3 rows and the slash after it adds the fourth. "00"
                // gives -1, which is why the row is tested for being negative before a piece is
                // placed.
                row += ((p[0] - '0') * 10 + (p[1] - '0')) / 8 - 1;
                p++;
            } else {
                file += *p - '0';
            }
            continue;
        }
        if (*p == '/') {
            row++;
            file = 0;
            continue;
        }
        // "00" moves back a rank: a square above the board or one already
        // taken would corrupt the record.
        if (row < 0 || row > 7 || file > 7) return -1;
        const char* letter = std::strchr(PIECE_LETTERS, std::toupper((unsigned char)*p));
        if (letter == nullptr || *letter == 0) return -1;
        int sq = row * 8 + file;
        if (pos.board[sq] != 0) return -1;
        int type = (int)(letter - PIECE_LETTERS);
        int colour = std::isupper((unsigned char)*p) ? WHITE : BLACK;
        PutPiece(pos, sq, colour, type);
        if (type != KING) wood[colour] += pieceValue[type];
        file++;
    }
    return 0;
}

// Returns 0, or -1 for text it refuses. The work is done on a local record copied out at the very
// end, so a refusal leaves result as it was. Fields after the placement may be missing and then
// keep their defaults.
int ReadFen(const char* szFen, Position& result) {
    // strtok writes into the text it splits, so it gets a copy; anything beyond 255 characters is
    // cut off. Its place is held in hidden shared state, so no other strtok run may start before
    // the fields are collected.
    char szBuffer[256];
    std::snprintf(szBuffer, sizeof szBuffer, "%s", szFen);

    char* fields[6];
    int nFields = 0;
    for (char* token = std::strtok(szBuffer, " \t\r\n"); token != nullptr && nFields < 6;
         token = std::strtok(nullptr, " \t\r\n"))
        fields[nFields++] = token;
    if (nFields == 0) return -1;

    Position pos;
    std::memset(&pos, 0, sizeof pos);
    int wood[2] = {0, 0};
    if (ReadPlacement(fields[0], pos, wood) != 0) return -1;
    FormUnions(pos);
    SetStandardCastleRooks(pos);
    pos.nCastle = CastleRightsFromPlacement(pos);
    pos.nEpSquare = NO_EP;
    pos.bInCheck = 0;
    pos.nSideToMove = WHITE;

    if (nFields >= 2) {
        char side = fields[1][0];
        if (side == 'w' || side == 'W')
            pos.nSideToMove = WHITE;
        else if (side == 'b' || side == 'B')
            pos.nSideToMove = BLACK;
        else
            return -1;
    }
    if (nFields >= 3 && bChess960) {
        if (ReadChess960Castling(fields[2], pos) != 0) return -1;
    } else if (nFields >= 3) {
        // A right is accepted only if king and rook stand on their home squares; any other letter
        // refuses the whole text.
        int allowed = pos.nCastle;
        int rights = 0;
        for (const char* p = fields[2]; *p && *p != '-'; p++) {
            int right = *p == 'K' ? CASTLE_WK : *p == 'Q' ? CASTLE_WQ : *p == 'k' ? CASTLE_BK : *p == 'q' ? CASTLE_BQ : 0;
            if (right == 0 || (allowed & right) == 0) return -1;
            rights |= right;
        }
        pos.nCastle = rights;
    }
    if (nFields >= 4 && fields[3][0] != '-') {
        const char* ep = fields[3];
        if (ep[0] < 'a' || ep[0] > 'h' || (ep[1] != '3' && ep[1] != '6') || ep[2] != 0) return -1;
        // The text names the square passed over, the record the pawn's own square. With Black to
        // move, e3 is (8 - 3) * 8 + 4 = 44 and the pawn is on 44 - 8 = 36, e4.
        int passed = (8 - (ep[1] - '0')) * 8 + (ep[0] - 'a');
        pos.nEpSquare = pos.nSideToMove == WHITE ? passed + 8 : passed - 8;
    }
    if (nFields >= 5) {
        int fifty = 0;
        // Reducing at each digit keeps a long number from overflowing and holds the count to what
        // savedFifty can store: 300 becomes 44.
        for (const char* p = fields[4]; std::isdigit((unsigned char)*p); p++) fifty = (fifty * 10 + (*p - '0')) % 256;
        pos.nFifty = fifty;
    }

    pos.twWhite = wood[WHITE];
    pos.twBlack = wood[BLACK];
    pos.pieces = PopCount(pos.bbAll);
    result = pos;
    return 0;
}

// Takes the sixth field, which ReadFen ignores. A missing field, one without leading digits, or
// zero gives 1, and large numbers are held at MAX_FEN_MOVE_NUMBER.
uint32_t FenMoveNumber(const char* szFen) {
    char szBuffer[256];
    std::snprintf(szBuffer, sizeof szBuffer, "%s", szFen);
    const char* field = std::strtok(szBuffer, " \t\r\n");
    for (int i = 1; i < 6 && field != nullptr; i++) field = std::strtok(nullptr, " \t\r\n");
    if (field == nullptr) return 1;
    uint32_t number = 0;
    for (const char* p = field; std::isdigit((unsigned char)*p) && number < MAX_FEN_MOVE_NUMBER; p++)
        number = number * 10 + (uint32_t)(*p - '0');
    if (number > MAX_FEN_MOVE_NUMBER) number = MAX_FEN_MOVE_NUMBER;
    return number >= 1 ? number : 1;
}

// Call it once the pieces, side, rights and en-passant square are final. PrepareCastling changes
// globals, so the last position completed decides castleKeep and castleRookSquare for the whole
// program.
void CompletePosition(Position& pos) {
    pos.bInCheck = InCheck(pos, pos.nSideToMove);
    pos.sig = ComputeSig(pos);
    pos.pawnSig = ComputePawnSig(pos);
    PrepareCastling(pos);
}

// Nothing checks the room in szFen: 64 pieces, 7 slashes, four castling letters and the rest come
// to at most 86 bytes with the closing null.
char* WriteFen(const Position& pos, char* szFen) {
    char* p = szFen;
    for (int row = 0; row < 8; row++) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            int code = pos.board[row * 8 + file];
            if (code == 0) {
                empty++;
                continue;
            }
            if (empty) *p++ = (char)('0' + empty);
            empty = 0;
            char letter = PIECE_LETTERS[TypeOf(code)];
            *p++ = ColourOf(code) == WHITE ? letter : (char)std::tolower(letter);
        }
        if (empty) *p++ = (char)('0' + empty);
        if (row < 7) *p++ = '/';
    }
    *p++ = ' ';
    *p++ = pos.nSideToMove == WHITE ? 'w' : 'b';
    *p++ = ' ';
    // The letters below each need their right set, so after a dash nothing more is added to this
    // field.
    if (pos.nCastle == 0) *p++ = '-';
    if (bChess960) {
        p = WriteChess960Castling(pos, p);
    } else {
        if (pos.nCastle & CASTLE_WK) *p++ = 'K';
        if (pos.nCastle & CASTLE_WQ) *p++ = 'Q';
        if (pos.nCastle & CASTLE_BK) *p++ = 'k';
        if (pos.nCastle & CASTLE_BQ) *p++ = 'q';
    }
    *p++ = ' ';
    if (pos.nEpSquare == NO_EP) {
        *p++ = '-';
    } else {
        // The square next to it on the third or sixth rank, whatever stands
        // there and whoever is to move: the reader gets back what it read.
        int row = pos.nEpSquare >> 3;
        // Usually a pawn on row 4 (e4, 36) gives e3 (44) and one on row 3 (e5, 28) gives e6 (20).
        // Rows 1 and 6 arise when the text's rank did not suit the side to move: e3 with White to
        // move was stored as 52, and 52 - 8 is 44 again.
        int passed = row == 1 || row == 4 ? pos.nEpSquare + 8 : pos.nEpSquare - 8;
        *p++ = (char)('a' + (passed & 7));
        *p++ = (char)('8' - (passed >> 3));
    }
    std::strcpy(p, " 0 0");
    return szFen;
}

int InsufficientMaterial(const Position& pos) {
    // One queen, rook or pawn of either colour is enough to answer 0; the bishops and knights are
    // looked at only after that, both sides together.
    for (int c = WHITE; c <= BLACK; c++)
        if (pos.bbPieces[QUEEN][c] | pos.bbPieces[ROOK][c] | pos.bbPieces[PAWN][c]) return 0;
    Bitboard minors = pos.bbPieces[BISHOP][WHITE] | pos.bbPieces[BISHOP][BLACK] | pos.bbPieces[KNIGHT][WHITE] |
                      pos.bbPieces[KNIGHT][BLACK];
    return PopCount(minors) == 1;
}
