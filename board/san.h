#pragma once

#include "board/board.h"

// Standard algebraic notation, as games are published: "Nbd2", "exd6",
// "e8=Q+", "O-O-O#". Castling is O-O and O-O-O in Chess960 too. Beside the
// coordinate notation the protocols speak; nothing of the engine's own
// conversation uses it.

// Room for the longest move text and the NUL ("Qa1xb2#" is 7).
const int SAN_SIZE = 12;

// Writes the legal move of the position, with the disambiguation that its
// other legal moves need (file, else rank, else both) and + or # after it.
// Returns szSan.
char* WriteSan(const Position& pos, const Move& move, char* szSan);

// What ReadSan found.
enum { SAN_MOVE = 0, SAN_NO_MOVE = -1, SAN_AMBIGUOUS = -2 };

// Reads one move token as published files write it: strict SAN, and what
// they also print: 0-0 and 0-0-0, a missing or wrong + or #, the promotion
// without '=' (e8Q) or in lower case, a redundant or long disambiguation
// (Ng1f3, Ng1-f3), a pawn capture without the x (ed5), the annotation marks
// glued to the move (e4!?), "e.p." and coordinate moves (e2e4, e7e8q, a
// Chess960 king taking its own rook). SAN_MOVE and the legal move in result,
// or SAN_NO_MOVE, or SAN_AMBIGUOUS when the text fits two legal moves.
int ReadSan(const Position& pos, const char* szText, Move& result);

// The legal move of the position that is the move: the same squares, the
// same castling and promotion (its other flags and saved fields may be
// unset). 1 and the generated record in legal, else 0.
int FindLegalMove(const Position& pos, const Move& move, Move& legal);

// The move as UCI writes it: "e7e8q", Chess960's castling as the king taking
// its own rook when bKingTakesRook. szText needs 6 characters.
char* WriteUciMove(const Position& pos, const Move& move, int bKingTakesRook, char* szText);
