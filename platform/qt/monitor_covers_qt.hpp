// The black windows over the monitors the saver does not run on: they appear and go with the
// saver window, hide the pointer as it does, and pass their input on to it.
#pragma once

#include <QObject>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

#include "common/trace.hpp"
#include "display/monitors.hpp"

class QScreen;

namespace glimmer::qt {

// The desktop's monitors as the core plans with them, in QGuiApplication::screens() order.
std::vector<MonitorArea> ListMonitors();

class QtMonitorCovers final : public QObject {
  public:
    // Plans the monitors at once and again whenever one is added, removed or changes size.
    QtMonitorCovers(QWidget &saver_window, const Trace &trace);
    ~QtMonitorCovers() override;

    // The monitor the saver window takes; nullptr when Qt lists none.
    QScreen *SaverScreen() const { return saver_screen_; }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void Plan();

    QWidget &saver_;
    const Trace &trace_;
    QScreen *saver_screen_ = nullptr;
    std::vector<std::pair<QScreen *, std::unique_ptr<QWidget>>> covers_;
};

} // namespace glimmer::qt
