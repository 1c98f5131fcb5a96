// Checks the SMF writer byte by byte and reads its files back with a reader written apart from it.
#include "score.hpp"
#include "smf_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace gs = glimmerfall::songs;

namespace {

// A deliberately separate SMF reader: it shares no code with the writer, so a fault in the
// writer's encoding cannot hide behind the same fault in the check.
struct ParsedEvent {
    // Absolute time: the running sum of the deltas read so far in the track, so events at the same
    // moment share a tick.
    std::uint32_t tick = 0;
    std::uint8_t status = 0; // 0xFF for meta events
    std::uint8_t metaType = 0;
    // For a meta event this is the payload without its length; for a channel event it is the one
    // or two data bytes, each at most 0x7F.
    std::vector<std::uint8_t> data;
};

// The -1 defaults cannot come from a file, since the header fields are unsigned 16-bit values.
// declaredTracks keeps the header's claim apart from the chunks found.
struct ParsedSmf {
    int format = -1;
    int declaredTracks = -1;
    int division = -1;
    std::vector<std::vector<ParsedEvent>> tracks;
};

// A strict one-pass parser around a single cursor, pos_. It throws std::runtime_error at the first
// thing it does not accept, and since pos_ is not rewound, each Reader serves one parse.
class Reader {
  public:
    // Keeps a reference to the bytes and no copy, so the vector must outlive the Reader.
    explicit Reader(const std::vector<std::uint8_t> &bytes) : bytes_(bytes) {}

    // Reads the header, then takes track chunks up to the end of the file instead of stopping at
    // the declared count. Stray bytes after the last track therefore fail as a bad tag, and a
    // wrong count fails at the end.
    ParsedSmf parse() {
        ParsedSmf smf;
        expectTag("MThd");
        // Six bytes are exactly the three 16-bit fields read next; a longer header is refused, not
        // skipped.
        if (u32() != 6) {
            throw std::runtime_error("header length is not 6");
        }
        smf.format = u16();
        smf.declaredTracks = u16();
        smf.division = u16();
        while (pos_ < bytes_.size()) {
            expectTag("MTrk");
            const std::uint32_t length = u32();
            // byte() keeps pos_ within the file, so the subtraction cannot wrap below zero,
            // whereas pos_ + length could overflow with a narrow size_t. Once this holds, the end
            // passed to track() lies inside the file.
            if (length > bytes_.size() - pos_) {
                throw std::runtime_error("track chunk longer than the file");
            }
            smf.tracks.push_back(track(pos_ + length));
        }
        if (static_cast<int>(smf.tracks.size()) != smf.declaredTracks) {
            throw std::runtime_error("track count differs from the header");
        }
        return smf;
    }

  private:
    // Decodes events until the cursor reaches end, the offset just past this chunk. Tick and
    // running status start afresh for each track.
    std::vector<ParsedEvent> track(std::size_t end) {
        std::vector<ParsedEvent> events;
        std::uint32_t tick = 0;
        std::uint8_t running = 0;
        bool ended = false;
        while (pos_ < end) {
            // Tested before the next event is read, so End of Track must be the last thing in the
            // chunk, not merely present.
            if (ended) {
                throw std::runtime_error("events after End of Track");
            }
            tick += varLen(end);
            ParsedEvent event;
            event.tick = tick;
            std::uint8_t status = byte(end);
            if (status == 0xFF) {
                event.status = 0xFF;
                event.metaType = byte(end);
                const std::uint32_t length = varLen(end);
                for (std::uint32_t i = 0; i < length; ++i) {
                    event.data.push_back(byte(end));
                }
                ended = event.metaType == 0x2F;
                // A meta event cancels running status, so a data byte straight after one is an
                // error here.
                running = 0;
            } else {
                if (status < 0x80) {
                    if (running == 0) {
                        throw std::runtime_error("data byte without running status");
                    }
                    // The byte just read was data, not a status, so step back and let the loop
                    // below read it again. After 90 3C 64, the bytes 00 40 64 give delta 0, then
                    // 0x40 brings back status 0x90 with data 40 64.
                    --pos_;
                    status = running;
                }
                // 0xFF was handled above, so this stops 0xF0 to 0xFE, whose data does not follow
                // the one-or-two-byte rule below.
                if (status >= 0xF0) {
                    throw std::runtime_error("system messages are not expected here");
                }
                running = status;
                event.status = status;
                const int kind = status & 0xF0;
                // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other
                // channel messages two. A wrong count would shift every later event in the track.
                const int count = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
                for (int i = 0; i < count; ++i) {
                    const std::uint8_t value = byte(end);
                    if (value > 0x7F) {
                        throw std::runtime_error("data byte with the high bit set");
                    }
                    event.data.push_back(value);
                }
            }
            events.push_back(event);
        }
        if (pos_ != end) {
            throw std::runtime_error("last event overruns the chunk");
        }
        // A chunk of length zero also ends up here, as the loop never ran.
        if (!ended) {
            throw std::runtime_error("track without End of Track");
        }
        return events;
    }

    // Each byte adds seven bits, high group first, and a clear top bit marks the last one. For 81
    // 48, value is 1 after the first byte, then (1 << 7) | 0x48 = 200.
    std::uint32_t varLen(std::size_t end) {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = byte(end);
            value = (value << 7) | (b & 0x7Fu);
            if ((b & 0x80) == 0) {
                return value;
            }
        }
        // Reached when the fourth byte still has its top bit set.
        throw std::runtime_error("variable-length quantity longer than four bytes");
    }

    // All reading goes through here. The bound is the chunk's end inside a track and the file's
    // end for headers, so an event cannot borrow bytes from the next chunk.
    std::uint8_t byte(std::size_t end) {
        if (pos_ >= end) {
            throw std::runtime_error("unexpected end of chunk");
        }
        return bytes_[pos_++];
    }
    // Big-endian. The two reads are separate statements because the operands of | have no fixed
    // evaluation order, and the bytes could otherwise be swapped.
    std::uint32_t u16() {
        const std::uint32_t high = byte(bytes_.size());
        const std::uint32_t low = byte(bytes_.size());
        return (high << 8) | low;
    }
    std::uint32_t u32() {
        const std::uint32_t high = u16();
        const std::uint32_t low = u16();
        return (high << 16) | low;
    }
    // tag must have at least four characters. A file that ends inside the tag throws from byte()
    // instead.
    void expectTag(const char *tag) {
        for (int i = 0; i < 4; ++i) {
            if (byte(bytes_.size()) != static_cast<std::uint8_t>(tag[i])) {
                throw std::runtime_error(std::string("expected chunk ") + tag);
            }
        }
    }

    const std::vector<std::uint8_t> &bytes_;
    std::size_t pos_ = 0;
};

// The result owns copies of all event data, so it may outlive both the temporary Reader and bytes.
ParsedSmf readSmf(const std::vector<std::uint8_t> &bytes) { return Reader(bytes).parse(); }

// Every note-on is answered by a note-off on the same channel and key, never the other way round,
// and no note is switched off at the very tick it starts (a re-struck note must end first).
::testing::AssertionResult notesBalanced(const ParsedSmf &smf) {
    // Both maps are new for each track, so a note-off in one track cannot answer a note-on in
    // another.
    for (std::size_t t = 0; t < smf.tracks.size(); ++t) {
        std::map<std::pair<int, int>, int> sounding;
        std::map<std::pair<int, int>, std::uint32_t> struckAt;
        for (const auto &event : smf.tracks[t]) {
            const int kind = event.status & 0xF0;
            // This must come before the data is indexed: a meta event may have no data, while the
            // reader gives note events exactly two bytes.
            if (event.status == 0xFF || (kind != 0x80 && kind != 0x90)) {
                continue;
            }
            const std::pair<int, int> channelKey{event.status & 0x0F, event.data[0]};
            // By MIDI convention a note-on with velocity 0 is a note-off.
            const bool on = kind == 0x90 && event.data[1] > 0;
            if (on) {
                // File order decides within one tick. With a key struck at 480 and again at 960,
                // off then on at 960 passes because the stored tick is still 480; on then off
                // finds 960 and fails.
                struckAt[channelKey] = event.tick;
            } else if (struckAt.count(channelKey) != 0 && struckAt[channelKey] == event.tick) {
                return ::testing::AssertionFailure()
                       << "track " << t << ": note silenced as it starts at tick " << event.tick;
            }
            // A new key starts at 0, so a leading note-off gives -1. Overlapping strikes of one
            // key count up to 2 and need two note-offs.
            int &count = sounding[channelKey];
            count += on ? 1 : -1;
            if (count < 0) {
                return ::testing::AssertionFailure()
                       << "track " << t << ": note-off without note-on at tick " << event.tick;
            }
        }
        for (const auto &[channelKey, count] : sounding) {
            if (count != 0) {
                return ::testing::AssertionFailure()
                       << "track " << t << ": channel " << channelKey.first << " key "
                       << channelKey.second << " left sounding";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// A file that cannot be opened gives an empty vector, not an error, so callers must check for
// that.
std::vector<std::uint8_t> readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(SongsVariableLengthQuantity, EncodesBoundaries) {
    // The values sit on both sides of each change in length: 0x7F is the last to fit in seven
    // bits, and 0x80 needs a second byte, 81 00.
    const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> cases = {
        {0x00000000, {0x00}},
        {0x0000007F, {0x7F}},
        {0x00000080, {0x81, 0x00}},
        {0x00003FFF, {0xFF, 0x7F}},
        {0x00004000, {0x81, 0x80, 0x00}},
        {0x001FFFFF, {0xFF, 0xFF, 0x7F}},
        {0x00200000, {0x81, 0x80, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto &[value, expected] : cases) {
        // A byte already in the buffer must stay untouched in front of the encoding.
        gs::Bytes out{0xAA};
        gs::appendVarLen(out, value);
        auto want = expected;
        want.insert(want.begin(), 0xAA);
        EXPECT_EQ(out, want) << "value 0x" << std::hex << value;
    }
}

TEST(SongsVariableLengthQuantity, RejectsValuesBeyondFourBytes) {
    gs::Bytes out;
    // One above kMaxVarLen: it needs 29 bits, and four groups of seven hold 28. The buffer must
    // also stay empty, so the check has to precede any append.
    EXPECT_THROW(gs::appendVarLen(out, 0x10000000), std::out_of_range);
    EXPECT_TRUE(out.empty());
}

TEST(SongsTrackWriter, UsesRunningStatusOnlyWhenAsked) {
    const auto chunk = [](bool running) {
        gs::TrackWriter track(running);
        track.noteOn(0, 0, 60, 100);
        track.noteOn(0, 0, 64, 100);
        track.noteOff(200, 0, 60);
        return track.finish(200);
    };
    // The 16 body bytes are 4 for the first note, 3 for the second without its status, 5 for the
    // note-off and 4 for End of Track. The delta 200 takes two bytes, 81 48, and the note-off is a
    // real 0x80 with velocity 0x40, so it needs its own status.
    const gs::Bytes withRunning = {'M',  'T',  'r',  'k',  0,    0,    0,    16,
                                   0x00, 0x90, 0x3C, 0x64, 0x00, 0x40, 0x64, 0x81,
                                   0x48, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    // One byte longer, 17, for the second note's repeated 0x90.
    const gs::Bytes without = {'M',  'T',  'r',  'k',  0,    0,    0,    17,   0x00,
                               0x90, 0x3C, 0x64, 0x00, 0x90, 0x40, 0x64, 0x81, 0x48,
                               0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(chunk(true), withRunning);
    EXPECT_EQ(chunk(false), without);

    // A meta event in between cancels running status, so the next note states its status again.
    gs::TrackWriter track(true);
    track.noteOn(0, 0, 60, 100);
    track.trackName(0, "x");
    track.noteOn(0, 0, 62, 100);
    const gs::Bytes afterMeta = {'M',  'T',  'r',  'k',  0,    0,    0,    17,  0x00,
                                 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x03, 0x01, 'x', 0x00,
                                 0x90, 0x3E, 0x64, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(track.finish(0), afterMeta);
}

TEST(SongsTrackWriter, RejectsEventsOutOfOrderAndInvalidData) {
    gs::TrackWriter track;
    // Sets the last tick to 100. The bad channel, key and denominator below use that same tick, so
    // their timing is valid and the argument alone must cause the exception.
    track.noteOn(100, 0, 60, 90);
    EXPECT_THROW(track.noteOff(99, 0, 60), std::invalid_argument);
    EXPECT_THROW(track.noteOn(100, 16, 60, 90), std::out_of_range);
    EXPECT_THROW(track.noteOn(100, 0, 128, 90), std::out_of_range);
    EXPECT_THROW(track.timeSignature(100, 3, 3), std::invalid_argument);
}

class SongsWrittenSong : public ::testing::Test {
  protected:
    static gs::Song smallSong() {
        gs::SongBuilder builder("Test Song", {3, 4}, 90, -1, false);
        const int lead = builder.part({.name = "Lead", .channel = 0, .program = gs::gm::Flute});
        // Legato bass with a repeated chord: the re-struck note must follow its own note-off.
        const int bass =
            builder.part({.name = "Bass", .channel = 1, .program = gs::gm::Cello, .gate = 1.0});
        const gs::Meter meter = builder.meter();
        // The voice opens with a one-quarter pickup: the test expects c4 at tick 0 and the first
        // full bar at 480. The key of one flat turns the written b into B flat, key 70.
        builder.add(lead,
                    gs::parseVoice("o4 k-1 c4 | f4 a8 b c'4 | a2~ a8 r8 | <f a c'>2.", meter,
                                   gs::kTicksPerQuarter),
                    gs::kTicksPerQuarter);
        builder.add(bass, gs::bassLine(gs::parseChords("F | Bb Bb | F", meter), 0, "R", 36, 70),
                    gs::kTicksPerQuarter);
        builder.tempo(builder.bar(2), 80);
        return builder.finish();
    }
};

TEST_F(SongsWrittenSong, ReadsBackWithHeaderTracksAndBalancedNotes) {
    const gs::Song song = smallSong();
    const auto bytes = gs::renderSmf(song);
    const ParsedSmf smf = readSmf(bytes);

    EXPECT_EQ(smf.format, 1);
    EXPECT_EQ(smf.division, gs::kTicksPerQuarter);
    ASSERT_EQ(smf.tracks.size(), 3u); // conductor + two parts
    EXPECT_TRUE(notesBalanced(smf));

    // The conductor names the song and carries meter, key and both tempi.
    const auto &conductor = smf.tracks[0];
    ASSERT_FALSE(conductor.empty());
    EXPECT_EQ(conductor[0].metaType, 0x03);
    EXPECT_EQ(std::string(conductor[0].data.begin(), conductor[0].data.end()), "Test Song");
    std::vector<std::uint32_t> tempi;
    for (const auto &event : conductor) {
        if (event.status == 0xFF && event.metaType == 0x51) {
            // Tempo is stored as three bytes, high byte first, in microseconds per quarter note.
            tempi.push_back((event.data[0] << 16) | (event.data[1] << 8) | event.data[2]);
        }
        if (event.status == 0xFF && event.metaType == 0x58) {
            EXPECT_EQ(event.data[0], 3);
            EXPECT_EQ(event.data[1], 2); // quarter notes: 2^2
        }
    }
    // 60,000,000 / 90 = 666,666.67, rounded to 666667, and 60,000,000 / 80 = 750000.
    EXPECT_EQ(tempi, (std::vector<std::uint32_t>{666667, 750000}));

    // The lead's notes come back at the written ticks and pitches, the chord at once.
    std::vector<std::pair<std::uint32_t, int>> onsets;
    for (const auto &event : smf.tracks[1]) {
        if ((event.status & 0xF0) == 0x90 && event.data[1] > 0) {
            EXPECT_EQ(event.status & 0x0F, 0);
            onsets.emplace_back(event.tick, event.data[0]);
        }
    }
    // A quarter is 480 ticks and a 3/4 bar 1440, so full bars start at 480, 1920 and 3360. The
    // tied a2~ a8 gives one onset at 1920, and the chord gives three at 3360.
    const std::vector<std::pair<std::uint32_t, int>> expected = {
        {0, 60},    {480, 65},  {960, 69},  {1200, 70}, {1440, 72},
        {1920, 69}, {3360, 65}, {3360, 69}, {3360, 72}};
    EXPECT_EQ(onsets, expected);

    // Each track ends with End of Track, all at the same tick.
    for (const auto &track : smf.tracks) {
        ASSERT_FALSE(track.empty());
        EXPECT_EQ(track.back().metaType, 0x2F);
        EXPECT_EQ(track.back().tick, smf.tracks[0].back().tick);
    }
}

TEST_F(SongsWrittenSong, ReaderRejectsDamagedFiles) {
    const auto bytes = gs::renderSmf(smallSong());
    // The undamaged file must pass first, or the throws below would prove nothing about the
    // damage.
    ASSERT_NO_THROW(readSmf(bytes));

    auto shortened = bytes;
    // The last chunk now declares one byte more than remains, which parse() refuses before reading
    // its events.
    shortened.resize(bytes.size() - 1);
    EXPECT_THROW(readSmf(shortened), std::runtime_error);

    auto longerChunk = bytes;
    // The header chunk takes 14 bytes (tag 4, length 4, fields 6), then comes the track's tag and
    // its four length bytes, the lowest at offset 7. One byte more takes in the next chunk's M
    // after End of Track.
    longerChunk[14 + 7] += 1; // first track's length, low byte
    EXPECT_THROW(readSmf(longerChunk), std::runtime_error);
}

TEST(SongsNotation, ChecksBarsAndReadsPitchesAndTies) {
    const gs::Meter fourFour{4, 4};
    // Octave marks count from o5, not from the previous note: c' is 85, yet the b, after it is 71,
    // an octave below the B at 83. A dot adds half, so 8. is 240 + 120 = 360.
    const auto voice = gs::parseVoice("o5 k2 f4 c'8. b,16 g2~ | g4 [e8]2 <a c>4. r8 |", fourFour);
    std::vector<std::pair<gs::Tick, int>> notes;
    for (const auto &note : voice.notes) {
        notes.emplace_back(note.length, note.key);
    }
    // F# and C# from the key, the tie joining half and quarter, the repeat giving two Es.
    const std::vector<std::pair<gs::Tick, int>> expected = {
        {480, 78}, {360, 85}, {120, 71}, {1440, 79}, {240, 76}, {240, 76}, {720, 81}, {720, 73}};
    EXPECT_EQ(notes, expected);
    // Measures time, not the sum of the notes: the chord's two notes share 720 ticks, and the rest
    // adds 240 without yielding a note.
    EXPECT_EQ(voice.length, 2 * 1920);

    // The first bar holds three quarters where 4/4 needs four, since d and e take over the length
    // of c4.
    EXPECT_THROW(gs::parseVoice("c4 d e | f", fourFour), std::runtime_error);
    EXPECT_THROW(gs::parseChords("G:2 D:2 Em | C", gs::Meter{4, 4}), std::runtime_error);
}

TEST(SongsCommittedFiles, EachPlaylistFileIsAValidSmf) {
    const std::filesystem::path data = std::filesystem::path(GLIMMERFALL_REPO_ROOT) / "data";
    // Listed here rather than taken from the generator, so a song dropped there fails here.
    std::vector<std::string> files{"midi1.mid"};
    // These numbers and the ones checked for absence below cover 1 to 30 without overlap, so a
    // song that gains or loses its file must move from one list to the other.
    for (const int number :
         {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 20, 21, 22, 23, 24, 26, 29}) {
        files.push_back("Music/midi" + std::to_string(number) + ".mid");
    }
    for (const auto &file : files) {
        SCOPED_TRACE(file);
        const auto bytes = readFile(data / file);
        // The ASSERT leaves the whole test, so files after the first missing one are not checked
        // in that run.
        ASSERT_FALSE(bytes.empty()) << "missing or empty";
        ParsedSmf smf;
        ASSERT_NO_THROW(smf = readSmf(bytes));
        EXPECT_EQ(smf.format, 1);
        // A conductor track and at least one part.
        EXPECT_GE(smf.tracks.size(), 2u);
        EXPECT_TRUE(notesBalanced(smf));
    }
    // Songs still under copyright must not ship a file.
    for (const int number : {9, 17, 18, 19, 25, 27, 28, 30}) {
        EXPECT_FALSE(
            std::filesystem::exists(data / "Music" / ("midi" + std::to_string(number) + ".mid")))
            << "song " << number;
    }
}
