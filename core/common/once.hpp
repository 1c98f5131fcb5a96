// An event that is traced the first time it happens in a run only.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "common/trace.hpp"

namespace glimmer {

// Tests wait for the first mouse move to reach the saver, or for the preview's first paint; the
// hundreds that follow tell nothing more.
class FirstEvent {
  public:
    FirstEvent(const Trace &trace, std::string_view name) : trace_(trace), name_(name) {}

    // Traces the event with these fields, the first time only.
    void Happened(std::initializer_list<TraceField> fields) {
        if (happened_)
            return;
        happened_ = true;
        trace_.Event(name_, fields);
    }
    bool HasHappened() const { return happened_; }

  private:
    const Trace &trace_;
    std::string name_;
    bool happened_ = false;
};

} // namespace glimmer
