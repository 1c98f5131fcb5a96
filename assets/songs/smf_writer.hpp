// Standard MIDI File encoding: variable-length quantities, track chunks and the file header.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace glimmerfall::songs {

using Bytes = std::vector<std::uint8_t>;

// The largest delta time or length a MIDI variable-length quantity can carry (four bytes).
inline constexpr std::uint32_t kMaxVarLen = 0x0FFFFFFF;

// Appends value as a MIDI variable-length quantity; throws std::out_of_range above kMaxVarLen.
void appendVarLen(Bytes &out, std::uint32_t value);

// Collects the events of one MTrk chunk. Events carry absolute tick times and must arrive in
// non-decreasing order; the writer turns them into delta times.
class TrackWriter {
  public:
    explicit TrackWriter(bool runningStatus = true);

    void trackName(std::uint32_t tick, std::string_view name);
    void tempo(std::uint32_t tick, std::uint32_t microsPerQuarter);
    // denominator is the note value (4 = quarter); it must be a power of two.
    void timeSignature(std::uint32_t tick, int numerator, int denominator);
    void keySignature(std::uint32_t tick, int sharps, bool minor);
    void programChange(std::uint32_t tick, int channel, int program);
    void controlChange(std::uint32_t tick, int channel, int controller, int value);
    void noteOn(std::uint32_t tick, int channel, int key, int velocity);
    void noteOff(std::uint32_t tick, int channel, int key);

    // Appends End of Track at endTick (or at the last event, if later) and returns the whole
    // chunk, header included. The writer accepts no events afterwards.
    Bytes finish(std::uint32_t endTick);

  private:
    void delta(std::uint32_t tick);
    void meta(std::uint32_t tick, std::uint8_t type, std::span<const std::uint8_t> data);
    void channelEvent(std::uint32_t tick, std::uint8_t status, std::span<const std::uint8_t> data);

    Bytes body_;
    std::uint32_t lastTick_ = 0;
    std::uint8_t runningStatus_ = 0;
    bool useRunningStatus_;
    bool finished_ = false;
};

// Assembles an SMF from finished track chunks: MThd with the given format and ticks per quarter.
Bytes writeSmf(std::uint16_t format, std::uint16_t ticksPerQuarter, std::span<const Bytes> tracks);

} // namespace glimmerfall::songs
