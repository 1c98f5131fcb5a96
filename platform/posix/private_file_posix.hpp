// Files that only this user may have made: the lock files and the trace file.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/paths.hpp"

namespace glimmer::posix {

// Whether path is a folder (itself, not a link to one) that belongs to this user and that no one
// else may write to.
inline bool IsPrivateFolder(const std::string &path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Makes the folder path (mode 0700) unless it exists, then tells whether it is private as above.
// A folder of this user's own that others may write to is closed to them first.
inline bool MakePrivateFolder(const std::string &path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        ::chmod(path.c_str(), 0700);
    return IsPrivateFolder(path);
}

inline std::string HomeFolder() {
    if (const char *home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    if (const passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "";
}

// Where the lock file `name` (without ".lock") lives, as the core's PlanLockFile places it, with
// the folders it needs made. Empty when there is no such place.
inline std::string LockFilePath(const std::string &name) {
    LockFileFacts facts;
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR")) {
        facts.runtime = runtime;
        facts.runtime_private = facts.runtime.starts_with('/') && IsPrivateFolder(runtime);
    }
    if (const char *named = std::getenv("XDG_CACHE_HOME"))
        facts.cache_home = named;
    facts.home = HomeFolder();
    char host[256] = "";
    if (::gethostname(host, sizeof host - 1) == 0)
        facts.host = host;
    const LockFilePlan plan = PlanLockFile(name, facts);
    // The cache folder itself is the user's (made 0700 when missing, as others make it); only
    // the program's folder in it must be private.
    if (!plan.cache.empty() && ::mkdir(plan.cache.c_str(), 0700) != 0 && errno != EEXIST)
        return "";
    if (!plan.own_folder.empty() && !MakePrivateFolder(plan.own_folder))
        return "";
    return plan.path;
}

// Opens path for a lock or for appending, creating it for this user alone (0600): only a regular
// file, never through a link, and without waiting (a FIFO would block the opening for good).
// With owned_only, a file that another user made is refused too. -1 when it cannot be had.
inline int OpenPrivateFile(const std::string &path, int flags, bool owned_only) {
    const int fd = ::open(path.c_str(),
                          flags | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        (owned_only && info.st_uid != ::geteuid())) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace glimmer::posix
