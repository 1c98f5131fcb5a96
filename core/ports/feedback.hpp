// The feedback prompt's port: the window it shows when the machine is offline.
#pragma once

#include <string_view>

namespace glimmer {

// What the prompt needs of its window, beyond the shared message boxes and shell open.
class FeedbackWindow {
  public:
    virtual ~FeedbackWindow() = default;
    virtual void SetStatusText(std::string_view text) = 0;
    // Shows the form and leaves it waiting for the user.
    virtual void Show() = 0;
    // Ends the program. A platform may return from it (to unwind its event loop); nothing of the
    // prompt runs after it.
    virtual void EndProgram() = 0;
};

} // namespace glimmer
