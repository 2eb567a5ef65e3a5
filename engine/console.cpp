#include "engine/console.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/platform.h"

char szLine[LINE_SIZE];
char szCommand[256];
int bInputIsPipe;
int bXboard;
int bUci;
int bFirstCommand = 1;

const int MAX_LINE = 255;
const int MAX_UCI_LINE = LINE_SIZE - 1;  // a position line names every move of the game

// Standard input is read with read(2) into this buffer only, so the poll and
// the reads agree about what is waiting.
static char inputBuffer[2 * LINE_SIZE];
static int inputStart;    // first unread byte
static int inputEnd;      // one past the last unread byte
static int bInputEnded;   // read(2) has reported the end of input

// The front end has gone without closing our input: reading it fails, or
// nobody reads our output (a broken pipe).
[[noreturn]] static void EndOnLostFrontEnd() {
    CloseLog();
    EndProcess(-1);
}

static void CheckOutput() {
    if (ferror(stdout)) EndOnLostFrontEnd();
}

// Bytes of the next line in the buffer, its newline included; a longer line
// comes in pieces of the longest line. 0 while only part of a line has arrived.
static int NextLineLength() {
    const int maxLine = bUci ? MAX_UCI_LINE : MAX_LINE;
    const char* p = inputBuffer + inputStart;
    int waiting = inputEnd - inputStart;
    int window = waiting < maxLine + 1 ? waiting : maxLine + 1;
    const char* newline = (const char*)memchr(p, '\n', window);
    if (newline) {
        int length = (int)(newline - p) + 1;
        // A line that fits once its carriage return is dropped is taken whole.
        if (length <= maxLine || p[length - 2] == '\r') return length;
        return maxLine;
    }
    if (waiting >= maxLine) return maxLine;
    return bInputEnded ? waiting : 0;
}

// One read(2) into the buffer; the buffer never fills, since a whole piece is
// taken out before more is read.
static void FillInputBuffer() {
    memmove(inputBuffer, inputBuffer + inputStart, inputEnd - inputStart);
    inputEnd -= inputStart;
    inputStart = 0;
    int n = ReadInput(inputBuffer + inputEnd, (int)sizeof inputBuffer - inputEnd);
    if (n < 0) EndOnLostFrontEnd();
    if (n == 0) bInputEnded = 1;
    inputEnd += n;
}

// Moves the next line into szLine; front ends on Windows end lines with CR LF.
static void TakeLine(int length) {
    const char* p = inputBuffer + inputStart;
    inputStart += length;
    if (length >= 2 && p[length - 1] == '\n' && p[length - 2] == '\r') {
        memcpy(szLine, p, length - 2);
        szLine[length - 2] = '\n';
        szLine[length - 1] = 0;
    } else {
        memcpy(szLine, p, length);
        szLine[length] = 0;
    }
}

void SetupConsole() {
    bInputIsPipe = !InputIsConsole();
    if (!bInputIsPipe) DiscardConsoleInput();
    signal(SIGINT, SIG_IGN);
}

int InputAvailable() {
    CheckOutput();
    // The end of input is news too, which ReadCommandLine brings.
    if (NextLineLength() > 0 || bInputEnded) return 1;
    int ready = PollInput();
    if (ready < 0) EndOnLostFrontEnd();
    return ready;
}

int ReadCommandLine(int wait) {
    if (!wait && !InputAvailable()) return 0;
    CheckOutput();
    int length = NextLineLength();
    if (length == 0 && !bInputEnded) {
        // While polling, the one read that the poll promised will not block.
        do {
            FillInputBuffer();
            length = NextLineLength();
        } while (wait && length == 0 && !bInputEnded);
    }
    if (length == 0) return bInputEnded ? -1 : 0;
    TakeLine(length);

    // A line without a word would hand the previous command word over again.
    char szWord[256];
    if (sscanf(szLine, "%255s", szWord) != 1) return 0;
    WriteLog("> Received %s", szLine);
    strcpy(szCommand, szWord);
    return 1;
}

int PutLinesBeforeInput(int count, const char* const* lines) {
    int length = 0;
    for (int i = 0; i < count; i++) length += (int)strlen(lines[i]) + 1;
    // Only before anything is read, and with room for the reads after them.
    if (inputEnd > inputStart || length > (int)sizeof inputBuffer - LINE_SIZE) return 0;
    inputStart = inputEnd = 0;
    for (int i = 0; i < count; i++) {
        const int n = (int)strlen(lines[i]);
        memcpy(inputBuffer + inputEnd, lines[i], n);
        inputBuffer[inputEnd + n] = '\n';
        inputEnd += n + 1;
    }
    return 1;
}

void ForgetInput() {
    inputStart = inputEnd = 0;
    bInputEnded = 0;
}

void PrintPrompt() {
    // A front end reading a pipe would find the prompt glued to its next line.
    if (bXboard || bInputIsPipe) return;
    printf("> ");
    fflush(stdout);
}

void PrintBanner() {
    printf("\n");
    printf("#---------------------------------#\n");
    printf("# %s - %9s #\n", VERSION_NAME, BUILD_DATE);
    printf("%s", BANNER_BITS_LINE);
    printf("#---------------------------------#\n\n");
    printf("feature done=0\n\n");
}
