// A timer of the saver on Qt.
#include "timer_qt.hpp"

namespace glimmer::qt {

QtTimer::QtTimer(int interval_ms, std::function<void()> on_tick) {
    timer_.setInterval(interval_ms);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, std::move(on_tick));
}

void QtTimer::SetEnabled(bool enabled) {
    if (enabled && !timer_.isActive())
        timer_.start();
    else if (!enabled)
        timer_.stop();
}

} // namespace glimmer::qt
