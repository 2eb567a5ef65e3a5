#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The few operating-system services the engine needs. Each system has its own
// implementation file beside this header.

// 1 when bytes or the end of input (a closed pipe, the end of a file) wait on
// standard input, so that a read will not block; 0 when nothing does, -1 when
// the descriptor failed. Never blocks.
int PollInput();

// Reads up to size bytes of standard input, blocking until some arrive.
// Returns the count, 0 at the end of input, -1 on a read error.
int ReadInput(char* buffer, int size);

// 1 when standard input is a terminal a person types at.
int InputIsConsole();

// Drops what a person typed ahead at a terminal; data waiting in a pipe is kept.
void DiscardConsoleInput();

// Milliseconds from a fixed moment, wrapping at 2^32; never runs backwards.
// On Windows it is the system's own counter of that name.
#ifdef _WIN32
extern "C" __declspec(dllimport) unsigned long __stdcall GetTickCount(void);
#else
uint32_t GetTickCount();
#endif

// Lets the thread sleep for about that many milliseconds.
void PauseMs(int ms);

// Zeroed memory for one of the large tables the search reads at random,
// in the system's large pages where it gives them without privileges (a
// lookup then rarely waits for the page tables as well as for memory); null
// when it cannot be had. Pages cost nothing until they are first written.
// FreeTable takes back a table with the size it was asked with.
void* AllocateTable(size_t bytes);
void FreeTable(void* table, size_t bytes);

// Between a folder and a file in the paths the engine makes.
#ifdef _WIN32
#define PATH_SEPARATOR "\\"
#else
#define PATH_SEPARATOR "/"
#endif

// 0 when the folder exists afterwards, -1 when it could not be made.
int CreateFolder(const char* szPath);

// Creates the file and opens it for writing, but never an existing one: null
// when the name is taken (errno EEXIST) or the file cannot be made.
FILE* CreateNewFile(const char* szPath);

// What was found where a file was to be opened for reading.
enum {
    FILE_OPENED,       // a regular file, now open
    FILE_MISSING,      // nothing of that name, or a link to nothing
    FILE_UNREACHABLE,  // the name cannot be followed: a link loop, a folder on the way that may not be searched
    FILE_NOT_REGULAR,  // a folder, a named pipe, a device, or a link to one
    FILE_UNREADABLE    // a regular file that cannot be opened
};

// Opens the file for reading ("r" or "rb") when it is a regular file or a
// link to one, and never waits on it: anything else is refused unopened, and
// so is whatever takes the file's place while it is opened. Null when it is
// refused; found (may be null) gets a FILE_* value either way.
FILE* OpenRegularFile(const char* szPath, const char* szMode, int* found);

// The same for the Syzygy probing library, which maps its tables: the
// system's own handle (a file descriptor, on Windows a HANDLE) as an integer,
// -1 when refused. C linkage: the library is C and declares it itself.
extern "C" intptr_t OpenRegularFileHandle(const char* szPath, int* found);

// Ends the process with the status; files still open are closed by the system.
[[noreturn]] void EndProcess(int status);

// Writing to a front end that has gone away fails instead of killing the
// process, so the engine can end on its own terms.
void IgnoreBrokenPipe();

// Starts procedure(argument) on a thread of its own with room for the deepest
// search (every ply keeps its move list and lines in its frame); null when no
// thread can be had. JoinThread waits for its end and forgets it.
void* StartThread(void (*procedure)(void*), void* argument);
void JoinThread(void* thread);

// Runs the procedure on a thread of its own with that room and waits for it;
// without a thread, on the caller's stack.
inline void RunWithLargeStack(void (*procedure)()) {
    void* thread = StartThread([](void* p) { ((void (*)())p)(); }, (void*)procedure);
    if (thread)
        JoinThread(thread);
    else
        procedure();
}
