// Opening a data or settings file that a user may have replaced by something other than a file.
#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace glimmer::posix {

// A descriptor for reading the file at path, or -1 with why set. Only a regular file is opened: a
// FIFO, a device or a socket in a file's place would block the program in the opening or the
// reading, for good when nothing writes to it. The opening itself does not wait, and the check
// is made on what was opened, so a file swapped in between is caught too.
// Extra open flags (O_NOFOLLOW) may be given.
inline int OpenRegularFile(const char *path, std::string &why, int flags = 0) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | flags);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = S_ISDIR(info.st_mode) ? "a folder, not a file" : "not a regular file";
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace glimmer::posix
