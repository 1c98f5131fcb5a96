// The black windows over the other monitors.
#include "monitor_covers_qt.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

namespace glimmer::qt {

namespace {

// A black window covering one monitor. Whatever input reaches it goes to the saver window, which
// reads it by the same rules as its own: each event arrives at one window only, so none counts
// twice.
class CoverWindow final : public QWidget {
  public:
    CoverWindow(QWidget &saver, QScreen *screen) : saver_(saver) {
        setWindowFlags(saver.windowFlags());
        setWindowTitle("Snow");
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_ShowWithoutActivating); // the keyboard stays with the saver window
        setMouseTracking(saver.hasMouseTracking());
        setFocusPolicy(Qt::NoFocus);
        setCursor(saver.cursor());
        setScreen(screen);
        setGeometry(screen->geometry());
    }

  protected:
    void paintEvent(QPaintEvent *event) override {
        QPainter(this).fillRect(event->rect(), Qt::black);
    }
    bool event(QEvent *event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Close:
            return QCoreApplication::sendEvent(&saver_, event);
        default:
            return QWidget::event(event);
        }
    }

  private:
    QWidget &saver_;
};

} // namespace

std::vector<MonitorArea> ListMonitors() {
    std::vector<MonitorArea> monitors;
    const QScreen *primary = QGuiApplication::primaryScreen();
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        monitors.push_back({g.x(), g.y(), g.width(), g.height(), screen == primary});
    }
    return monitors;
}

QtMonitorCovers::QtMonitorCovers(QWidget &saver_window, const Trace &trace)
    : saver_(saver_window), trace_(trace) {
    saver_.installEventFilter(this);
    const auto replan = [this] { Plan(); };
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        connect(screen, &QScreen::geometryChanged, this, [this] { Plan(); });
        Plan();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, replan, Qt::QueuedConnection);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, replan);
    for (QScreen *screen : QGuiApplication::screens())
        connect(screen, &QScreen::geometryChanged, this, replan);
    Plan();
}

QtMonitorCovers::~QtMonitorCovers() { saver_.removeEventFilter(this); }

void QtMonitorCovers::Plan() {
    const QList<QScreen *> screens = QGuiApplication::screens();
    const MonitorPlan plan = PlanMonitors(ListMonitors(), true);
    saver_screen_ = plan.saver ? screens[static_cast<qsizetype>(*plan.saver)] : nullptr;
    // A cover that stays keeps its window, so that its monitor never shows the desktop between
    // two plans; a new one is shown before an old one goes.
    std::vector<std::pair<QScreen *, std::unique_ptr<QWidget>>> kept;
    for (const std::size_t i : plan.covered) {
        QScreen *screen = screens[static_cast<qsizetype>(i)];
        const auto old = std::find_if(covers_.begin(), covers_.end(),
                                      [&](const auto &cover) { return cover.first == screen; });
        if (old != covers_.end()) {
            old->second->setGeometry(screen->geometry());
            kept.push_back(std::move(*old));
            covers_.erase(old);
            continue;
        }
        kept.emplace_back(screen, std::make_unique<CoverWindow>(saver_, screen));
        const QRect g = screen->geometry();
        trace_.Event("saver.cover", {{"monitor", screen->name().toStdString()},
                                     {"x", g.x()},
                                     {"y", g.y()},
                                     {"width", g.width()},
                                     {"height", g.height()}});
        if (saver_.isVisible())
            kept.back().second->show();
    }
    covers_ = std::move(kept);
}

bool QtMonitorCovers::eventFilter(QObject *watched, QEvent *event) {
    if (watched == &saver_) {
        switch (event->type()) {
        case QEvent::Show:
            for (auto &cover : covers_)
                cover.second->show();
            break;
        case QEvent::Hide:
            for (auto &cover : covers_)
                cover.second->hide();
            break;
        case QEvent::CursorChange:
            for (auto &cover : covers_)
                cover.second->setCursor(saver_.cursor());
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace glimmer::qt
