// Opening files to read on POSIX systems: the program's own platform and the
// fuzz build's share it, and so does the book tool a cross build makes for the
// building machine.
#include "core/platform.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// What a stat or open that failed with this error says of the name.
static int FoundAfter(int error, int nOtherwise) {
    if (error == ENOENT || error == ENOTDIR) return FILE_MISSING;
    return error == ELOOP ? FILE_UNREACHABLE : nOtherwise;
}

// The kind is known before anything is opened (opening a device may already
// do something); the open does not wait, should a named pipe have taken the
// file's place since, and the open file's own kind settles it. Links are
// followed: tables and books are often links into a folder elsewhere.
intptr_t OpenRegularFileHandle(const char* szPath, int* found) {
    int nFound = FILE_OPENED, fd = -1;
    struct stat status;
    if (stat(szPath, &status) != 0) {
        nFound = FoundAfter(errno, FILE_UNREACHABLE);
    } else if (!S_ISREG(status.st_mode)) {
        nFound = FILE_NOT_REGULAR;
    } else if ((fd = open(szPath, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) < 0) {
        nFound = FoundAfter(errno, FILE_UNREADABLE);
    } else if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        fd = -1;
        nFound = FILE_NOT_REGULAR;
    } else {
        // Reads of the file wait for the disk as usual.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    if (found) *found = nFound;
    return fd;
}

FILE* OpenRegularFile(const char* szPath, const char* szMode, int* found) {
    const int fd = (int)OpenRegularFileHandle(szPath, found);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, szMode);
    if (!file) {
        close(fd);
        if (found) *found = FILE_UNREADABLE;
    }
    return file;
}
