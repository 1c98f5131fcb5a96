// The previous-instance test: a per-user lock that a crashed instance cannot leave stuck.
#pragma once

#include <string>

namespace glimmer::qt {

// Every running instance holds a shared lock on one file per user; a new instance that cannot
// take it exclusively knows another one runs. The kernel drops the lock with its process, so a
// crash leaves nothing behind. The file lies where no other user can make it first (see
// posix::LockFilePath); when there is no such place, every instance counts as the first.
class InstanceLock {
  public:
    InstanceLock();
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    bool OtherInstanceRunning() const { return other_running_; }
    // The lock file `name` (without ".lock"), or empty when there is no place for it.
    static std::string LockPath(const char *name = "glimmerfall");

  private:
    int fd_ = -1;
    bool other_running_ = false;
};

// The music of the savers a daemon runs at once, one on each monitor: the first to take this
// per-user lock holds it for its run, and the others know they are not the one to play.
class MusicLock {
  public:
    MusicLock();
    ~MusicLock();
    MusicLock(const MusicLock &) = delete;
    MusicLock &operator=(const MusicLock &) = delete;

    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

} // namespace glimmer::qt
