// The black windows over the monitors the saver does not run on: they appear and go with the
// saver window, hide the pointer as it does, and pass their input on to it.
#pragma once

#include <QList>
#include <QObject>
#include <QWidget>
#include <memory>
#include <vector>

#include "common/trace.hpp"
#include "display/monitors.hpp"

class QScreen;

namespace glimmer::qt {

// The desktop's monitors as the core plans with them, in QGuiApplication::screens() order.
std::vector<NamedMonitor> ListMonitors();

// The cover windows the core's MonitorCoverSet asks for, over QScreens.
class QtMonitorCovers final : public QObject, private CoverWindows {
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
    Id MakeCover(std::size_t monitor, const MonitorArea &area) override;
    void PlaceCover(Id cover, const MonitorArea &area) override;
    void DestroyCover(Id cover) override;

    QWidget &saver_;
    MonitorCoverSet set_;
    QList<QScreen *> screens_; // as listed for the plan being applied
    QScreen *saver_screen_ = nullptr;
    std::vector<std::unique_ptr<QWidget>> covers_;
};

} // namespace glimmer::qt
