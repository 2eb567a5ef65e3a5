#include "analyse/process.h"

#include <cstdio>
#include <mutex>

#include <windows.h>

// Handles a child may inherit exist only under this lock, from their making
// to the CreateProcess that hands them over: another child that inherited
// them would hide that other's end of output from us.
static std::mutex startLock;

// The system's text for an error code, without its line end.
static std::string ErrorText(DWORD error) {
    char szText[256];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, szText,
                             sizeof szText, nullptr);
    while (n > 0 && (szText[n - 1] == '\r' || szText[n - 1] == '\n' || szText[n - 1] == ' ' || szText[n - 1] == '.'))
        n--;
    if (n == 0) return "error " + std::to_string(error);
    return std::string(szText, n);
}

// One word of a command line as the C runtime splits it again: quoted where
// it holds blanks or quotes, backslashes doubled only before a quote.
static std::string CommandWord(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) return word;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            backslashes++;
            continue;
        }
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

static void CloseIfOpen(HANDLE& handle) {
    if (handle) CloseHandle(handle);
    handle = nullptr;
}

int StartProcess(ChildProcess& process, const std::vector<std::string>& command, const std::string& szFolder,
                 std::string& szError) {
    process = {-1, -1, -1};
    if (command.empty() || command[0].empty()) {
        szError = "no engine program named";
        return -1;
    }
    std::string szLine;
    for (const std::string& word : command) {
        if (!szLine.empty()) szLine += ' ';
        szLine += CommandWord(word);
    }

    std::lock_guard<std::mutex> hold(startLock);
    SECURITY_ATTRIBUTES inherited = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childIn = nullptr, toChild = nullptr, fromChild = nullptr, childOut = nullptr, childErr = nullptr;
    if (!CreatePipe(&childIn, &toChild, &inherited, 0) || !CreatePipe(&fromChild, &childOut, &inherited, 0)) {
        szError = "cannot start " + command[0] + ": " + ErrorText(GetLastError());
        for (HANDLE* handle : {&childIn, &toChild, &fromChild, &childOut}) CloseIfOpen(*handle);
        return -1;
    }
    SetHandleInformation(toChild, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(fromChild, HANDLE_FLAG_INHERIT, 0);
    // The engine's error stream is ours, given as a handle it may inherit.
    DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(), &childErr, 0, TRUE,
                    DUPLICATE_SAME_ACCESS);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = childErr;
    PROCESS_INFORMATION started = {};
    const BOOL ok = CreateProcessA(nullptr, szLine.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP, nullptr,
                                   szFolder.empty() ? nullptr : szFolder.c_str(), &startup, &started);
    const DWORD error = GetLastError();
    for (HANDLE* handle : {&childIn, &childOut, &childErr}) CloseIfOpen(*handle);
    if (!ok) {
        CloseHandle(toChild);
        CloseHandle(fromChild);
        szError = "cannot start " + command[0];
        if (!szFolder.empty()) szError += " in " + szFolder;
        szError += ": " + ErrorText(error);
        return -1;
    }
    CloseHandle(started.hThread);
    process = {(intptr_t)started.hProcess, (intptr_t)toChild, (intptr_t)fromChild};
    return 0;
}

int WriteLine(ChildProcess& process, const std::string& text) {
    if (process.nInput == -1) return -1;
    const std::string line = text + "\n";
    size_t done = 0;
    while (done < line.size()) {
        DWORD n = 0;
        if (!WriteFile((HANDLE)process.nInput, line.data() + done, (DWORD)(line.size() - done), &n, nullptr) || n == 0)
            return -1;
        done += n;
    }
    return 0;
}

// A pipe made by CreatePipe can be peeked: the wait looks, and pauses
// between looks, until bytes come or the time is up.
int ReadOutput(ChildProcess& process, char* buffer, int size, int timeoutMs) {
    if (process.nOutput == -1) return -1;
    const HANDLE pipe = (HANDLE)process.nOutput;
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        DWORD waiting = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr)) return -1;
        if (waiting > 0) {
            DWORD n = 0;
            if (!ReadFile(pipe, buffer, waiting < (DWORD)size ? waiting : (DWORD)size, &n, nullptr) || n == 0)
                return -1;
            return (int)n;
        }
        if (GetTickCount64() - start >= (ULONGLONG)(timeoutMs < 0 ? 0 : timeoutMs)) return 0;
        Sleep(2);
    }
}

std::string EndProcess(ChildProcess& process, int graceMs, int& bKilled) {
    bKilled = 0;
    if (process.nInput != -1) CloseHandle((HANDLE)process.nInput);
    process.nInput = -1;
    std::string szEnd = "not started";
    if (process.nProcess != -1) {
        const HANDLE child = (HANDLE)process.nProcess;
        if (WaitForSingleObject(child, graceMs < 0 ? 0 : (DWORD)graceMs) != WAIT_OBJECT_0) {
            bKilled = 1;
            TerminateProcess(child, 1);
            WaitForSingleObject(child, INFINITE);
        }
        DWORD code = 0;
        GetExitCodeProcess(child, &code);
        // The codes of a crash are the exception's, best read in hexadecimal.
        char szCode[32];
        if (code >= 0xC0000000u)
            snprintf(szCode, sizeof szCode, "exit code 0x%08lX", (unsigned long)code);
        else
            snprintf(szCode, sizeof szCode, "exit status %lu", (unsigned long)code);
        szEnd = szCode;
        CloseHandle(child);
    }
    if (process.nOutput != -1) CloseHandle((HANDLE)process.nOutput);
    process = {-1, -1, -1};
    return szEnd;
}
