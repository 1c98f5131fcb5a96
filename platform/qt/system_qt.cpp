// The clock and the screen-saver flag on Qt.
#include "system_qt.hpp"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <QWindow>

namespace glimmer::qt {

namespace {

constexpr int kGrabRetryMs = 50;
constexpr int kGrabTries = 100; // a window is mapped long before five seconds have passed

} // namespace

CivilDate QtClock::Today() {
    const QDate today = QDate::currentDate();
    return {today.year(), today.month(), today.day()};
}

double QtClock::SecondsSinceMidnight() {
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

std::string QtClock::ShortDateText() {
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
}

std::string QtClock::LongTimeText() {
    // The long format without its time zone, as a clock on the wall shows it.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove('t');
    return QTime::currentTime().toString(format.trimmed()).toStdString();
}

QtGrabFlag::QtGrabFlag(QWidget &window, const Trace &trace) : window_(window), trace_(trace) {
    retry_.setInterval(kGrabRetryMs);
    QObject::connect(&retry_, &QTimer::timeout, [this] { TryGrab(); });
}

void QtGrabFlag::TryGrab() {
    QWindow *handle = window_.windowHandle();
    if (handle) {
        // A grab needs the window mapped; until it is, try again shortly.
        keyboard_ = keyboard_ || handle->setKeyboardGrabEnabled(true);
        pointer_ = pointer_ || handle->setMouseGrabEnabled(true);
    }
    if (Holding() || ++tries_ >= kGrabTries) {
        retry_.stop();
        trace_.Event("saver.grab", {{"keyboard", keyboard_}, {"pointer", pointer_}});
    }
}

void QtGrabFlag::SetRunning(bool running) {
    if (running) {
        tries_ = 0;
        TryGrab();
        if (!Holding())
            retry_.start();
        return;
    }
    retry_.stop();
    if (QWindow *handle = window_.windowHandle()) {
        if (keyboard_)
            handle->setKeyboardGrabEnabled(false);
        if (pointer_)
            handle->setMouseGrabEnabled(false);
    }
    keyboard_ = pointer_ = false;
}

} // namespace glimmer::qt
