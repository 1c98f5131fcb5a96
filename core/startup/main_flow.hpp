// The start-up routine: takes the switch from the command line and hands over to a mode.
#pragma once

#include "common/trace.hpp"
#include "ports/startup.hpp"
#include "startup/command_line.hpp"

namespace glimmer {

enum class AfterMain {
    RunEventLoop, // a window lives on: the program runs until it ends itself
    End,          // nothing is left to run
    Failed,       // nothing is left to run, and what was asked for could not be done
    BadUsage,     // an option the program does not know
};

AfterMain Main(const StartRequest &request, StartupShell &shell, const Trace &trace);

} // namespace glimmer
