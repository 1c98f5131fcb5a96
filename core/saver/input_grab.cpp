// The grab tries of a run and their end.
#include "saver/input_grab.hpp"

namespace glimmer {

namespace {

// The word goes into the trace as the reason. kTaken shares "failed" with kFailed, and the return
// after the switch gives every path a value.
const char *RefusalWhy(GrabAnswer answer) {
    switch (answer) {
    case GrabAnswer::kBusy:
        return "held-by-another";
    case GrabAnswer::kNotViewable:
        return "not-viewable";
    case GrabAnswer::kFailed:
    case GrabAnswer::kTaken:
        break;
    }
    return "failed";
}

} // namespace

GrabTries::Next GrabTries::After(bool keyboard, bool pointer, GrabAnswer last) {
    if (keyboard && pointer) {
        trace_.Event<"saver.grab">({{"keyboard", true}, {"pointer", true}});
        return Next::kHolding;
    }
    const bool busy = last == GrabAnswer::kBusy;
    // Only the counter matching this answer advances, and neither resets the other. At kRetryMs
    // apart, the 20th busy answer refuses after 19 retries, about 950 ms; kFailed counts towards
    // the 100 with kNotViewable.
    if (busy ? ++busy_tries_ < kBusyTries : ++unmapped_tries_ < kUnmappedTries)
        return Next::kRetry;
    trace_.Event<"saver.grab">(
        {{"keyboard", keyboard}, {"pointer", pointer}, {"why", RefusalWhy(last)}});
    return Next::kRefused;
}

// Expects at least one device not held: with both true the text would still name the pointer.
std::string GrabRefusedMessage(bool keyboard, bool pointer) {
    const char *devices = !keyboard && !pointer ? "keyboard and the pointer"
                          : !keyboard           ? "keyboard"
                                                : "pointer";
    return std::string("glimmerfall: another program holds the ") + devices +
           " (a screen locker or an open menu may), so no key or mouse could end the saver: it "
           "gives the display back and ends.\n";
}

} // namespace glimmer
