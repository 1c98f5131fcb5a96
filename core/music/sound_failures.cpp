// The songs that could not play, each traced once a run.
#include "music/sound_failures.hpp"

#include <vector>

namespace glimmer {

void SoundFailures::Failed(const std::string &path,
                           std::initializer_list<trace::Field<"sound.failed">> fields) {
    if (!files_.insert(path).second)
        return;
    std::vector<trace::Field<"sound.failed">> line{{"file", path}};
    line.insert(line.end(), fields.begin(), fields.end());
    trace_.Event<"sound.failed">(line);
}

} // namespace glimmer
