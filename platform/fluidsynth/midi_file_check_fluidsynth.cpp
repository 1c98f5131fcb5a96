// Walks the chunks and events of a Standard MIDI File without keeping any of them.
#include "midi_file_check_fluidsynth.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace glimmer::fluid {
namespace {

class Reader {
  public:
    explicit Reader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    std::size_t Position() const { return pos_; }
    std::size_t Left() const { return bytes_.size() - pos_; }

    bool Byte(std::uint32_t &out) {
        if (pos_ >= bytes_.size())
            return false;
        out = bytes_[pos_++];
        return true;
    }
    void Unread() { --pos_; }
    bool Number(std::size_t width, std::uint32_t &out) {
        if (Left() < width)
            return false;
        out = 0;
        for (std::size_t i = 0; i < width; ++i)
            out = (out << 8) | bytes_[pos_++];
        return true;
    }
    bool Tag(std::string_view &out) {
        if (Left() < 4)
            return false;
        out = std::string_view(reinterpret_cast<const char *>(bytes_.data() + pos_), 4);
        pos_ += 4;
        return true;
    }
    // A variable-length quantity: at most four bytes, seven bits each.
    bool VariableLength(std::uint32_t &out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint32_t b;
            if (!Byte(b))
                return false;
            out = (out << 7) | (b & 0x7F);
            if ((b & 0x80) == 0)
                return true;
        }
        return false;
    }
    bool Skip(std::size_t count) {
        if (Left() < count)
            return false;
        pos_ += count;
        return true;
    }

  private:
    std::span<const unsigned char> bytes_;
    std::size_t pos_ = 0;
};

// The data length that the player insists on for the meta events it interprets.
int RequiredMetaLength(std::uint32_t type) {
    switch (type) {
    case 0x2F: // end of track
        return 0;
    case 0x51: // tempo
        return 3;
    case 0x54: // SMPTE offset
        return 5;
    case 0x58: // time signature
        return 4;
    case 0x59: // key signature
        return 2;
    default:
        return -1;
    }
}

std::optional<std::string> TrackProblem(Reader &in, std::size_t end, const std::string &name) {
    std::uint32_t running = 0;
    while (in.Position() < end) {
        std::uint32_t delta, status;
        if (!in.VariableLength(delta))
            return "bad delta time in " + name;
        if (!in.Byte(status))
            return name + " is cut short";
        if (status < 0x80) {
            if (running == 0)
                return "data without a status in " + name;
            in.Unread();
            status = running;
        }
        if (status == 0xFF) {
            running = 0;
            std::uint32_t type, length;
            if (!in.Byte(type) || !in.VariableLength(length) || !in.Skip(length))
                return "damaged meta event in " + name;
            const int required = RequiredMetaLength(type);
            if (required >= 0 && length != static_cast<std::uint32_t>(required))
                return "meta event of the wrong length in " + name;
            if (type == 0x2F)
                break;
        } else if (status == 0xF0) {
            // The player reads only this form of system-exclusive event; the escaped form (0xF7)
            // makes it give up on the whole file.
            running = 0;
            std::uint32_t length;
            if (!in.VariableLength(length) || !in.Skip(length))
                return "damaged system-exclusive event in " + name;
        } else if (status > 0xF0) {
            return "unknown event in " + name;
        } else {
            const std::uint32_t kind = status & 0xF0;
            const int data_bytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            for (int i = 0; i < data_bytes; ++i) {
                std::uint32_t data;
                if (!in.Byte(data))
                    return name + " is cut short";
                if (data >= 0x80)
                    return "damaged channel event in " + name;
            }
            running = status;
        }
    }
    if (in.Position() > end)
        return name + " overruns its length";
    return std::nullopt;
}

} // namespace

std::optional<std::string> MidiFileProblem(std::span<const unsigned char> bytes) {
    Reader in(bytes);
    std::string_view tag;
    std::uint32_t header_length, format, tracks, division;
    if (!in.Tag(tag) || tag != "MThd" || !in.Number(4, header_length))
        return std::string("not a MIDI file");
    if (header_length != 6 || !in.Number(2, format) || !in.Number(2, tracks) ||
        !in.Number(2, division) || format > 2)
        return std::string("unsupported MIDI header");
    if (division & 0x8000)
        return std::string("SMPTE time division is not supported");
    if (division == 0)
        return std::string("no time division");
    if (tracks == 0)
        return std::string("no tracks");
    // The player takes the high byte of the track count for the third byte of a larger number,
    // so beyond 255 tracks it looks for tracks that are not there.
    if (tracks > 255)
        return std::string("more than 255 tracks");

    // The player cannot step over a chunk of another kind where it expects a track: it takes
    // the words that follow for more lengths to skip, and may even be sent back and forth for
    // ever. So every chunk up to the last track must be a track; what follows it is never read.
    for (std::uint32_t track = 1; track <= tracks; ++track) {
        const std::string name = "track " + std::to_string(track);
        std::uint32_t length;
        if (!in.Tag(tag) || !in.Number(4, length))
            return "file ends before " + name;
        if (tag != "MTrk")
            return "a chunk of another kind where " + name + " should be";
        if (length > in.Left())
            return name + " is cut short";
        const std::size_t end = in.Position() + length;
        if (auto problem = TrackProblem(in, end, name))
            return problem;
        in.Skip(end - in.Position());
    }
    return std::nullopt;
}

} // namespace glimmer::fluid
