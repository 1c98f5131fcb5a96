// The per-user instance lock over flock(2).
#include "instance_lock_posix.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "private_file_posix.hpp"

namespace glimmer::posix {

namespace {

// A lock file of this user's own, or -1 when there is no place for one that only the user can
// make (see posix::LockFilePath).
int OpenLockFile(const std::string &name) {
    const std::string path = posix::LockFilePath(name);
    return path.empty() ? -1 : posix::OpenPrivateFile(path, O_RDWR, true);
}

} // namespace

std::string PosixInstanceLock::LockPath(const char *name) { return posix::LockFilePath(name); }

PosixInstanceLock::PosixInstanceLock() {
    fd_ = OpenLockFile("glimmerfall");
    if (fd_ < 0)
        return; // no lock to be had: every instance counts as the first
    other_running_ = flock(fd_, LOCK_EX | LOCK_NB) != 0;
    // Hold it shared from now on, so that the next instance sees this one.
    flock(fd_, LOCK_SH);
}

PosixInstanceLock::~PosixInstanceLock() {
    if (fd_ >= 0)
        close(fd_);
}

PosixMusicLock::PosixMusicLock() {
    fd_ = OpenLockFile("glimmerfall-music");
    if (fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

PosixMusicLock::~PosixMusicLock() {
    if (fd_ >= 0)
        close(fd_);
}

} // namespace glimmer::posix
