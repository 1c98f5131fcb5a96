// The previous-instance test: a per-user lock that a crashed instance cannot leave stuck.
#pragma once

#include <string>

namespace glimmer::posix {

// Every running instance holds a shared lock on one file per user; a new instance that cannot
// take it exclusively knows another one runs. The kernel drops the lock with its process, so a
// crash leaves nothing behind. The file lies where no other user can make it first (see
// posix::LockFilePath); when there is no such place, every instance counts as the first.
class PosixInstanceLock {
  public:
    PosixInstanceLock();
    ~PosixInstanceLock();
    PosixInstanceLock(const PosixInstanceLock &) = delete;
    PosixInstanceLock &operator=(const PosixInstanceLock &) = delete;

    bool OtherInstanceRunning() const { return other_running_; }
    // The lock file `name` (without ".lock"), or empty when there is no place for it.
    static std::string LockPath(const char *name = "glimmerfall");

  private:
    int fd_ = -1;
    bool other_running_ = false;
};

// The music of the savers a daemon runs at once, one on each monitor: the first to take this
// per-user lock holds it for its run, and the others know they are not the one to play.
class PosixMusicLock {
  public:
    PosixMusicLock();
    ~PosixMusicLock();
    PosixMusicLock(const PosixMusicLock &) = delete;
    PosixMusicLock &operator=(const PosixMusicLock &) = delete;

    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

} // namespace glimmer::posix
