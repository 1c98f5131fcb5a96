// What a run does the first time something happens, and never again.
#pragma once

#include <utility>

namespace glimmer {

// Tests wait for the first mouse move to reach the saver, or for the preview's first paint; the
// hundreds that follow tell nothing more, so each is traced the first time only.
class Once {
  public:
    // Runs the action the first time only.
    template <class Action> void operator()(Action &&action) {
        if (done_)
            return;
        done_ = true;
        std::forward<Action>(action)();
    }
    bool Done() const { return done_; }

  private:
    bool done_ = false;
};

} // namespace glimmer
