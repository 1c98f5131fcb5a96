// The configuration dialog's port: what its window shows. A control is named by its row of the
// dialog's control table (setup/setup_layout.hpp), which is only declared here.
#pragma once

#include <string_view>

namespace glimmer::setup {

struct ControlSpec; // setup/setup_layout.hpp

// What the dialog's window shows; the model calls it whenever a control's value changes, whether
// the user or the model changed it. A platform shows the value without reporting it back.
class SetupView {
  public:
    virtual ~SetupView() = default;
    virtual void ShowCheck(const ControlSpec &control, int state) = 0;
    virtual void ShowBarValue(const ControlSpec &control, int value) = 0;
    virtual void ShowText(const ControlSpec &control, std::string_view text) = 0;
};

} // namespace glimmer::setup
