// The Windows sound player: MIDI songs through winmm's MCI sequencer.
#pragma once

#include <set>
#include <string>

#include "common/ports.hpp"
#include "common/trace.hpp"

namespace glimmer::win32 {

// One song open at a time, under an alias of its own. A song that cannot be opened or played is
// traced once per file and counts as not playing, so the playlist moves on; with no MIDI output
// device at all the trace says so once and every call still goes through MCI, which answers as
// the system sees fit.
class MciSoundPlayer final : public SoundPlayer {
  public:
    explicit MciSoundPlayer(const Trace &trace);
    ~MciSoundPlayer() override;
    MciSoundPlayer(const MciSoundPlayer &) = delete;
    MciSoundPlayer &operator=(const MciSoundPlayer &) = delete;

    // The two numbers are ignored: a song plays once, from its start.
    void PlayFile(const std::string &path, std::int32_t start, std::int32_t repeat) override;
    void StopPlaying() override;
    bool IsPlaying() override;

  private:
    void Close();
    void ReportFailure(const std::string &path, const char *command, unsigned long error);

    const Trace &trace_;
    bool open_ = false;
    std::set<std::string> failed_files_;
};

} // namespace glimmer::win32
