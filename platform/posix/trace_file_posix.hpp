// The trace file on POSIX systems.
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "private_file_posix.hpp"

namespace glimmer::posix {

// The file named by GLIMMERFALL_TRACE, for appending. It holds the user's message and settings,
// so a new one is made for this user alone (0600; an existing file keeps its mode). It is closed
// on exec, so that the web browser the dialog starts does not get it; only a regular file is
// opened, without waiting, and never through a link.
inline std::FILE *OpenTraceFile(const char *path) {
    const int fd = OpenPrivateFile(path, O_WRONLY | O_APPEND, false);
    if (fd < 0)
        return nullptr;
    std::FILE *file = ::fdopen(fd, "a");
    if (!file)
        ::close(fd);
    return file;
}

} // namespace glimmer::posix
