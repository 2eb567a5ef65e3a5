#include "tests/fuzz/fuzz_platform.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <pthread.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/platform.h"
#include "search/search.h"

namespace {

struct Piece {
    int nPolls;       // polls to wait before it arrives
    std::vector<char> text;
};

std::vector<Piece> inputPieces;
size_t nextPiece;          // the first piece not yet arrived
std::vector<char> arrived; // bytes arrived and not yet read
size_t readAt;
int nPollsWaited;          // polls since the last piece arrived
int64_t nNodesInRun;      // nodes searched in this run, as the polls tell
uint32_t nTicks;

jmp_buf runEnd;
int nEndStatus;
void (*runProcedure)();

void Arrive() {
    const Piece& piece = inputPieces[nextPiece++];
    arrived.insert(arrived.end(), piece.text.begin(), piece.text.end());
    nPollsWaited = 0;
}

void* RunProcedure(void*) {
    if (setjmp(runEnd) == 0) {
        runProcedure();
        nEndStatus = 0;
    }
    return nullptr;
}

}  // namespace

void SetFuzzInput(const uint8_t* data, size_t size) {
    inputPieces.clear();
    size_t i = 0;
    while (i < size) {
        Piece piece;
        piece.nPolls = data[i++] & 63;
        while (i < size && data[i] != 0) piece.text.push_back((char)data[i++]);
        if (i < size) i++;  // the 0x00 that ends the piece
        inputPieces.push_back(piece);
    }
    nextPiece = 0;
    arrived.clear();
    readAt = 0;
    nPollsWaited = 0;
    nNodesInRun = 0;
    nTicks = 0;
}

int PollInput() {
    if (readAt < arrived.size()) return 1;
    // a search polls once per nPollMask + 1 nodes
    nNodesInRun += (int64_t)(uint32_t)limits.nPollMask + 1;
    // The end of input waits once the pieces are out or the run has searched enough.
    if (nNodesInRun > MAX_FUZZ_NODES || nextPiece == inputPieces.size()) return 1;
    if (++nPollsWaited < inputPieces[nextPiece].nPolls) return 0;
    Arrive();
    return 1;
}

int ReadInput(char* buffer, int size) {
    if (readAt == arrived.size()) {
        // The engine waits: time passes until the next piece comes.
        if (nNodesInRun > MAX_FUZZ_NODES || nextPiece == inputPieces.size()) return 0;
        Arrive();
    }
    int n = (int)std::min((size_t)size, arrived.size() - readAt);
    if (n > 0) std::memcpy(buffer, arrived.data() + readAt, n);
    readAt += n;
    return n;
}

int InputIsConsole() { return 0; }

void DiscardConsoleInput() {}

uint32_t GetTickCount() { return nTicks += FUZZ_TICK_STEP; }

// The fuzzer's clock runs on its own: no real time passes.
void PauseMs(int) {}

// The sanitizers watch memory from the C library's allocator best.
void* AllocateTable(size_t bytes) { return bytes ? calloc(1, bytes) : nullptr; }
void FreeTable(void* table, size_t) { free(table); }

int CreateFolder(const char* szPath) {
    if (mkdir(szPath, 0777) == 0 || errno == EEXIST) return 0;
    return -1;
}

FILE* CreateNewFile(const char* szPath) {
    int fd = open(szPath, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "w");
    if (!file) close(fd);
    return file;
}

void EndProcess(int status) {
    nEndStatus = status;
    longjmp(runEnd, 1);
}

void IgnoreBrokenPipe() {}

// A fuzzed run searches on one thread: no helper is ever started, and
// RunWithLargeStack runs its procedure on the caller's stack.
void* StartThread(void (*)(void*), void*) { return nullptr; }
void JoinThread(void*) {}

int RunUntilEnd(void (*procedure)()) {
    runProcedure = procedure;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256u << 20);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, RunProcedure, nullptr) != 0) return -1;
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return nEndStatus;
}
