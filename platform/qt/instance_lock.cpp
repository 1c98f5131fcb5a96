// The per-user instance lock over flock(2).
#include "instance_lock.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace glimmer::qt {

std::string InstanceLock::LockPath() {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return std::string(runtime) + "/glimmerfall.lock";
    return "/tmp/glimmerfall-" + std::to_string(getuid()) + ".lock";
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

} // namespace glimmer::qt
