// The supervisor's restore over XRandR, and the repair of what a dead run left.
#include "mode_guard_x11.hpp"

#include <cstdlib>

#include "display/mode_guard.hpp"
#include "mode_record_posix.hpp"
#include "randr_screen_x11.hpp"
#include "supervisor_posix.hpp"

namespace glimmer::x11 {

namespace {

std::optional<posix::PosixModeRecord> DisplayRecord(const Trace &trace) {
    std::string why;
    auto record = posix::PosixModeRecord::ForDisplay(std::getenv("DISPLAY"), why);
    if (!record)
        trace.Event<"display.record">({{"ok", false}, {"why", why}});
    return record;
}

// The screen through a connection of its own, opened when the verdict first needs it.
class RandrGuardedScreen final : public GuardedScreen {
  public:
    std::optional<std::string> CurrentConfiguration() override {
        screen_ = X11RandrScreen::Open();
        return screen_ ? screen_->CurrentConfiguration() : std::nullopt;
    }
    bool Apply(const std::string &configuration) override {
        return screen_ && screen_->Apply(configuration);
    }

  private:
    std::unique_ptr<X11RandrScreen> screen_;
};

} // namespace

int RunUnderModeGuard(const std::function<int(ModeSwitchReporter *)> &saver_main,
                      const Trace &trace) {
    RandrGuardedScreen screen;
    return posix::RunSupervised(saver_main, DisplayRecord(trace), screen, trace);
}

void RepairLeftMode(const Trace &trace) {
    std::string why;
    auto record = posix::PosixModeRecord::ForDisplay(std::getenv("DISPLAY"), why);
    RandrGuardedScreen screen;
    glimmer::RepairLeftMode(record ? &*record : nullptr, screen, trace);
}

} // namespace glimmer::x11
