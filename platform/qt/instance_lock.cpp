// The per-user instance lock over flock(2).
#include "instance_lock.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>

namespace glimmer::qt {

std::string InstanceLock::LockPath(const char *name) {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return std::string(runtime) + "/" + name;
    std::string path = "/tmp/glimmerfall-" + std::to_string(getuid());
    if (std::string_view(name) == "glimmerfall.lock")
        path += ".lock";
    else
        path.append(1, '-').append(name);
    return path;
}

InstanceLock::InstanceLock() {
    fd_ = open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return; // no lock to be had: every instance counts as the first
    other_running_ = flock(fd_, LOCK_EX | LOCK_NB) != 0;
    // Hold it shared from now on, so that the next instance sees this one.
    flock(fd_, LOCK_SH);
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0)
        close(fd_);
}

MusicLock::MusicLock() {
    fd_ = open(InstanceLock::LockPath("glimmerfall-music.lock").c_str(),
               O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

MusicLock::~MusicLock() {
    if (fd_ >= 0)
        close(fd_);
}

} // namespace glimmer::qt
