#pragma once

#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/log.h"
#include "egtb/egtb.h"
#include "eval/eval.h"
#include "search/hash.h"
#include "search/search.h"
#include "tests/test_positions.h"

// The trace the evaluation hands on, as the eval command prints it.
inline std::string tracedText;

inline void CollectTrace(int score, const char* szStage) {
    tracedText += "Eval = " + std::to_string(score) + " " + szStage + "\n";
}

// The evaluation and pawn tables are allocated once for a suite (with a small
// transposition table beside them) and cleared before every test. The
// switches that change a score start each test at their usual values.
class EvalTablesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (transTable != nullptr) return;  // another suite holds them
        savedHashEntries = nHashEntries;
        nHashEntries = 1024;
        ownsTables = AllocateHashTables() != 0;
        ASSERT_TRUE(ownsTables);
        ASSERT_NE(evalTable, nullptr);
        ASSERT_NE(pawnTable, nullptr);
    }

    static void TearDownTestSuite() {
        if (!ownsTables) return;
        ReleaseHashTables();
        nHashEntries = savedHashEntries;
        ownsTables = false;
    }

    void SetUp() override {
        ClearHashTables(1);
        bEgtbFound = 0;
        bEvalTrace = 0;
        evalTraceHook = CollectTrace;
        tracedText.clear();
        bLog = 0;
    }

    void TearDown() override {
        bEgtbFound = 0;
        bEvalTrace = 0;
        evalTraceHook = nullptr;
        bLog = 0;
    }

    static inline bool ownsTables = false;
    static inline uint32_t savedHashEntries = 0;
};

// Runs the evaluation with both tables out of the way: every term computed afresh.
inline int EvaluateUncached(const Position& pos) {
    TableSlot* savedEval = evalTable;
    TableSlot* savedPawn = pawnTable;
    evalTable = nullptr;
    pawnTable = nullptr;
    const int score = Evaluate(pos, -32768, 32768);
    evalTable = savedEval;
    pawnTable = savedPawn;
    return score;
}

inline TableSlot& EvalTableSlot(uint64_t sig) { return evalTable[sig & (EVAL_HASH_ENTRIES - 1)]; }
inline ScoreEntry EvalSlot(uint64_t sig) { return ReadScoreSlot(EvalTableSlot(sig)); }

inline TableSlot& PawnTableSlot(uint64_t pawnKey) { return pawnTable[pawnKey & (PAWN_HASH_ENTRIES - 1)]; }
inline ScoreEntry PawnSlot(uint64_t pawnKey) { return ReadScoreSlot(PawnTableSlot(pawnKey)); }

// The same position seen from the other side: the board turned upside down,
// the colours swapped, and with them the side to move, the castling rights
// and the en-passant square. Fields after the fourth are kept.
inline std::string MirrorFen(const std::string& szFen) {
    std::istringstream in(szFen);
    std::string placement, side, castle, ep, rest;
    in >> placement >> side >> castle >> ep;
    std::getline(in, rest);

    auto swapCase = [](char c) {
        return std::isupper((unsigned char)c) ? (char)std::tolower((unsigned char)c)
                                              : (char)std::toupper((unsigned char)c);
    };
    std::string ranks[8], mirrored;
    int n = 0;
    for (char c : placement) {
        if (c == '/')
            n++;
        else if (n < 8)
            ranks[n] += swapCase(c);
    }
    for (int i = 7; i >= 0; i--) mirrored += ranks[i] + (i > 0 ? "/" : "");

    mirrored += side == "w" ? " b " : " w ";
    if (castle == "-" || castle.empty()) {
        mirrored += "-";
    } else {
        for (char c : castle) mirrored += swapCase(c);
    }
    if (ep == "-" || ep.empty()) {
        mirrored += " -";
    } else {
        mirrored += " ";
        mirrored += ep[0];
        mirrored += ep[1] == '3' ? '6' : '3';
    }
    return mirrored + rest;
}
