/*
 * Looks up the program's folder, terminal and interrupts through the Win32 API.
 */
#include <csignal>
#include <io.h>
#include <windows.h>

#include "analyse/self.h"

static volatile LONG bInterrupted = 0;

// Runs on a thread the system makes, hence the interlocked write; TRUE keeps Ctrl-C from ending
// the process.
static BOOL WINAPI OnConsoleEvent(DWORD) {
    InterlockedExchange(&bInterrupted, 1);
    return TRUE;
}

std::string ProgramFolder() {
    char path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // n equal to the buffer's size means the path was cut.
    if (n == 0 || n >= sizeof path) return "";
    std::string sz(path, n);
    const size_t slash = sz.find_last_of("\\/");
    return slash == std::string::npos ? "" : sz.substr(0, slash);
}

int ErrorIsTerminal() { return _isatty(_fileno(stderr)); }

void CatchInterrupt() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

int InterruptRequested() { return bInterrupted != 0; }

std::string EngineFileName() { return VARDENO_BITS == 64 ? "vardeno64.exe" : "vardeno32.exe"; }
