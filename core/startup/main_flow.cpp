// The start-up routine.
#include "startup/main_flow.hpp"

#include "startup/usage.hpp"

namespace glimmer {

AfterMain Main(const StartRequest &request, StartupShell &shell, const Trace &trace) {
    trace.Event<"main.mode">({{"mode", ModeName(request.mode)},
                              {"switch", request.switch_text},
                              {"host", request.host_handle},
                              {"music", request.music}});
    // Every mode that shows a window takes the marker, so that a later "/s" sees the dialog, the
    // preview or the saver that is already there; only "/s" asks whether the window search
    // matters.
    const bool other_running = CountsAsInstance(request.mode) && shell.OtherInstanceRunning();
    if (request.switch_text == "/s" &&
        EndsAsSecondInstance(request.switch_text, shell.DisplayPropertiesOpen(), other_running)) {
        trace.Event<"main.second_instance">();
        return AfterMain::End;
    }
    switch (request.mode) {
    case StartMode::FullScreen:
        shell.LoadSaverWindow();
        shell.PlaceSaverFullScreen(request.host_handle);
        shell.SetScreenSaverRunning(true);
        return AfterMain::RunEventLoop;
    case StartMode::Preview:
        return shell.ShowPreview(request.host_handle) ? AfterMain::RunEventLoop : AfterMain::End;
    case StartMode::Configure:
        shell.RunSetupDialog();
        return AfterMain::End;
    case StartMode::Password:
        shell.LoadSaverWindow();
        shell.ShowPasswordDialog();
        return AfterMain::RunEventLoop;
    case StartMode::Hack:
        // The daemon that started it runs the session: nothing is placed on top, nor flagged.
        if (shell.LoadSaverWindowIn(request.host_handle))
            return AfterMain::RunEventLoop;
        trace.Event<"hack.nohost">({{"host", request.host_handle}});
        return AfterMain::End;
    case StartMode::Window:
        return shell.LoadSaverWindowIn(0) ? AfterMain::RunEventLoop : AfterMain::Failed;
    case StartMode::Help:
        shell.Print(UsageText(), false);
        return AfterMain::End;
    case StartMode::Version:
        shell.Print(VersionText(), false);
        return AfterMain::End;
    case StartMode::AddToDaemon:
        return shell.AddToDaemonPrograms() ? AfterMain::End : AfterMain::Failed;
    case StartMode::None:
        if (request.bad_usage) {
            shell.Print("glimmerfall: unknown option or arguments: " + request.normalized +
                            "\nglimmerfall --help lists the options.\n",
                        true);
            return AfterMain::BadUsage;
        }
        break;
    }
    return AfterMain::End;
}

} // namespace glimmer
