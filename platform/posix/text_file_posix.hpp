// Reading a small text file whole, and replacing one so that a crash or a full disk never leaves
// it half written: the new text goes to a file beside it, reaches the disk, and only then takes
// its name.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "regular_file_posix.hpp"

namespace glimmer::posix {

// The text of a regular file of at most limit bytes; nothing, with why set, for a file that is
// missing (why empty), unreadable, not a regular file or larger.
inline std::optional<std::string> ReadTextFile(const std::string &path, std::size_t limit,
                                               std::string &why) {
    why.clear();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT)
        return std::nullopt;
    const int fd = OpenRegularFile(path.c_str(), why);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            why = std::strerror(errno);
            break;
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > limit) {
            why = "larger than " + std::to_string(limit / 1024) + " KB";
            break;
        }
    }
    ::close(fd);
    if (!why.empty())
        return std::nullopt;
    return text;
}

// Where a link at path finally points (path itself when it is no link); nothing when it cannot
// be resolved. A link a dotfile manager keeps is followed, so that its target is replaced, not
// the link.
inline std::optional<std::string> ResolvedPath(const std::string &path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return std::nullopt;
    return std::string(resolved);
}

// Replaces the file at path (which is no link) by text, with the given permission bits; true
// once the new text is on the disk under that name.
inline bool ReplaceTextFile(const std::string &path, const std::string &text, mode_t mode,
                            std::string &why) {
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        ok = put > 0;
        if (ok)
            done += static_cast<std::size_t>(put);
    }
    ok = ok && ::fsync(fd) == 0;
    if (!ok)
        why = std::strerror(errno ? errno : EIO);
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        why = std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        if (why.empty())
            why = std::strerror(EIO);
        return false;
    }
    // The new name reaches the disk with its folder.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace glimmer::posix
