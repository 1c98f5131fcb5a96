// The previous-instance test: a per-user lock that a crashed instance cannot leave stuck.
#pragma once

#include <string>

namespace glimmer::qt {

// Every running instance holds a shared lock on one file per user; a new instance that cannot
// take it exclusively knows another one runs. The kernel drops the lock with its process, so a
// crash leaves nothing behind.
class InstanceLock {
  public:
    InstanceLock();
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    bool OtherInstanceRunning() const { return other_running_; }
    static std::string LockPath();

  private:
    int fd_ = -1;
    bool other_running_ = false;
};

} // namespace glimmer::qt
