#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A program the analyser runs and talks to through pipes: lines to its
// standard input, bytes from its standard output; its error stream is the
// analyser's own. Each system has its own implementation file beside this
// header. The program runs in a process group of its own, so that Ctrl-C at
// a terminal reaches only the analyser, which then ends the program itself.
// A write to a program that has gone fails instead of ending the analyser
// (POSIX: SIGPIPE is ignored from the first start on).

struct ChildProcess {
    intptr_t nProcess;  // POSIX: the process id; Windows: the process handle; -1 when none runs
    intptr_t nInput;    // our end of its standard input: a descriptor or handle, -1 when closed
    intptr_t nOutput;   // our end of its standard output, -1 when closed
};

// Starts command[0] with the other words as its arguments, in the folder
// unless it is empty (else in the analyser's own). 0 and the process; -1 and
// the message when it cannot be started: "cannot start vardeno64: No such
// file or directory".
int StartProcess(ChildProcess& process, const std::vector<std::string>& command, const std::string& szFolder,
                 std::string& szError);

// Writes the text and a line end. 0, or -1 when the program reads no more.
int WriteLine(ChildProcess& process, const std::string& text);

// Waits at most timeoutMs for output: the count of bytes read (at most size),
// 0 when none came in time, -1 at the end of output (the program ended or
// closed it).
int ReadOutput(ChildProcess& process, char* buffer, int size, int timeoutMs);

// Ends the process: closes its input, gives it graceMs to end by itself, then
// kills it (and on POSIX whatever else runs in its group), and waits for it.
// The description of its end: "exit status 1", "signal 11"; bKilled tells
// that it had to be killed. The struct holds no process afterwards.
std::string EndProcess(ChildProcess& process, int graceMs, int& bKilled);
