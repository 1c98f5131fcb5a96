// The feedback prompt that the uninstaller runs on Windows: opens the maker's feedback page,
// asking first when the machine is offline. It takes no arguments and reads no settings.
#include <windows.h>

#include "common/trace.hpp"
#include "feedback/feedback.hpp"
#include "feedback_window_win32.hpp"
#include "resource_ids.h"
#include "system_library_win32.hpp"
#include "system_win32.hpp"
#include "trace_file_win32.hpp"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Before anything loads a library: none is ever taken from the program's folder.
    glimmer::win32::LoadLibrariesOnlyFromSystemFolder();
    using namespace glimmer;
    const auto sink = TraceSinkFromEnvironment(win32::OpenTraceFile);
    const Trace trace(sink.get(), "feedback");

    win32::Win32FeedbackWindow window(instance, IDI_FEEDBACK, FeedbackFormLayout());
    win32::Win32MessageBoxes boxes;
    boxes.SetOwner(window.Handle()); // the "Thank You" box is modal over the form
    win32::Win32ShellOpen shell;
    shell.SetOwner(window.Handle());
    win32::Win32ConnectionState connection;
    FeedbackForm form(window, connection, boxes, shell, trace);
    window.Attach(form);

    return form.Run([&window] { return window.Run(); });
}
