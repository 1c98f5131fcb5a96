// Fuzz target: the MIDI file check that stands between a song file and the synthesiser. Whatever
// it accepts must be accepted by a strict walk written here from the file format, each track read
// only inside its own chunk, and must load in FluidSynth's own player.
#include <fluidsynth.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "check.hpp"
#include "midi_file_check_fluidsynth.hpp"

namespace {

using Bytes = std::span<const std::uint8_t>;

class Cursor {
  public:
    explicit Cursor(Bytes bytes) : bytes_(bytes) {}
    bool AtEnd() const { return at_ == bytes_.size(); }
    std::size_t Left() const { return bytes_.size() - at_; }
    bool Take(std::uint32_t &out) {
        if (AtEnd())
            return false;
        out = bytes_[at_++];
        return true;
    }
    std::optional<std::uint8_t> Peek() const {
        return AtEnd() ? std::nullopt : std::optional<std::uint8_t>(bytes_[at_]);
    }
    bool BigEndian(int width, std::uint32_t &out) {
        out = 0;
        for (int i = 0; i < width; ++i) {
            std::uint32_t b;
            if (!Take(b))
                return false;
            out = out << 8 | b;
        }
        return true;
    }
    // At most four bytes, the last with its top bit clear.
    bool Quantity(std::uint32_t &out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint32_t b;
            if (!Take(b))
                return false;
            out = out << 7 | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    bool Skip(std::uint32_t count) {
        if (count > Left())
            return false;
        at_ += count;
        return true;
    }
    Bytes Slice(std::uint32_t count) {
        Bytes slice = bytes_.subspan(at_, count);
        at_ += count;
        return slice;
    }

  private:
    Bytes bytes_;
    std::size_t at_ = 0;
};

// One track's events, read inside its chunk and nowhere else.
bool TrackReads(Bytes chunk) {
    Cursor in(chunk);
    std::uint32_t running = 0; // the last channel status; 0 when there is none to reuse
    while (!in.AtEnd()) {
        std::uint32_t delta, status;
        if (!in.Quantity(delta) || !in.Peek())
            return false;
        if (*in.Peek() < 0x80) {
            if (running == 0)
                return false;
            status = running;
        } else {
            in.Take(status);
        }
        if (status == 0xFF) {
            std::uint32_t type, length;
            if (!in.Take(type) || !in.Quantity(length) || !in.Skip(length))
                return false;
            const std::uint32_t fixed = type == 0x2F   ? 0
                                        : type == 0x51 ? 3
                                        : type == 0x54 ? 5
                                        : type == 0x58 ? 4
                                        : type == 0x59 ? 2
                                                       : length;
            if (length != fixed)
                return false;
            if (type == 0x2F)
                return true; // what follows the end of a track is never read
            running = 0;
        } else if (status == 0xF0) {
            std::uint32_t length;
            if (!in.Quantity(length) || !in.Skip(length))
                return false;
            running = 0;
        } else if (status >= 0xF0) {
            return false; // escaped system-exclusive, system common and real-time messages
        } else {
            const int data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            for (int i = 0; i < data; ++i) {
                std::uint32_t b;
                if (!in.Take(b) || b >= 0x80)
                    return false;
            }
            running = status;
        }
    }
    return true;
}

bool FormatAllows(Bytes file) {
    Cursor in(file);
    std::uint32_t tag, length, format, tracks, division;
    if (!in.BigEndian(4, tag) || tag != 0x4D546864 /* MThd */ || !in.BigEndian(4, length) ||
        length != 6 || !in.BigEndian(2, format) || !in.BigEndian(2, tracks) ||
        !in.BigEndian(2, division))
        return false;
    // Formats 0 to 2; metrical time; 1 to 255 tracks, as many as the synthesiser's reader counts.
    if (format > 2 || (division & 0x8000) || division == 0 || tracks == 0 || tracks > 255)
        return false;
    for (std::uint32_t t = 0; t < tracks; ++t) {
        if (!in.BigEndian(4, tag) || tag != 0x4D54726B /* MTrk */ || !in.BigEndian(4, length) ||
            length > in.Left() || !TrackReads(in.Slice(length)))
            return false;
    }
    return true;
}

// One synthesiser for the whole run; each file gets a player of its own. With the sample timer
// the player loads its file inside the first block the synthesiser renders, on this thread.
struct Synthesiser {
    fluid_settings_t *settings = nullptr;
    fluid_synth_t *synth = nullptr;

    Synthesiser() {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
        settings = new_fluid_settings();
        fluid_settings_setstr(settings, "player.timing-source", "sample");
        fluid_settings_setint(settings, "synth.cpu-cores", 1);
        synth = new_fluid_synth(settings);
        CHECK(synth != nullptr);
        // The oracle can tell both ways: a small song loads, one with an escaped
        // system-exclusive event does not.
        const auto song = [](std::vector<std::uint8_t> track) {
            std::vector<std::uint8_t> file = {'M', 'T',  'h',  'd', 0,   0,   0,   6, 0, 0, 0,
                                              1,   0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0};
            file.push_back(static_cast<std::uint8_t>(track.size()));
            file.insert(file.end(), track.begin(), track.end());
            return file;
        };
        const auto good = song({0x00, 0x90, 0x3C, 0x40, 0x60, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00});
        const auto bad = song({0x00, 0xF7, 0x01, 0x7E, 0x00, 0xFF, 0x2F, 0x00});
        CHECK(Loads(Bytes(good.data(), good.size())));
        CHECK(!Loads(Bytes(bad.data(), bad.size())));
    }

    bool Loads(Bytes file) {
        fluid_player_t *player = new_fluid_player(synth);
        CHECK(player != nullptr);
        CHECK(fluid_player_add_mem(player, file.data(), file.size()) == FLUID_OK);
        CHECK(fluid_player_play(player) == FLUID_OK);
        float left[64], right[64];
        fluid_synth_write_float(synth, 64, left, 0, 1, right, 0, 1);
        // A file that loaded plays on for seconds after its last event; one that did not is done.
        const bool playing = fluid_player_get_status(player) == FLUID_PLAYER_PLAYING;
        delete_fluid_player(player);
        fluid_synth_system_reset(synth);
        return playing;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static Synthesiser synthesiser;
    const Bytes file(data, size);
    const auto problem = glimmer::fluid::MidiFileProblem(file);
    if (problem) {
        CHECK(!problem->empty());
        return 0;
    }
    CHECK(FormatAllows(file));
    CHECK(synthesiser.Loads(file));
    return 0;
}
