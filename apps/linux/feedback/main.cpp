// The feedback prompt that the uninstaller runs: opens the maker's feedback page, asking first
// when the machine is offline.
#include <QApplication>

#include "common/trace.hpp"
#include "connection_state_qt.hpp"
#include "dialogs_qt.hpp"
#include "feedback/feedback.hpp"
#include "feedback_window_qt.hpp"
#include "fonts_qt.hpp"
#include "trace_file_posix.hpp"
#include "window_system_qt.hpp"

int main(int argc, char **argv) {
    // The prompt takes no arguments; Qt sees only the program's name, so none of its options
    // apply either (the display comes from DISPLAY).
    int qt_argc = argc > 0 ? 1 : 0;
    const auto sink = glimmer::TraceSinkFromEnvironment(glimmer::posix::OpenTraceFile);
    const glimmer::Trace trace(sink.get(), "feedback");
    if (!glimmer::qt::PrepareWindowSystem(trace))
        return 1;
    QApplication app(qt_argc, argv);

    glimmer::qt::LoadClassicFonts();
    glimmer::qt::QtFeedbackWindow window(glimmer::FeedbackFormLayout());
    glimmer::qt::QtMessageBoxes boxes(&window);
    glimmer::qt::QtShellOpen shell;
    glimmer::qt::QtConnectionState connection;
    glimmer::FeedbackForm form(window, connection, boxes, shell, trace);
    window.Attach(form);

    return form.Run([&app] { return app.exec(); });
}
