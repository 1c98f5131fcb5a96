// A timer of the saver on Qt: its ticks call the handler on the UI thread.
#pragma once

#include <QTimer>
#include <functional>

#include "ports/window.hpp"

namespace glimmer::qt {

class QtTimer final : public Timer {
  public:
    QtTimer(int interval_ms, std::function<void()> on_tick);
    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override { return timer_.isActive(); }

  private:
    QTimer timer_;
};

} // namespace glimmer::qt
