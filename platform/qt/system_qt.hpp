// The clock and the screen-saver flag on Qt.
#pragma once

#include <QDate>
#include <QLocale>
#include <QTime>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "common/trace.hpp"
#include "ports/system.hpp"
#include "ports/window.hpp"
#include "saver/input_grab.hpp"

namespace glimmer::qt {

// Today's date and the time of day in the user's locale.
class QtClock final : public Clock {
  public:
    CivilDate Today() override;
    double SecondsSinceMidnight() override;
    std::string ShortDateText() override;
    std::string LongTimeText() override;

    // The texts for a given locale and moment: the short date, and the long time as a clock on
    // the wall shows it (no time zone).
    static QString DateText(const QLocale &locale, QDate date);
    static QString TimeText(const QLocale &locale, QTime time);
};

// A date or time format of Qt's without its time-zone field and the brackets, commas and blanks
// that only set that field apart; the day period of the locale's data that Qt has no letter for
// ("B"), and every AM/PM field, become the locale's own AM/PM text as the locale writes it.
QString WallClockFormat(const QString &format);
// A short time format with the seconds added after the minutes, with the separator that parts
// hours and minutes; empty where it has seconds already or no plain separator to repeat.
QString SecondsAdded(const QString &format);

// X11 has no "screen saver running" flag; while the saver runs it holds the keyboard and pointer
// grabs instead, so that no other window gets input, and lets them go when it ends. The grabs are
// tried as the core's GrabTries says; when they cannot be had, refused is called.
class QtGrabFlag final : public ScreenSaverFlag {
  public:
    QtGrabFlag(QWidget &window, const Trace &trace, std::function<void()> refused = {});
    void SetRunning(bool running) override;
    bool Holding() const { return keyboard_ && pointer_; }

  private:
    void TryGrab();
    void Release();

    QWidget &window_;
    GrabTries tries_;
    std::function<void()> refused_;
    QTimer retry_;
    bool keyboard_ = false;
    bool pointer_ = false;
};

} // namespace glimmer::qt
