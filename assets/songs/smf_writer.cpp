// Standard MIDI File encoding: variable-length quantities, track chunks and the file header.
#include "smf_writer.hpp"

#include <array>
#include <stdexcept>
#include <string>

namespace glimmerfall::songs {
namespace {

// Turns timed events into the bytes of a MIDI file. Event methods with limited values check them
// first, then go through meta() or channelEvent(), which both call delta() to write the time since
// the previous event ahead of the event itself. lastTick_ and runningStatus_ carry state from one
// event to the next, so events have to be added in time order. finish() closes the track and wraps
// it as a chunk, and writeSmf() joins such chunks behind the file header.
void appendBigEndian(Bytes &out, std::uint32_t value, int byteCount) {
    // The shift starts at the top byte: 500000 in three bytes (0x07A120) comes out as 07 A1 20.
    // Bits above byteCount bytes are dropped silently, so tempo() and writeSmf() check their
    // ranges beforehand.
    for (int shift = (byteCount - 1) * 8; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
    }
}

std::uint8_t dataByte(int value, const char *what) {
    // MIDI reserves the top bit of a byte for status bytes; a data byte above 127 would be read as
    // the start of another event.
    if (value < 0 || value > 127) {
        throw std::out_of_range(std::string(what) + " must be within 0..127");
    }
    return static_cast<std::uint8_t>(value);
}

std::uint8_t channelNibble(int channel) {
    if (channel < 0 || channel > 15) {
        throw std::out_of_range("MIDI channel must be within 0..15");
    }
    return static_cast<std::uint8_t>(channel);
}

} // namespace

void appendVarLen(Bytes &out, std::uint32_t value) {
    if (value > kMaxVarLen) {
        throw std::out_of_range("value does not fit a MIDI variable-length quantity");
    }
    // Seven bits per byte, most significant group first, continuation bit on all but the last.
    std::array<std::uint8_t, 4> groups{};
    // Groups are collected lowest first and written in reverse: 200 splits into 0x48 and 0x01 and
    // is written as 81 48. The do-while makes 0 produce one byte, and the limit of 28 bits keeps
    // the count within four groups.
    int count = 0;
    do {
        groups[static_cast<std::size_t>(count++)] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    for (int i = count - 1; i >= 0; --i) {
        const auto group = groups[static_cast<std::size_t>(i)];
        out.push_back(i > 0 ? static_cast<std::uint8_t>(group | 0x80) : group);
    }
}

TrackWriter::TrackWriter(bool runningStatus) : useRunningStatus_(runningStatus) {}

void TrackWriter::delta(std::uint32_t tick) {
    if (finished_) {
        throw std::logic_error("track already finished");
    }
    // Equal ticks are fine and give a delta of 0. An earlier tick would wrap around in the
    // unsigned subtraction below, so it is refused before anything is written.
    if (tick < lastTick_) {
        throw std::invalid_argument("track events must be added in time order");
    }
    appendVarLen(body_, tick - lastTick_);
    lastTick_ = tick;
}

void TrackWriter::meta(std::uint32_t tick, std::uint8_t type, std::span<const std::uint8_t> data) {
    delta(tick);
    body_.push_back(0xFF);
    body_.push_back(type);
    appendVarLen(body_, static_cast<std::uint32_t>(data.size()));
    body_.insert(body_.end(), data.begin(), data.end());
    // Meta events cancel running status for readers that follow the letter of the format.
    runningStatus_ = 0;
}

void TrackWriter::channelEvent(std::uint32_t tick, std::uint8_t status,
                               std::span<const std::uint8_t> data) {
    delta(tick);
    // The status byte is left out when it repeats the previous one. Real channel statuses start at
    // 0x80, so the value 0 set at the start and after a meta event forces the next status to be
    // written.
    if (!useRunningStatus_ || status != runningStatus_) {
        body_.push_back(status);
    }
    runningStatus_ = status;
    body_.insert(body_.end(), data.begin(), data.end());
}

void TrackWriter::trackName(std::uint32_t tick, std::string_view name) {
    const Bytes text(name.begin(), name.end());
    meta(tick, 0x03, text);
}

void TrackWriter::tempo(std::uint32_t tick, std::uint32_t microsPerQuarter) {
    if (microsPerQuarter == 0 || microsPerQuarter > 0xFFFFFF) {
        throw std::out_of_range("tempo must fit 24 bits and be positive");
    }
    Bytes data;
    appendBigEndian(data, microsPerQuarter, 3);
    meta(tick, 0x51, data);
}

void TrackWriter::timeSignature(std::uint32_t tick, int numerator, int denominator) {
    int power = 0;
    // Finds the exponent the format stores: 6/8 gives power 3, since 1 << 3 is 8. A denominator of
    // 6 also stops at 3, and 0 stops at 0; both then fail the comparison below and throw.
    while ((1 << power) < denominator && power < 7) {
        ++power;
    }
    if (numerator < 1 || numerator > 255 || (1 << power) != denominator) {
        throw std::invalid_argument("time signature needs a power-of-two denominator");
    }
    // 24 MIDI clocks per metronome click and 8 thirty-seconds per quarter: the usual values.
    const std::array<std::uint8_t, 4> data{static_cast<std::uint8_t>(numerator),
                                           static_cast<std::uint8_t>(power), 24, 8};
    meta(tick, 0x58, data);
}

void TrackWriter::keySignature(std::uint32_t tick, int sharps, bool minor) {
    if (sharps < -7 || sharps > 7) {
        throw std::out_of_range("key signature must be within -7..7");
    }
    // Flats are stored as a signed byte in two's complement, so -2 becomes 0xFE.
    const std::array<std::uint8_t, 2> data{
        static_cast<std::uint8_t>(static_cast<std::int8_t>(sharps)),
        static_cast<std::uint8_t>(minor ? 1 : 0)};
    meta(tick, 0x59, data);
}

void TrackWriter::programChange(std::uint32_t tick, int channel, int program) {
    const std::array<std::uint8_t, 1> data{dataByte(program, "program")};
    channelEvent(tick, static_cast<std::uint8_t>(0xC0 | channelNibble(channel)), data);
}

void TrackWriter::controlChange(std::uint32_t tick, int channel, int controller, int value) {
    const std::array<std::uint8_t, 2> data{dataByte(controller, "controller"),
                                           dataByte(value, "controller value")};
    channelEvent(tick, static_cast<std::uint8_t>(0xB0 | channelNibble(channel)), data);
}

void TrackWriter::noteOn(std::uint32_t tick, int channel, int key, int velocity) {
    if (velocity == 0) {
        throw std::invalid_argument("note-on velocity 0 would read as a note-off");
    }
    const std::array<std::uint8_t, 2> data{dataByte(key, "key"), dataByte(velocity, "velocity")};
    channelEvent(tick, static_cast<std::uint8_t>(0x90 | channelNibble(channel)), data);
}

void TrackWriter::noteOff(std::uint32_t tick, int channel, int key) {
    const std::array<std::uint8_t, 2> data{dataByte(key, "key"), 64};
    channelEvent(tick, static_cast<std::uint8_t>(0x80 | channelNibble(channel)), data);
}

Bytes TrackWriter::finish(std::uint32_t endTick) {
    // End of Track has to be written before finished_ is set, because delta() rejects events
    // afterwards; a second finish() therefore throws as well. An endTick before the last event is
    // raised to that event's tick.
    meta(endTick < lastTick_ ? lastTick_ : endTick, 0x2F, {});
    finished_ = true;
    Bytes chunk{'M', 'T', 'r', 'k'};
    appendBigEndian(chunk, static_cast<std::uint32_t>(body_.size()), 4);
    chunk.insert(chunk.end(), body_.begin(), body_.end());
    body_.clear();
    return chunk;
}

Bytes writeSmf(std::uint16_t format, std::uint16_t ticksPerQuarter, std::span<const Bytes> tracks) {
    if (format > 2 || (format == 0 && tracks.size() != 1)) {
        throw std::invalid_argument(
            "format 0 holds exactly one track; formats above 2 do not exist");
    }
    // The top bit of the division would switch its meaning from ticks per quarter to SMPTE frames.
    if (tracks.size() > 0xFFFF || ticksPerQuarter == 0 || (ticksPerQuarter & 0x8000) != 0) {
        throw std::invalid_argument("track count or division out of range");
    }
    Bytes file{'M', 'T', 'h', 'd'};
    appendBigEndian(file, 6, 4);
    appendBigEndian(file, format, 2);
    appendBigEndian(file, static_cast<std::uint32_t>(tracks.size()), 2);
    appendBigEndian(file, ticksPerQuarter, 2);
    for (const auto &track : tracks) {
        file.insert(file.end(), track.begin(), track.end());
    }
    return file;
}

} // namespace glimmerfall::songs
