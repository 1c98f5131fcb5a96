// The saver window's timers on Qt, as a screen-saver daemon treats a saver: stopped, continued.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "timer_qt.hpp"

namespace glimmer::qt {
namespace {

// A daemon pauses its saver with SIGSTOP and resumes it with SIGCONT. The animation timer must
// then go on at its pace: the steps missed while stopped are not made up in a burst.
TEST(QtTimer, NoBurstOfTicksAfterAStop) {
    int argc = 1;
    char name[] = "qt_tests";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> ticks;
    QtTimer timer(30, [&] { ticks.push_back(clock.elapsed()); });
    timer.SetEnabled(true);

    const pid_t self = getpid();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        usleep(300'000);
        kill(self, SIGSTOP);
        usleep(1'000'000);
        kill(self, SIGCONT);
        _exit(0);
    }
    QTimer::singleShot(2000, &app, &QCoreApplication::quit);
    QCoreApplication::exec();
    int status = 0;
    waitpid(child, &status, 0);

    // The stop shows as the one long gap between ticks; count the ticks just after it.
    std::size_t resumed = 1;
    for (std::size_t i = 2; i < ticks.size(); ++i)
        if (ticks[i] - ticks[i - 1] > ticks[resumed] - ticks[resumed - 1])
            resumed = i;
    ASSERT_LT(resumed, ticks.size());
    ASSERT_GT(ticks[resumed] - ticks[resumed - 1], 800) << "the process was not stopped";
    int soon_after = 0;
    for (std::size_t i = resumed; i < ticks.size(); ++i)
        if (ticks[i] - ticks[resumed] < 150)
            ++soon_after;
    // At 30 ms, 150 ms hold about five ticks; a catch-up would crowd some thirty into them.
    EXPECT_LE(soon_after, 10) << "ticks in the first 150 ms after the stop";
    EXPECT_GE(ticks.size(), 20u);
}

} // namespace
} // namespace glimmer::qt
