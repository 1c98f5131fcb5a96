// The FluidSynth sound player: background playing into a WAV file, stopping, replacing, damaged
// songs and the unavailable player; and the MIDI file check behind it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fakes.hpp"
#include "midi_file_check_fluidsynth.hpp"
#include "sound_player_fluidsynth.hpp"

namespace glimmer::fluid {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

const char *const kSmallSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// One note of a test song, in milliseconds.
struct Note {
    int start;
    int length;
    int key;
};

void PutNumber(Bytes &out, std::uint32_t value, int width) {
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void PutVariableLength(Bytes &out, std::uint32_t value) {
    Bytes groups = {static_cast<unsigned char>(value & 0x7F)};
    while (value >>= 7)
        groups.insert(groups.begin(), static_cast<unsigned char>(0x80 | (value & 0x7F)));
    out.insert(out.end(), groups.begin(), groups.end());
}

// A format-0 Standard MIDI File on channel 0 in which one tick is one millisecond; `setup` holds
// events (each with its delta time) that come before the notes. The track ends with its last note,
// or at `end` milliseconds when that is later.
Bytes Song(const Bytes &setup, const std::vector<Note> &notes, int end = 0) {
    std::multimap<int, Bytes> events; // by time; note-offs sort before note-ons at equal times
    for (const Note &n : notes) {
        events.insert({n.start, {0x90, static_cast<unsigned char>(n.key), 100}});
        events.insert({n.start + n.length, {0x80, static_cast<unsigned char>(n.key), 0}});
    }
    Bytes track = {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}; // 1,000,000 us a quarter note
    track.insert(track.end(), setup.begin(), setup.end());
    int now = 0;
    for (const auto &[time, event] : events) {
        PutVariableLength(track, static_cast<std::uint32_t>(time - now));
        track.insert(track.end(), event.begin(), event.end());
        now = time;
    }
    PutVariableLength(track, static_cast<std::uint32_t>(std::max(0, end - now)));
    track.insert(track.end(), {0xFF, 0x2F, 0x00});

    Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xE8}; // 1000 ticks a quarter
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    PutNumber(file, static_cast<std::uint32_t>(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

const Bytes kPiano = {0x00, 0xC0, 0};
const Bytes kOrgan = {0x00, 0xC0, 19};
const Bytes kVolumeOff = {0x00, 0xB0, 7, 0};

const std::vector<Note> kTuneNotes = {{0, 250, 60}, {250, 250, 64}, {500, 250, 67}, {750, 250, 72}};

// A second of piano: four notes of a quarter second.
Bytes ShortTune() { return Song(kPiano, kTuneNotes); }

// An organ chord held for six seconds: an organ does not fade, so a note left on stays loud.
Bytes HeldChord() { return Song(kOrgan, {{0, 6000, 48}, {0, 6000, 55}, {0, 6000, 60}}); }

struct Wav {
    int rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples; // interleaved

    double Seconds() const { return double(samples.size()) / channels / rate; }
    // Root mean square level over [from, to) seconds, as a fraction of full scale.
    double Level(double from, double to) const {
        const auto first = std::size_t(std::max(0.0, from) * rate) * channels;
        const auto last =
            std::min(samples.size(), std::size_t(std::max(0.0, to) * rate) * channels);
        if (first >= last)
            return 0;
        double sum = 0;
        for (std::size_t i = first; i < last; ++i)
            sum += double(samples[i]) * samples[i];
        return std::sqrt(sum / double(last - first)) / 32768.0;
    }
    // The level of the loudest twentieth of a second in [from, to).
    double Loudest(double from, double to) const {
        double loudest = 0;
        for (double t = std::max(0.0, from); t < to; t += 0.05)
            loudest = std::max(loudest, Level(t, std::min(t + 0.05, to)));
        return loudest;
    }
};

std::uint32_t Little(const Bytes &b, std::size_t at, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | b[at + i];
    return v;
}

std::optional<Wav> ReadWav(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    const Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return std::nullopt;
    Wav wav;
    int bits = 0;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + at, b.begin() + at + 4);
        const std::size_t size = std::min<std::size_t>(Little(b, at + 4, 4), b.size() - at - 8);
        if (id == "fmt " && size >= 16) {
            wav.channels = int(Little(b, at + 10, 2));
            wav.rate = int(Little(b, at + 12, 4));
            bits = int(Little(b, at + 22, 2));
        } else if (id == "data" && bits == 16) {
            for (std::size_t i = 0; i + 1 < size; i += 2)
                wav.samples.push_back(std::int16_t(Little(b, at + 8 + i, 2)));
        }
        at += 8 + size + (size & 1);
    }
    if (wav.rate <= 0 || wav.channels <= 0)
        return std::nullopt;
    return wav;
}

// Sets environment variables for one test and puts back what was there before.
class ScopedEnvironment {
  public:
    ~ScopedEnvironment() {
        for (const auto &[name, old] : saved_)
            old ? setenv(name.c_str(), old->c_str(), 1) : unsetenv(name.c_str());
    }
    void Set(const std::string &name, const std::optional<std::string> &value) {
        if (!saved_.count(name)) {
            const char *old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// Whatever the process writes to standard error meanwhile.
class StderrCapture {
  public:
    StderrCapture() : file_(std::tmpfile()), saved_(dup(2)) {
        std::fflush(stderr);
        dup2(fileno(file_), 2);
    }
    ~StderrCapture() { Restore(); }
    std::string Text() {
        Restore();
        std::string text;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;)
            text += char(c);
        return text;
    }

  private:
    void Restore() {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    std::FILE *file_;
    int saved_;
};

class FluidPlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/glimmerfall-sound-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        wav_ = dir_ + "/out.wav";
        UseWorkingSetup();
    }
    // The file driver into out.wav, and the small SoundFont.
    void UseWorkingSetup() {
        env_.Set("GLIMMERFALL_AUDIO_DRIVER", "file");
        env_.Set("GLIMMERFALL_AUDIO_FILE", wav_);
        env_.Set("GLIMMERFALL_SOUNDFONT", kSmallSoundFont);
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string Write(const std::string &name, const Bytes &bytes) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    int Lines(const std::string &event) const {
        int count = 0;
        for (const std::string &line : sink_.lines)
            count += line.find(" " + event + " ") != std::string::npos;
        return count;
    }
    std::string AllLines() const {
        std::string all;
        for (const std::string &line : sink_.lines)
            all += line;
        return all;
    }
    // Waits until the song is over; false if it is still playing after the limit.
    static bool WaitUntilSilent(FluidSoundPlayer &player, std::chrono::seconds limit) {
        const auto start = Clock::now();
        while (player.IsPlaying()) {
            if (Clock::now() - start > limit)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    std::string dir_, wav_;
    ScopedEnvironment env_;
    test::MemoryTraceSink sink_;
    Trace trace_{&sink_, "glimmerfall"};
};

// Well above the noise of an idle synthesiser and well below a held organ chord.
constexpr double kSilent = 0.003; // about -50 dBFS

TEST_F(FluidPlayerTest, PlaysASongInTheBackgroundUntilItEnds) {
    const std::string song = Write("tune.mid", ShortTune());
    std::optional<FluidSoundPlayer> player(std::in_place, trace_);
    ASSERT_TRUE(player->Available()) << AllLines();
    EXPECT_EQ(Lines("sound.ready"), 1);
    EXPECT_NE(AllLines().find("soundfont=" + std::string(kSmallSoundFont)), std::string::npos);

    player->Play(song);
    EXPECT_TRUE(player->IsPlaying()) << "true from the call on, not only once sound starts";
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(player->IsPlaying()) << "the song is half-way through";
    EXPECT_TRUE(WaitUntilSilent(*player, 10s)) << "the song and its short tail should end";
    EXPECT_FALSE(player->IsPlaying());
    player.reset(); // closes the WAV file

    const auto wav = ReadWav(wav_);
    ASSERT_TRUE(wav);
    EXPECT_GT(wav->Seconds(), 1.0);
    EXPECT_GT(wav->Loudest(0, wav->Seconds()), 10 * kSilent) << "the WAV holds audible sound";
    EXPECT_EQ(Lines("sound.failed"), 0) << AllLines();
    EXPECT_EQ(Lines("sound.unavailable"), 0);
}

// The SoundFont loads on a thread of its own while the caller goes on; a call made at once waits
// for it instead of finding no synthesiser, and a player ended unused still reports once.
TEST_F(FluidPlayerTest, CallsMadeRightAfterConstructionWaitForTheSetUp) {
    const std::string song = Write("tune.mid", ShortTune());
    { FluidSoundPlayer unused(trace_); }
    EXPECT_EQ(Lines("sound.ready"), 1) << AllLines();
    sink_.lines.clear();
    FluidSoundPlayer player(trace_);
    player.Play(song);
    EXPECT_TRUE(player.IsPlaying()) << AllLines();
    EXPECT_EQ(Lines("sound.ready"), 1) << AllLines();
    player.StopPlaying();
}

TEST_F(FluidPlayerTest, StopPlayingSilencesAtOnceAndNoNoteHangs) {
    const std::string song = Write("chord.mid", HeldChord());
    std::optional<FluidSoundPlayer> player(std::in_place, trace_);
    ASSERT_TRUE(player->Available()) << AllLines();
    player->Play(song);
    std::this_thread::sleep_for(700ms);
    ASSERT_TRUE(player->IsPlaying());

    player->StopPlaying();
    EXPECT_FALSE(player->IsPlaying());
    player->StopPlaying(); // harmless with nothing playing
    EXPECT_FALSE(player->IsPlaying());
    std::this_thread::sleep_for(800ms);
    EXPECT_FALSE(player->IsPlaying());
    player.reset();

    const auto wav = ReadWav(wav_);
    ASSERT_TRUE(wav);
    // The file driver renders in real time, a little late when the machine is busy, so its
    // last part was rendered well after the stop (and after the reverberation died away).
    const double end = wav->Seconds();
    EXPECT_GT(wav->Loudest(0, end - 0.5), 10 * kSilent) << "the chord sounded before the stop";
    EXPECT_LT(wav->Level(end - 0.3, end), kSilent) << "a note hangs after the stop";
}

TEST_F(FluidPlayerTest, PlayFileReplacesTheSongThatPlays) {
    const std::string chord = Write("chord.mid", HeldChord());
    const std::string tune = Write("tune.mid", ShortTune());
    std::optional<FluidSoundPlayer> player(std::in_place, trace_);
    ASSERT_TRUE(player->Available()) << AllLines();
    player->Play(chord);
    std::this_thread::sleep_for(300ms);
    player->Play(tune);
    EXPECT_TRUE(player->IsPlaying());
    std::this_thread::sleep_for(2000ms);
    player.reset();

    // The tune's last note ends a second after the replacement, the file a second later; the
    // chord would sound on for five seconds more.
    const auto wav = ReadWav(wav_);
    ASSERT_TRUE(wav);
    const double end = wav->Seconds();
    EXPECT_GT(wav->Loudest(0, end - 0.5), 10 * kSilent);
    EXPECT_LT(wav->Level(end - 0.3, end), kSilent) << "the replaced song plays on";
}

// The playlist asks once a second whether a song still plays, and starts the next one when none
// does: so the song must count as over once its last event is played, not seconds later when the
// synthesiser's last notes have died away. Heard in the WAV: the silence between the two songs.
TEST_F(FluidPlayerTest, TheSongIsOverWhenItsEventsAreDoneNotWhenItsTailHasDiedAway) {
    // An organ chord that sounds until the file's very last event, then a piano tune.
    const std::string chord = Write("chord.mid", Song(kOrgan, {{0, 1500, 48}, {0, 1500, 60}}));
    const std::string tune = Write("tune.mid", ShortTune());
    std::optional<FluidSoundPlayer> player(std::in_place, trace_);
    ASSERT_TRUE(player->Available()) << AllLines();

    player->Play(chord);
    const auto started = Clock::now();
    ASSERT_TRUE(WaitUntilSilent(*player, 20s));
    const double over = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_GE(over, 1.5) << "over before the file's last event";
    player->Play(tune);
    std::this_thread::sleep_for(1500ms);
    player.reset();

    const auto wav = ReadWav(wav_);
    ASSERT_TRUE(wav);
    // The longest silence from the chord's first sound to the tune's last, in hundredths of a
    // second.
    std::vector<double> sounding;
    for (double t = 0; t + 0.01 <= wav->Seconds(); t += 0.01)
        if (wav->Level(t, t + 0.01) > kSilent)
            sounding.push_back(t);
    ASSERT_GE(sounding.size(), 2u);
    double longest = 0;
    for (std::size_t i = 1; i < sounding.size(); ++i)
        longest = std::max(longest, sounding[i] - sounding[i - 1] - 0.01);
    EXPECT_LT(longest, 0.5) << "silence between the songs (the chord was over after " << over
                            << " s)";
    EXPECT_GT(sounding.back() - sounding.front(), 2.3) << "the chord and the tune are heard";
}

// A file may go on in silence after its last note: the song lasts until the file's end.
TEST_F(FluidPlayerTest, ASongLastsUntilItsFileEndsNotUntilItsLastNote) {
    const std::string song = Write("quiet-end.mid", Song(kPiano, {{0, 200, 72}}, 2000));
    FluidSoundPlayer player(trace_);
    ASSERT_TRUE(player.Available()) << AllLines();
    player.Play(song);
    const auto started = Clock::now();
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(player.IsPlaying()) << "over before the file's end";
    EXPECT_TRUE(WaitUntilSilent(player, 20s));
    EXPECT_GE(Clock::now() - started, 2000ms) << "over before the file's end";
}

TEST_F(FluidPlayerTest, EachSongStartsWithTheSynthesiserAfresh) {
    // The first song turns its channel's volume off; the second sets nothing and relies on the
    // General MIDI defaults.
    const std::string muting = Write("muting.mid", Song(kVolumeOff, {{0, 3000, 60}}));
    const std::string plain = Write("plain.mid", Song({}, kTuneNotes));
    std::optional<FluidSoundPlayer> player(std::in_place, trace_);
    ASSERT_TRUE(player->Available()) << AllLines();
    player->Play(muting);
    std::this_thread::sleep_for(200ms);
    player->Play(plain);
    std::this_thread::sleep_for(1200ms);
    player.reset();

    const auto wav = ReadWav(wav_);
    ASSERT_TRUE(wav);
    EXPECT_GT(wav->Loudest(0, wav->Seconds()), 10 * kSilent)
        << "the second song is silenced by what the first one set";
}

TEST_F(FluidPlayerTest, UnplayableFilesGiveFalseAndOneTraceLineEach) {
    const Bytes tune = ShortTune();
    const std::map<std::string, std::string> files = {
        {"missing", dir_ + "/no-such-song.mid"},
        {"empty", Write("empty.mid", {})},
        {"text", Write("text.mid", {'h', 'e', 'l', 'l', 'o', '\n'})},
        {"cut short", Write("cut.mid", Bytes(tune.begin(), tune.begin() + 30))},
    };
    const std::string good = Write("tune.mid", tune);
    FluidSoundPlayer player(trace_);
    ASSERT_TRUE(player.Available()) << AllLines();
    for (const auto &[what, path] : files) {
        player.Play(good);
        ASSERT_TRUE(player.IsPlaying());
        player.Play(path);
        EXPECT_FALSE(player.IsPlaying()) << what << ": the bad file still replaces the song";
        player.Play(path);
        EXPECT_FALSE(player.IsPlaying()) << what;
        int lines = 0;
        for (const std::string &line : sink_.lines)
            lines += line.find(" sound.failed file=" + path + " why=") != std::string::npos;
        EXPECT_EQ(lines, 1) << what << "\n" << AllLines();
    }
    EXPECT_EQ(Lines("sound.failed"), int(files.size()));
    player.Play(good);
    EXPECT_TRUE(player.IsPlaying()) << "a failure leaves the player usable";
}

TEST_F(FluidPlayerTest, SoundFontComesFromTheVariableThenTheListInOrder) {
    const std::string nowhere = dir_ + "/nowhere.sf2";
    const std::string damaged = Write("damaged.sf2", {'R', 'I', 'F', 'F', 0, 0});
    struct Case {
        std::optional<std::string> variable;
        std::vector<std::string> list;
        std::string chosen;
    };
    const Case cases[] = {
        {kSmallSoundFont, {nowhere}, kSmallSoundFont},
        {nowhere, {damaged, kSmallSoundFont}, kSmallSoundFont},
        {std::nullopt, {nowhere, kSmallSoundFont}, kSmallSoundFont},
    };
    for (const Case &c : cases) {
        env_.Set("GLIMMERFALL_SOUNDFONT", c.variable);
        sink_.lines.clear();
        FluidSoundPlayer player(trace_, c.list);
        EXPECT_TRUE(player.Available()) << AllLines();
        EXPECT_EQ(Lines("sound.ready"), 1);
        EXPECT_NE(AllLines().find("soundfont=" + c.chosen + " driver=file"), std::string::npos)
            << AllLines();
    }
}

TEST_F(FluidPlayerTest, WithoutSoundTheSaverGoesOnSilently) {
    const std::string song = Write("tune.mid", ShortTune());
    struct Case {
        const char *what;
        std::map<std::string, std::string> environment;
        std::vector<std::string> soundfonts;
    };
    const Case cases[] = {
        {"no SoundFont",
         {{"GLIMMERFALL_SOUNDFONT", dir_ + "/nowhere.sf2"}},
         {Write("damaged.sf2", {'R', 'I', 'F', 'F', 0, 0, 0, 4, 's', 'f', 'b', 'k'})}},
        {"output file cannot be made", {{"GLIMMERFALL_AUDIO_FILE", dir_ + "/no/dir/out.wav"}}, {}},
        {"no such audio driver", {{"GLIMMERFALL_AUDIO_DRIVER", "no-such-driver"}}, {}},
    };
    for (const Case &c : cases) {
        for (const auto &[name, value] : c.environment)
            env_.Set(name, value);
        sink_.lines.clear();
        StderrCapture stderr_text;
        {
            FluidSoundPlayer player(trace_, c.soundfonts);
            EXPECT_FALSE(player.Available()) << c.what;
            for (int i = 0; i < 2; ++i) {
                player.Play(song);
                EXPECT_FALSE(player.IsPlaying()) << c.what;
                player.StopPlaying();
                EXPECT_FALSE(player.IsPlaying()) << c.what;
            }
        }
        EXPECT_EQ(stderr_text.Text(), "") << c.what << ": the libraries' messages go to the trace";
        EXPECT_EQ(Lines("sound.unavailable"), 1) << c.what << "\n" << AllLines();
        EXPECT_EQ(sink_.lines.size(), 1u) << c.what << "\n" << AllLines();
        UseWorkingSetup(); // so that each case has one cause
    }
}

// The file output writes only into a file of its own: a new one, or a WAV file (or an empty one)
// that an earlier run left. Anything else at that name is left as it was, byte for byte, and the
// player is then unavailable; without a named file nothing is written at all.
TEST_F(FluidPlayerTest, FileOutputWritesIntoNoFileButItsOwn) {
    const std::string precious = Write("precious.txt", {'k', 'e', 'e', 'p', '\n'});
    const Bytes kept = {'k', 'e', 'e', 'p', '\n'};
    const auto contents = [](const std::string &path) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || S_ISFIFO(info.st_mode))
            return Bytes(); // reading a FIFO would wait for a writer
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    struct Case {
        const char *what;
        std::function<void(const std::string &)> make; // puts something at the file's name
        bool available;
    };
    const Case cases[] = {
        {"a new file", [](const std::string &) {}, true},
        {"an empty file", [](const std::string &path) { std::ofstream{path}; }, true},
        {"a link to another file",
         [&](const std::string &path) { ASSERT_EQ(symlink(precious.c_str(), path.c_str()), 0); },
         false},
        {"a file that is not a sound file",
         [](const std::string &path) { std::ofstream(path) << "[core]\n\teditor = vi\n"; }, false},
        {"a FIFO", [](const std::string &path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         false},
    };
    for (const Case &c : cases) {
        const std::string path = dir_ + "/case.wav";
        std::remove(path.c_str());
        c.make(path);
        const Bytes before = contents(path);
        env_.Set("GLIMMERFALL_AUDIO_FILE", path);
        sink_.lines.clear();
        {
            FluidSoundPlayer player(trace_);
            EXPECT_EQ(player.Available(), c.available) << c.what << "\n" << AllLines();
        }
        EXPECT_EQ(contents(precious), kept) << c.what;
        if (c.available) {
            ASSERT_TRUE(ReadWav(path)) << c.what << ": the player wrote its WAV file";
            // and a WAV file from an earlier run is written over by the next
            FluidSoundPlayer again(trace_);
            EXPECT_TRUE(again.Available()) << c.what << "\n" << AllLines();
        } else {
            EXPECT_NE(AllLines().find("sound.unavailable"), std::string::npos) << c.what;
            EXPECT_EQ(contents(path), before) << c.what;
        }
    }

    // The file driver alone, with no file named: nothing in the working folder, no sound.
    env_.Set("GLIMMERFALL_AUDIO_FILE", std::nullopt);
    char old_folder[4096];
    ASSERT_NE(getcwd(old_folder, sizeof old_folder), nullptr);
    const std::string work = dir_ + "/work";
    ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
    ASSERT_EQ(chdir(work.c_str()), 0);
    sink_.lines.clear();
    {
        FluidSoundPlayer player(trace_);
        EXPECT_FALSE(player.Available());
    }
    ASSERT_EQ(chdir(old_folder), 0);
    EXPECT_NE(AllLines().find("GLIMMERFALL_AUDIO_FILE"), std::string::npos) << AllLines();
    EXPECT_FALSE(std::ifstream(work + "/fluidsynth.wav").good()) << "nothing written";
}

// --- The MIDI file check -------------------------------------------------------------------------

TEST(FluidMidiFileCheck, AcceptsWellFormedFiles) {
    const Bytes tune = ShortTune();
    EXPECT_EQ(MidiFileProblem(tune), std::nullopt);

    // Format 1 with running status, a system-exclusive event, a text event, and a chunk of
    // another kind after the last track (the player never reads that far).
    Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0};
    const Bytes tracks[] = {
        {0x00, 0xFF, 0x01, 0x03, 'a', 'b', 'c', 0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x00, 0xFF, 0x2F,
         0x00},
        {0x00, 0x90, 0x3C, 0x40, 0x10, 0x3E, 0x40, 0x10, 0x3C, 0x00, 0x00, 0x3E, 0x00, 0x00, 0xFF,
         0x2F, 0x00},
    };
    for (const Bytes &track : tracks) {
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        PutNumber(file, std::uint32_t(track.size()), 4);
        file.insert(file.end(), track.begin(), track.end());
    }
    file.insert(file.end(), {'X', 'y', 'z', 'w', 0, 0, 0, 2, 0xAA, 0xBB});
    EXPECT_EQ(MidiFileProblem(file), std::nullopt);
}

TEST(FluidMidiFileCheck, RefusesDamagedFiles) {
    const Bytes tune = ShortTune();
    const auto changed = [&](std::size_t at, unsigned char value) {
        Bytes copy = tune;
        copy[at] = value;
        return copy;
    };
    const std::size_t track = 22; // the first byte of the track's events
    struct Case {
        const char *what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"not MIDI", {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'}},
        {"header cut short", Bytes(tune.begin(), tune.begin() + 10)},
        {"header of the wrong length", changed(7, 5)},
        {"format 3", changed(9, 3)},
        {"no tracks", changed(11, 0)},
        {"SMPTE time division", changed(12, 0xE7)},
        {"no time division",
         [&] {
             Bytes copy = changed(12, 0);
             copy[13] = 0;
             return copy;
         }()},
        {"two tracks announced, one present", changed(11, 2)},
        {"track longer than the file", changed(21, 0xFF)},
        {"track cut short", Bytes(tune.begin(), tune.end() - 5)},
        {"data byte with no status", changed(track + 1, 0x20)},
        {"five-byte delta time",
         [&] {
             Bytes copy = tune;
             copy.insert(copy.begin() + track, {0x81, 0x81, 0x81, 0x81});
             copy[21] += 4;
             return copy;
         }()},
        {"tempo of the wrong length", changed(track + 3, 0x02)},
        {"data byte out of range", changed(track + 9, 0x80)},
        {"system event inside a file", changed(track + 8, 0xF2)},
        {"256 tracks, all there",
         [&] {
             Bytes copy(tune.begin(), tune.begin() + 14);
             copy[9] = 1;  // format 1
             copy[10] = 1; // 256 tracks
             copy[11] = 0;
             for (int i = 0; i < 256; ++i)
                 copy.insert(copy.end(), tune.begin() + 14, tune.end());
             return copy;
         }()},
        // The player's own reader fails on these, or worse:
        {"escaped system-exclusive event",
         [&] {
             Bytes copy = tune;
             copy.insert(copy.begin() + track, {0x00, 0xF7, 0x01, 0x7E});
             copy[21] += 4;
             return copy;
         }()},
        {"chunk of another kind before the track",
         [&] {
             Bytes copy = tune;
             copy.insert(copy.begin() + 14, {'X', 'y', 'z', 'w', 0, 0, 0, 2, 0xAA, 0xBB});
             return copy;
         }()},
        // Its reader would go back and forth over these words for ever.
        {"chunks that send the player's reader round in a loop",
         [&] {
             Bytes copy = tune;
             copy.insert(copy.begin() + 14, {'X', 'y', 'z', 'w', 0, 0, 0,    0,    0,    0,
                                             0,   4,   0,   0,   0, 4, 0xFF, 0xFF, 0xFF, 0xF4});
             return copy;
         }()},
    };
    for (const Case &c : cases)
        EXPECT_NE(MidiFileProblem(c.bytes), std::nullopt) << c.what;
}

} // namespace
} // namespace glimmer::fluid
