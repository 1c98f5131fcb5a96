// How long the saver tries to take the keyboard and the pointer where the window system grants
// them to one client (X11), and what it does when it cannot: a full-screen saver that no input
// can reach must not stay over the desktop.
#pragma once

#include <string>

#include "common/trace.hpp"

namespace glimmer {

// The window system's answer to one grab.
enum class GrabAnswer {
    kTaken,
    kBusy,        // another client holds the device (a screen locker, an open menu)
    kNotViewable, // the window is not mapped yet
    kFailed,      // no connection, or no answer
};

// The tries of one run's grabs, every kRetryMs until both devices are held. A window not yet
// mapped gets five seconds (it is mapped long before); a grab another client holds gets one, as
// screen lockers give it: a menu that holds the grabs closes within a moment, a locker does not.
class GrabTries {
  public:
    static constexpr int kRetryMs = 50;
    enum class Next {
        kHolding, // both held: no more tries
        kRetry,   // try again in kRetryMs
        kRefused, // give up: what is held goes back and the saver ends
    };

    explicit GrabTries(const Trace &trace) : trace_(trace) {}
    // The run starts its tries afresh.
    void Restart() { unmapped_tries_ = busy_tries_ = 0; }
    // After a try: which devices are held now, and the answer of the last grab that was not
    // taken. Traces `saver.grab` when the tries end.
    Next After(bool keyboard, bool pointer, GrabAnswer last);

  private:
    static constexpr int kUnmappedTries = 100;
    static constexpr int kBusyTries = 20;
    const Trace &trace_;
    int unmapped_tries_ = 0;
    int busy_tries_ = 0;
};

// What the saver says on standard error when it gives up, naming the devices it could not have.
std::string GrabRefusedMessage(bool keyboard, bool pointer);

} // namespace glimmer
