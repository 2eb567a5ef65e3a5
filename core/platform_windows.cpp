#include "core/platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

// Standard input is read on a thread of its own, whatever it is: a console,
// a pipe or a disk file. The thread blocks in ReadFile and hands what it read
// to the engine through a buffer, so the engine's poll only looks at that
// buffer. Peeking a pipe does not work everywhere (a Unix pipe under wine
// refuses the peek), a disk file cannot be peeked at all, and a key test at a
// console says a key was pressed long before its line is complete; a blocking
// read works on all three.

const DWORD READ_CHUNK = 4096;
const DWORD INPUT_QUEUE_SIZE = 1 << 16;

static HANDLE hInput;
static CRITICAL_SECTION queueLock;
static CONDITION_VARIABLE queueChanged;
static char inputQueue[INPUT_QUEUE_SIZE];
static DWORD queueStart;   // first byte not yet handed over
static DWORD queueCount;   // bytes waiting
static int bQueueEnded;    // the reader saw the end of input
static int bQueueFailed;   // ... and it was a read error, not the end
static INIT_ONCE readerStarted = INIT_ONCE_STATIC_INIT;

static DWORD WINAPI ReadInputThread(LPVOID) {
    char chunk[READ_CHUNK];
    for (;;) {
        DWORD n = 0;
        BOOL ok = ReadFile(hInput, chunk, READ_CHUNK, &n, nullptr);
        EnterCriticalSection(&queueLock);
        if (!ok || n == 0) {
            // A pipe whose writer has gone reports ERROR_BROKEN_PIPE: that
            // is its end, as a disk file's is a read of nothing.
            DWORD error = ok ? ERROR_SUCCESS : GetLastError();
            bQueueEnded = 1;
            bQueueFailed = error != ERROR_SUCCESS && error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF;
            WakeAllConditionVariable(&queueChanged);
            LeaveCriticalSection(&queueLock);
            // The thread stays until the process ends: under wine, a thread
            // that ends while the engine ends the process can get the whole
            // process killed before it reports its exit status.
            for (;;) Sleep(INFINITE);
        }
        for (DWORD done = 0; done < n;) {
            while (queueCount == INPUT_QUEUE_SIZE) SleepConditionVariableCS(&queueChanged, &queueLock, INFINITE);
            while (done < n && queueCount < INPUT_QUEUE_SIZE) {
                inputQueue[(queueStart + queueCount) % INPUT_QUEUE_SIZE] = chunk[done++];
                queueCount++;
            }
            WakeAllConditionVariable(&queueChanged);
        }
        LeaveCriticalSection(&queueLock);
    }
}

static BOOL CALLBACK StartReader(PINIT_ONCE, PVOID, PVOID*) {
    InitializeCriticalSection(&queueLock);
    InitializeConditionVariable(&queueChanged);
    hInput = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE thread = CreateThread(nullptr, 0, ReadInputThread, nullptr, 0, nullptr);
    if (thread) {
        CloseHandle(thread);
    } else {
        bQueueEnded = bQueueFailed = 1;
    }
    return TRUE;
}

static void EnsureReader() { InitOnceExecuteOnce(&readerStarted, StartReader, nullptr, nullptr); }

int PollInput() {
    EnsureReader();
    EnterCriticalSection(&queueLock);
    int ready = queueCount > 0 || bQueueEnded;
    LeaveCriticalSection(&queueLock);
    return ready;
}

int ReadInput(char* buffer, int size) {
    EnsureReader();
    EnterCriticalSection(&queueLock);
    while (queueCount == 0 && !bQueueEnded) SleepConditionVariableCS(&queueChanged, &queueLock, INFINITE);
    int n = 0;
    while (n < size && queueCount > 0) {
        buffer[n++] = inputQueue[queueStart];
        queueStart = (queueStart + 1) % INPUT_QUEUE_SIZE;
        queueCount--;
    }
    if (n == 0 && bQueueFailed) n = -1;
    WakeAllConditionVariable(&queueChanged);
    LeaveCriticalSection(&queueLock);
    return n;
}

// A console answers the console-mode call; a pipe or a file does not.
int InputIsConsole() {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

// At a console: no window or mouse events among the keys, and nothing typed
// before the engine was ready.
void DiscardConsoleInput() {
    HANDLE console = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode;
    if (!GetConsoleMode(console, &mode)) return;
    SetConsoleMode(console, mode & ~(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
    FlushConsoleInputBuffer(console);
}

void PauseMs(int ms) {
    if (ms > 0) Sleep((DWORD)ms);
}

// Large pages need a privilege that ordinary accounts lack, so the tables
// take the system's usual pages.
void* AllocateTable(size_t bytes) {
    if (bytes == 0) return nullptr;
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreeTable(void* table, size_t) {
    if (table) VirtualFree(table, 0, MEM_RELEASE);
}

int CreateFolder(const char* szPath) {
    if (CreateDirectoryA(szPath, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return 0;
    return -1;
}

FILE* CreateNewFile(const char* szPath) {
    int fd = _open(szPath, _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    FILE* file = _fdopen(fd, "w");
    if (!file) _close(fd);
    return file;
}

// The kind is known before anything is opened, and the open handle's own
// kind settles it, should something else have taken the file's place since
// (a device name such as NUL is no file either). Opening a named pipe does
// not wait: one without a free end fails at once.
intptr_t OpenRegularFileHandle(const char* szPath, int* found) {
    int nFound = FILE_OPENED;
    HANDLE file = INVALID_HANDLE_VALUE;
    const DWORD attributes = GetFileAttributesA(szPath);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        nFound = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FILE_MISSING : FILE_UNREACHABLE;
    } else if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
        nFound = FILE_NOT_REGULAR;
    } else {
        file = CreateFileA(szPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        BY_HANDLE_FILE_INFORMATION information;
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            nFound = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FILE_MISSING : FILE_UNREADABLE;
        } else if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
                   (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            CloseHandle(file);
            file = INVALID_HANDLE_VALUE;
            nFound = FILE_NOT_REGULAR;
        }
    }
    if (found) *found = nFound;
    return (intptr_t)file;
}

FILE* OpenRegularFile(const char* szPath, const char* szMode, int* found) {
    const intptr_t handle = OpenRegularFileHandle(szPath, found);
    if (handle == -1) return nullptr;
    // Text mode unless the mode asks for bytes, as fopen takes it.
    const int fd = _open_osfhandle(handle, _O_RDONLY | (strchr(szMode, 'b') ? _O_BINARY : _O_TEXT));
    FILE* file = fd < 0 ? nullptr : _fdopen(fd, szMode);
    if (!file) {
        if (fd >= 0)
            _close(fd);
        else
            CloseHandle((HANDLE)handle);
        if (found) *found = FILE_UNREADABLE;
    }
    return file;
}

void EndProcess(int status) { exit(status); }

// Writing to a pipe nobody reads fails with an error on Windows; there is no
// signal to ignore.
void IgnoreBrokenPipe() {}

const SIZE_T ENGINE_STACK_SIZE = 64u << 20;

struct ThreadStart {
    void (*procedure)(void*);
    void* argument;
    HANDLE thread;
};

static DWORD WINAPI RunThreadStart(LPVOID start) {
    ((ThreadStart*)start)->procedure(((ThreadStart*)start)->argument);
    return 0;
}

void* StartThread(void (*procedure)(void*), void* argument) {
    ThreadStart* start = new ThreadStart{procedure, argument, nullptr};
    start->thread = CreateThread(nullptr, ENGINE_STACK_SIZE, RunThreadStart, start,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!start->thread) {
        delete start;
        return nullptr;
    }
    return start;
}

void JoinThread(void* thread) {
    WaitForSingleObject(((ThreadStart*)thread)->thread, INFINITE);
    CloseHandle(((ThreadStart*)thread)->thread);
    delete (ThreadStart*)thread;
}

