// The trace file on Windows.
#pragma once

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace glimmer::win32 {

// The file named by GLIMMERFALL_TRACE, for appending. Its handle is not inheritable, so that no
// program the saver starts (the web browser, the supervising copy of the saver) holds it open;
// only a file on a disk is kept, never a pipe or a device that could stall a write.
inline std::FILE *OpenTraceFile(const char *path) {
    const int fd = ::_open(path, _O_WRONLY | _O_APPEND | _O_CREAT | _O_NOINHERIT | _O_TEXT,
                           _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return nullptr;
    if (::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))) != FILE_TYPE_DISK) {
        ::_close(fd);
        return nullptr;
    }
    std::FILE *file = ::_fdopen(fd, "a");
    if (!file)
        ::_close(fd);
    return file;
}

} // namespace glimmer::win32
