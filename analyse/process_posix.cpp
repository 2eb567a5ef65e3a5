#include "analyse/process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// Pipes are made and children forked under one lock, and every descriptor of
// ours is closed on exec: a child that kept another's pipe ends would hide
// that other's end of output from us.
static std::mutex startLock;

// What a child tells through its report pipe before it gives up.
enum { CHILD_NO_FOLDER = 1, CHILD_NO_PROGRAM };

struct ChildReport {
    int nStage;  // CHILD_*
    int nErrno;
};

static int MakePipe(int ends[2]) {
    if (pipe(ends) != 0) return -1;
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    return 0;
}

static void CloseBoth(int ends[2]) {
    for (int i = 0; i < 2; i++)
        if (ends[i] >= 0) close(ends[i]);
}

// The forked child up to its exec: only calls that are safe after a fork in
// a program with threads.
[[noreturn]] static void RunChild(char* const* argv, const char* szFolder, int in, int out, int report) {
    setpgid(0, 0);
    // What the analyser ignores or blocks is not the engine's business.
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    ChildReport failure = {0, 0};
    if (szFolder[0] && chdir(szFolder) != 0) {
        failure = {CHILD_NO_FOLDER, errno};
    } else {
        // Above the standard descriptors first: a pipe end may be 0 or 1
        // already where the analyser had closed its own.
        const int childIn = fcntl(in, F_DUPFD, 3), childOut = fcntl(out, F_DUPFD, 3);
        if (childIn < 0 || childOut < 0 || dup2(childIn, 0) < 0 || dup2(childOut, 1) < 0) {
            failure = {CHILD_NO_PROGRAM, errno};
        } else {
            close(childIn);
            close(childOut);
            execvp(argv[0], argv);
            failure = {CHILD_NO_PROGRAM, errno};
        }
    }
    ssize_t written = write(report, &failure, sizeof failure);
    (void)written;
    _exit(127);
}

int StartProcess(ChildProcess& process, const std::vector<std::string>& command, const std::string& szFolder,
                 std::string& szError) {
    process = {-1, -1, -1};
    if (command.empty() || command[0].empty()) {
        szError = "no engine program named";
        return -1;
    }
    signal(SIGPIPE, SIG_IGN);
    // the whole argument list before the fork: the child only swaps descriptors
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int in[2] = {-1, -1}, out[2] = {-1, -1}, report[2] = {-1, -1};
    pid_t pid;
    {
        std::lock_guard<std::mutex> hold(startLock);
        if (MakePipe(in) != 0 || MakePipe(out) != 0 || MakePipe(report) != 0) {
            szError = "cannot start " + command[0] + ": " + std::strerror(errno);
            CloseBoth(in);
            CloseBoth(out);
            CloseBoth(report);
            return -1;
        }
        pid = fork();
        if (pid == 0) RunChild(argv.data(), szFolder.c_str(), in[0], out[1], report[1]);
        const int forkErrno = errno;
        close(in[0]);
        close(out[1]);
        close(report[1]);
        if (pid < 0) {
            szError = "cannot start " + command[0] + ": " + std::strerror(forkErrno);
            close(in[1]);
            close(out[0]);
            close(report[0]);
            return -1;
        }
        // Both sides set the group, so that it is set whichever runs first.
        setpgid(pid, pid);
    }

    // The report pipe closes unread at the exec; a child that did not get
    // there says why.
    ChildReport failure = {0, 0};
    ssize_t n;
    do n = read(report[0], &failure, sizeof failure);
    while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n > 0) {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        close(in[1]);
        close(out[0]);
        szError = "cannot start " + command[0];
        if (failure.nStage == CHILD_NO_FOLDER) szError += " in " + szFolder;
        szError += std::string(": ") + std::strerror(failure.nErrno);
        return -1;
    }
    process = {pid, in[1], out[0]};
    return 0;
}

int WriteLine(ChildProcess& process, const std::string& text) {
    if (process.nInput < 0) return -1;
    const std::string line = text + "\n";
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = write((int)process.nInput, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        done += (size_t)n;
    }
    return 0;
}

int ReadOutput(ChildProcess& process, char* buffer, int size, int timeoutMs) {
    if (process.nOutput < 0) return -1;
    pollfd fd = {(int)process.nOutput, POLLIN, 0};
    const int ready = poll(&fd, 1, timeoutMs < 0 ? 0 : timeoutMs);
    // a signal that cut the wait short counts as time gone by: the caller asks again
    if (ready < 0 && errno == EINTR) return 0;
    if (ready < 0) return -1;
    if (ready == 0) return 0;
    ssize_t n;
    do n = read((int)process.nOutput, buffer, (size_t)size);
    while (n < 0 && errno == EINTR);
    return n > 0 ? (int)n : -1;
}

// Whether the process has ended, without taking its status yet: until it is
// taken, its id (and its group's) stays its own, so the group can still be
// killed safely.
static int HasEnded(pid_t pid) {
    siginfo_t info;
    info.si_pid = 0;
    if (waitid(P_PID, (id_t)pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno != EINTR;
    return info.si_pid == pid;
}

std::string EndProcess(ChildProcess& process, int graceMs, int& bKilled) {
    bKilled = 0;
    if (process.nInput >= 0) close((int)process.nInput);
    process.nInput = -1;
    std::string szEnd = "not started";
    const pid_t pid = (pid_t)process.nProcess;
    if (pid > 0) {
        const int pauseMs = 5;
        for (int waited = 0; !HasEnded(pid) && waited < graceMs; waited += pauseMs) usleep(pauseMs * 1000);
        if (!HasEnded(pid)) {
            bKilled = 1;
            kill(pid, SIGKILL);
        }
        // whatever it started in its group goes with it
        kill(-pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFSIGNALED(status))
            szEnd = "signal " + std::to_string(WTERMSIG(status));
        else
            szEnd = "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (process.nOutput >= 0) close((int)process.nOutput);
    process = {-1, -1, -1};
    return szEnd;
}
