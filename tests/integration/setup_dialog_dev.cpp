// A stand-in for the saver's entry point while it is being written: runs the configuration
// dialog for "/c" and ends at once for anything else, with the real store, boxes, shell and trace.
#include <QApplication>

#include "dialogs_qt.hpp"
#include "settings_store_qt.hpp"
#include "setup_dialog_qt.hpp"
#include "startup/command_line.hpp"

int main(int argc, char **argv) {
    const glimmer::StartRequest request = glimmer::ParseCommandLine(
        glimmer::JoinArguments(std::span<const char *const>(argv + 1, argc - 1)));
    if (request.mode != glimmer::StartMode::Configure)
        return 0;
    QApplication app(argc, argv);
    const auto sink = glimmer::TraceSinkFromEnvironment();
    const glimmer::Trace trace(sink.get(), "glimmerfall");
    glimmer::qt::QtSettingsStore store(trace);
    glimmer::qt::QtMessageBoxes boxes;
    glimmer::qt::QtShellOpen shell;
    return glimmer::qt::RunSetupDialog(store, boxes, shell, trace);
}
