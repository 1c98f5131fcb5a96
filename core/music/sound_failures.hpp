// The songs that could not play, each traced once a run.
#pragma once

#include <initializer_list>
#include <set>
#include <string>

#include "common/trace.hpp"

namespace glimmer {

// The playlist comes back to a song that cannot play every few minutes; a line each time would
// tell nothing new, so a file's failure is traced the first time only.
class SoundFailures {
  public:
    explicit SoundFailures(const Trace &trace) : trace_(trace) {}

    // Traces `sound.failed` with the file, then the fields given, unless the file failed before.
    void Failed(const std::string &path,
                std::initializer_list<trace::Field<"sound.failed">> fields);

  private:
    const Trace &trace_;
    std::set<std::string> files_;
};

} // namespace glimmer
