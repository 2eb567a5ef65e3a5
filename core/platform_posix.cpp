#include "core/platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

int PollInput() {
    pollfd fd = {STDIN_FILENO, POLLIN, 0};
    int n;
    do n = poll(&fd, 1, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0) return -1;
    if (n == 0) return 0;
    // A hang-up is the writer's end of the pipe closed: the read that follows
    // gives what is left in the pipe, then the end of input, at once.
    if (fd.revents & (POLLIN | POLLHUP)) return 1;
    return -1;
}

int ReadInput(char* buffer, int size) {
    ssize_t n;
    do n = read(STDIN_FILENO, buffer, size);
    while (n < 0 && errno == EINTR);
    return (int)n;
}

int InputIsConsole() { return isatty(STDIN_FILENO); }

void DiscardConsoleInput() {
    if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

uint32_t GetTickCount() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widening before the multiplication avoids overflow, and the final cast gives the wrap at
    // 2^32. Unsigned differences stay right across one wrap.
    return (uint32_t)((uint64_t)now.tv_sec * 1000 + (uint64_t)now.tv_nsec / 1000000);
}

void PauseMs(int ms) {
    if (ms <= 0) return;
    timespec pause = {ms / 1000, (long)(ms % 1000) * 1000000};
    // nanosleep puts the time left back into pause, so an interrupted sleep goes on instead of
    // starting over.
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// Linux backs a region with 2-megabyte pages where it is aligned to them
// and asked for them (transparent huge pages, "madvise" mode included).
const size_t LARGE_PAGE = (size_t)2 << 20;

void* AllocateTable(size_t bytes) {
    if (bytes == 0) return nullptr;
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer guards what the C library hands out, not mapped pages.
    return calloc(1, bytes);
#endif
    // Room to start on a large page; the ends around the table go back.
    const size_t size = bytes + LARGE_PAGE;
    // The sum wraps for a size near the top of size_t.
    if (size < bytes) return nullptr;
    void* region = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) return nullptr;
    const uintptr_t start = (uintptr_t)region;
    // Rounds up to a large page: a region at 3 MB gives a table at 4 MB, with 1 MB returned in
    // front and 1 MB behind.
    const uintptr_t table = (start + LARGE_PAGE - 1) & ~(uintptr_t)(LARGE_PAGE - 1);
    if (table > start) munmap(region, table - start);
    const size_t tail = start + size - (table + bytes);
    if (tail > 0) munmap((void*)(table + bytes), tail);
#ifdef MADV_HUGEPAGE
    // This is a hint whose result is ignored; the table works on ordinary pages too.
    madvise((void*)table, bytes, MADV_HUGEPAGE);
#endif
    return (void*)table;
}

void FreeTable(void* table, size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
    free(table);
    (void)bytes;
#else
    if (table) munmap(table, bytes);
#endif
}

int CreateFolder(const char* szPath) {
    if (mkdir(szPath, 0777) == 0 || errno == EEXIST) return 0;
    return -1;
}

FILE* CreateNewFile(const char* szPath) {
    // O_EXCL makes the test for an existing name and the creation one step, so two processes
    // cannot both get the file.
    int fd = open(szPath, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "w");
    // Until fdopen succeeds, the descriptor has no stream to close it.
    if (!file) close(fd);
    return file;
}

void EndProcess(int status) { exit(status); }

void IgnoreBrokenPipe() { signal(SIGPIPE, SIG_IGN); }

const size_t ENGINE_STACK_SIZE = 64u << 20;

struct ThreadStart {
    void (*procedure)(void*);
    void* argument;
    pthread_t thread;
};

static void* RunThreadStart(void* start) {
    ((ThreadStart*)start)->procedure(((ThreadStart*)start)->argument);
    return nullptr;
}

void* StartThread(void (*procedure)(void*), void* argument) {
    // On the heap because the new thread may read it after this function has returned.
    ThreadStart* start = new ThreadStart{procedure, argument, {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, ENGINE_STACK_SIZE);
    if (pthread_create(&start->thread, &attributes, RunThreadStart, start) != 0) {
        delete start;
        start = nullptr;
    }
    pthread_attr_destroy(&attributes);
    return start;
}

void JoinThread(void* thread) {
    // The wait comes before the delete, since the thread reads its procedure and argument from
    // this block.
    pthread_join(((ThreadStart*)thread)->thread, nullptr);
    delete (ThreadStart*)thread;
}

