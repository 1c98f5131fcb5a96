// The Windows sound player: MIDI songs through winmm's MCI sequencer.
#pragma once

#include <functional>
#include <string>

#include "common/trace.hpp"
#include "music/sound_failures.hpp"
#include "ports/sound.hpp"

namespace glimmer::win32 {

// One song open at a time, under an alias of its own. A song that cannot be opened or played is
// traced once per file and counts as not playing, so the playlist moves on. With no MIDI output
// device nothing can sound, whatever MCI answers (Wine's sequencer then says "playing" for ever):
// the trace says so once, every call still goes through MCI, and no song counts as playing, so
// the playlist moves on each second as it does on Linux without an audio output.
class Win32SoundPlayer final : public SoundPlayer {
  public:
    // How many MIDI output devices the system has; asked at every query, as one may come or go.
    using DeviceCount = std::function<unsigned()>;

    explicit Win32SoundPlayer(const Trace &trace, DeviceCount devices = SystemDeviceCount);
    ~Win32SoundPlayer() override;
    Win32SoundPlayer(const Win32SoundPlayer &) = delete;
    Win32SoundPlayer &operator=(const Win32SoundPlayer &) = delete;

    void Play(const std::string &path) override;
    void StopPlaying() override;
    bool IsPlaying() override;

    static unsigned SystemDeviceCount();

  private:
    void Close();
    void ReportFailure(const std::string &path, const char *command, unsigned long error);

    const Trace &trace_;
    DeviceCount devices_;
    bool open_ = false;
    SoundFailures failures_{trace_};
};

} // namespace glimmer::win32
