// The black windows over the other monitors.
#include "monitor_covers_qt.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <vector>

#include "startup/mode_rules.hpp"

namespace glimmer::qt {

namespace {

// A black window covering one monitor. Whatever input reaches it goes to the saver window, which
// reads it by the same rules as its own: each event arrives at one window only, so none counts
// twice.
class CoverWindow final : public QWidget {
  public:
    // The cover has no parent widget; its owner deletes it. It keeps a reference to the saver
    // window, which must outlive it, and copies that window's flags, mouse tracking and cursor as
    // they are now.
    CoverWindow(QWidget &saver, QScreen *screen, const QRect &area) : saver_(saver) {
        setWindowFlags(saver.windowFlags());
        setWindowTitle(QString::fromUtf8(kSaverWindowName.data(),
                                         static_cast<qsizetype>(kSaverWindowName.size())));
        // With this and the next attribute Qt clears nothing beforehand, so paintEvent has to fill
        // the whole area it is given.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_ShowWithoutActivating); // the keyboard stays with the saver window
        setMouseTracking(saver.hasMouseTracking());
        setFocusPolicy(Qt::NoFocus);
        setCursor(saver.cursor());
        setScreen(screen);
        setGeometry(area);
    }

  protected:
    void paintEvent(QPaintEvent *event) override {
        QPainter(this).fillRect(event->rect(), Qt::black);
    }
    // Forwarded events skip the cover's own handlers. The same event object is passed on, so the
    // saver's accepting or ignoring a close also decides it for the cover, and mouse positions
    // stay relative to the cover.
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

QRect RectOf(const MonitorArea &a) { return {a.left, a.top, a.width, a.height}; }

} // namespace

std::vector<NamedMonitor> ListMonitors() {
    std::vector<NamedMonitor> monitors;
    const QScreen *primary = QGuiApplication::primaryScreen();
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        monitors.push_back({screen->name().toStdString(),
                            {g.x(), g.y(), g.width(), g.height(), screen == primary}});
    }
    return monitors;
}

// set_ is handed this object before screens_ and covers_ are constructed, so planning waits for
// the constructor's body.
QtMonitorCovers::QtMonitorCovers(QWidget &saver_window, const Trace &trace)
    : saver_(saver_window), set_(*this, true, trace) {
    saver_.installEventFilter(this);
    const auto replan = [this] { Plan(); };
    // A screen added later is not in the loop below and needs its own geometry connection.
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        connect(screen, &QScreen::geometryChanged, this, [this] { Plan(); });
        Plan();
    });
    // Queued, so that the new plan is made from the event loop, after Qt has finished removing the
    // screen.
    connect(qApp, &QGuiApplication::screenRemoved, this, replan, Qt::QueuedConnection);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, replan);
    for (QScreen *screen : QGuiApplication::screens())
        connect(screen, &QScreen::geometryChanged, this, replan);
    Plan();
}

// Uses the saver window, which must therefore still exist here.
QtMonitorCovers::~QtMonitorCovers() { saver_.removeEventFilter(this); }

// The screen list is stored first, because the plan names monitors by their index in it and
// MakeCover looks screens up there.
void QtMonitorCovers::Plan() {
    screens_ = QGuiApplication::screens();
    const auto saver = set_.Plan(ListMonitors());
    saver_screen_ = saver ? screens_[static_cast<qsizetype>(*saver)] : nullptr;
}

CoverWindows::Id QtMonitorCovers::MakeCover(std::size_t monitor, const MonitorArea &area) {
    auto &cover = covers_.emplace_back(std::make_unique<CoverWindow>(
        saver_, screens_[static_cast<qsizetype>(monitor)], RectOf(area)));
    // A cover made while the saver window is hidden waits for that window's Show event in
    // eventFilter.
    if (saver_.isVisible())
        cover->show();
    // The id is the widget's address, which stays the same when covers_ grows, since the vector
    // moves only the pointers. It is valid until DestroyCover.
    return reinterpret_cast<Id>(cover.get());
}

void QtMonitorCovers::PlaceCover(Id cover, const MonitorArea &area) {
    reinterpret_cast<QWidget *>(cover)->setGeometry(RectOf(area));
}

void QtMonitorCovers::DestroyCover(Id cover) {
    std::erase_if(covers_,
                  [cover](const auto &c) { return reinterpret_cast<Id>(c.get()) == cover; });
}

bool QtMonitorCovers::eventFilter(QObject *watched, QEvent *event) {
    if (watched == &saver_) {
        switch (event->type()) {
        case QEvent::Show:
            for (auto &cover : covers_)
                cover->show();
            break;
        case QEvent::Hide:
            for (auto &cover : covers_)
                cover->hide();
            break;
        case QEvent::CursorChange:
            for (auto &cover : covers_)
                cover->setCursor(saver_.cursor());
            break;
        default:
            break;
        }
    }
    // The base filter returns false, so the saver window still handles the event itself.
    return QObject::eventFilter(watched, event);
}

} // namespace glimmer::qt
