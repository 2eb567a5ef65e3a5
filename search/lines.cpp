#include "search/lines.h"

#include "search/root.h"

// The root state of a line.
struct LineState {
    PvLine rootLine;
    PvLine savedLine;
    int nLastIterationScore;
    int nDepth;           // depth of the last iteration with a result
    int nSelDepth;
};

// Line 0 lives in the main thread's root state, the others here.
static LineState lines[MAX_LINES];

// The lines as the last iteration that completed every one of them left
// them: a stop in the middle of the next iteration goes back to these, so
// that the lines shown at the end, and the move played, come from one
// iteration and never mix depths.
static LineState completed[MAX_LINES];
static int nCompletedDepth;  // that iteration's depth; 0 before the first

static void SaveLine(const SearchThread& t, LineState& line) {
    CopyLine(line.rootLine, t.rootLine);
    CopyLine(line.savedLine, t.savedLine);
    line.nLastIterationScore = t.nLastIterationScore;
}

static void LoadLine(SearchThread& t, const LineState& line) {
    CopyLine(t.rootLine, line.rootLine);
    CopyLine(t.savedLine, line.savedLine);
    t.nLastIterationScore = line.nLastIterationScore;
}

static bool SameFirstMove(const PvLine& a, const PvLine& b) {
    return a.nCount > 0 && b.nCount > 0 && SameMove(a.moves[0], b.moves[0]);
}

void StartLines() {
    for (LineState& line : lines) {
        line.rootLine.nCount = 0;
        line.savedLine.nCount = 0;
        line.nLastIterationScore = NO_SCORE;
        line.nDepth = 0;
        line.nSelDepth = 0;
    }
    nCompletedDepth = 0;
}

// A stop came in the middle of an iteration: the lines of the last complete
// one, if there is one, with the main thread's root state their first's.
// Returns the first line's score.
static int KeepCompletedLines(SearchThread& t, int score) {
    if (nCompletedDepth == 0) return score;
    for (int i = 0; i < nSearchLines; i++) lines[i] = completed[i];
    LoadLine(t, lines[0]);
    return t.nLastIterationScore;
}

int SearchLines(SearchThread& t, int depth) {
    const int bestScore = SearchRoot(t, depth);
    if (SearchEnded()) return KeepCompletedLines(t, bestScore);
    lines[0].nDepth = depth;
    lines[0].nSelDepth = t.nSelDepth;

    // Each line below the first leaves out the first moves of those above it.
    SaveLine(t, lines[0]);
    int n = 1;
    for (; n < nSearchLines; n++) {
        t.excluded[n - 1] = lines[n - 1].rootLine.moves[0];
        t.nExcluded = n;
        LoadLine(t, lines[n]);
        SearchRoot(t, depth);
        const bool stopped = SearchEnded();
        SaveLine(t, lines[n]);
        if (stopped || t.rootLine.nCount == 0) break;
        lines[n].nDepth = depth;
        lines[n].nSelDepth = t.nSelDepth;
    }
    t.nExcluded = 0;

    // Best first, by the scores of this iteration; the lines keep their order on ties.
    if (n == nSearchLines) {
        for (int i = 1; i < n; i++)
            for (int j = i; j > 0 && lines[j].nLastIterationScore > lines[j - 1].nLastIterationScore; j--) {
                LineState swap = lines[j];
                lines[j] = lines[j - 1];
                lines[j - 1] = swap;
            }
    }
    LoadLine(t, lines[0]);
    if (n < nSearchLines) return SearchEnded() ? KeepCompletedLines(t, t.nLastIterationScore) : t.nLastIterationScore;
    for (int i = 0; i < n; i++) completed[i] = lines[i];
    nCompletedDepth = depth;
    ReportLines();
    return t.nLastIterationScore;
}

// The lines that hold a move and a score, each first move once, with the
// main thread's root state as the first: their count, their places in shown.
static int FinishedLines(int shown[MAX_LINES]) {
    SaveLine(mainThread, lines[0]);
    if (lines[0].nDepth == 0) {
        lines[0].nDepth = mainThread.nIterationDepth;
        lines[0].nSelDepth = mainThread.nSelDepth;
    }
    int count = 0;
    for (int i = 0; i < nSearchLines; i++) {
        const LineState& line = lines[i];
        if (line.rootLine.nCount == 0 || line.nLastIterationScore == NO_SCORE) continue;
        // A line below the first that no iteration completed is left out
        // with its depth of 0: stopped in depth 1.
        if (i > 0 && line.nDepth == 0) continue;
        bool taken = false;
        for (int j = 0; j < count && !taken; j++) taken = SameFirstMove(lines[shown[j]].rootLine, line.rootLine);
        if (taken) continue;
        shown[count++] = i;
    }
    return count;
}

int LineScores(int scores[MAX_LINES]) {
    int shown[MAX_LINES];
    const int count = FinishedLines(shown);
    for (int k = 0; k < count; k++) scores[k] = lines[shown[k]].nLastIterationScore;
    return count;
}

void PreferLine(int k) {
    int shown[MAX_LINES];
    if (k <= 0 || k >= FinishedLines(shown)) return;
    const LineState swap = lines[0];
    lines[0] = lines[shown[k]];
    lines[shown[k]] = swap;
    LoadLine(mainThread, lines[0]);
}

// The report of line k + 1 of those shown, which lies at place in lines.
static SearchReport LineReport(int place, int k) {
    const LineState& line = lines[place];
    SearchReport report = MakeReport(line.nLastIterationScore, BOUND_EXACT);
    report.nDepth = line.nDepth;
    report.nSelDepth = line.nSelDepth;
    report.nLine = k + 1;
    report.line = &line.rootLine;
    ShowTablebaseScore(report);
    return report;
}

void ReportLines() {
    if (!reportHook) return;
    int shown[MAX_LINES];
    const int count = FinishedLines(shown);
    for (int k = 0; k < count; k++) reportHook(LineReport(shown[k], k));
}

int CopyLineReports(SearchReport reports[MAX_LINES], PvLine copies[MAX_LINES]) {
    int shown[MAX_LINES];
    const int count = FinishedLines(shown);
    for (int k = 0; k < count; k++) {
        reports[k] = LineReport(shown[k], k);
        CopyLine(copies[k], lines[shown[k]].rootLine);
        reports[k].line = &copies[k];
    }
    return count;
}
