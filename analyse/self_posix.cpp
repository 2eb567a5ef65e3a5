/*
 * Tells the analyser about its own process on Linux; a caught signal only sets a flag, to be
 * polled through InterruptRequested.
 */
#include <csignal>
#include <unistd.h>

#include "analyse/self.h"

static volatile sig_atomic_t bInterrupted = 0;

static void OnInterrupt(int) { bInterrupted = 1; }

std::string ProgramFolder() {
    char path[4096];
    // readlink adds no terminating zero, so the string is built from the count n.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    std::string sz(path, (size_t)n);
    const size_t slash = sz.rfind('/');
    return slash == std::string::npos ? "" : sz.substr(0, slash);
}

int ErrorIsTerminal() { return isatty(STDERR_FILENO); }

void CatchInterrupt() {
    // The zeroed sa_flags leave out SA_RESTART, so a blocking call may return EINTR after a
    // signal.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // a closed pipe is told by the write that failed
    signal(SIGPIPE, SIG_IGN);
}

int InterruptRequested() { return bInterrupted; }

std::string EngineFileName() { return VARDENO_BITS == 64 ? "vardeno64" : "vardeno32"; }
