// Uses of the trace that must not compile, one for each value of MISUSE, beside the use that must
// (MISUSE 0). CTest compiles each and looks for the compiler's words (tests/CMakeLists.txt).
#include "common/trace.hpp"
#include "saver/saver_window.hpp"

namespace glimmer {

void Emit(const Trace &trace, int flakes) {
#if MISUSE == 0
    trace.Event<"snow.restart">({{"flakes", flakes}});
    trace.Event<"saver.placed">({{"width", 800}, {"height", 600}, {"host", 0}});
    const SaverEndCause cause = "no-input";
    trace.Event<"saver.end">({{"cause", cause}});
#elif MISUSE == 1 // an event nobody declared
    trace.Event<"snow.restarted">({{"flakes", flakes}});
#elif MISUSE == 2 // a field not declared for its event
    trace.Event<"snow.restart">({{"flake", flakes}});
#elif MISUSE == 3 // a field declared for Windows alone, written on Linux
    trace.Event<"saver.placed">({{"width", 800}, {"height", 600}, {"x", 0}});
#elif MISUSE == 4 // an event of Windows alone, written on Linux
    trace.Event<"saver.flag">({{"running", true}, {"ok", true}});
#elif MISUSE == 5 // an end cause not declared for saver.end
    const SaverEndCause cause = "bored";
    trace.Event<"saver.end">({{"cause", cause}});
#endif
}

} // namespace glimmer
