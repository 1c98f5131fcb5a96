// A sound player for a machine where no sound can be made: it plays nothing and says so.
#pragma once

#include "common/ports.hpp"

namespace glimmer {

class SilentSoundPlayer final : public SoundPlayer {
  public:
    void PlayFile(const std::string &, std::int32_t, std::int32_t) override {}
    void StopPlaying() override {}
    bool IsPlaying() override { return false; }
};

} // namespace glimmer
