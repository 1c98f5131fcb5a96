// The song playlist, its keys and the sound-off limit.
#include <gtest/gtest.h>

#include "fakes.hpp"
#include "music/playlist.hpp"
#include "music/sound_failures.hpp"
#include "music/sound_output.hpp"

namespace glimmer {
namespace {

using test::FakeSound;
using test::FakeTimer;
using test::MapStore;

// Tests the playlist, the daemon's sound gate, failure tracing and the sound output helpers
// against fakes, with no real audio or clock. Rig joins a playlist to a fake sound, timer and
// store; tests call the tick and key methods by hand and then look at what the fakes recorded. A
// song ends only when a test clears sound.playing, and sound-off time passes only through
// SoundOffStep. The later tests need no Rig and mostly run tables of inputs and expected results.
struct Rig {
    explicit Rig(std::vector<int> enabled = {1, 2, 3, 4, 5, 6, 7})
        : playlist(sound, timer_midi, store, trace) {
        playlist.AppPath = "/data/";
        // Every flag is written as "0" first, so a song left out of the list is off by its stored
        // value and not by a default. Songs 1 to 15 lie in section "Music1", 16 to 30 in "Music2".
        for (int n = 1; n <= 30; ++n)
            store.Set(n <= 15 ? "Music1" : "Music2", "Music" + std::to_string(n), "0");
        for (int n : enabled)
            store.Set(n <= 15 ? "Music1" : "Music2", "Music" + std::to_string(n), "1");
        // Has to follow the writes above, since it takes the flags from the store.
        playlist.ReadSongFlags();
        timer_midi.enabled = true;
    }
    // Ticks TimerMIDI, letting each started song end, until n songs have started.
    std::vector<int> Songs(std::size_t n, int max_ticks = 1000) {
        std::vector<int> songs;
        // The tick bound ends the loop when no song can start; the caller then gets a shorter
        // list, and its comparison fails instead of hanging.
        for (int t = 0; t < max_ticks && songs.size() < n; ++t) {
            // A start is seen by the growth of the played list, because a tick may move on without
            // playing anything.
            const std::size_t before = sound.played.size();
            playlist.OnTimerMidi();
            if (sound.played.size() > before) {
                songs.push_back(playlist.CurrentSong);
                sound.playing = false; // the song ends before the next tick
            }
        }
        return songs;
    }
    FakeSound sound;
    FakeTimer timer_midi;
    MapStore store;
    Trace trace;
    // Declared last because members are built in declaration order and the playlist's constructor
    // is given the four above.
    Playlist playlist;
};

TEST(MusicPlaylist, SequencesOfSongs) {
    // The order depends on more than the flags. With 9 to 12 enabled the run is 10, 11, 12 and
    // then 10 again, so 9 is not heard, although it does play when all thirty are enabled.
    const struct {
        std::vector<int> enabled;
        std::vector<int> expected;
    } cases[] = {
        {{1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7, 1, 2}},
        {{9, 10, 11, 12}, {10, 11, 12, 10, 11, 12}},
        {{3}, {3, 3, 3}},
        {{8}, {8, 8}},
        // Song 30 is always stepped over on the way from 29 to 1 here.
        {{30, 1}, {1, 1, 1}},
    };
    for (const auto &c : cases) {
        Rig rig(c.enabled);
        EXPECT_EQ(rig.Songs(c.expected.size()), c.expected) << ::testing::PrintToString(c.enabled);
    }
    std::vector<int> all(30);
    for (int n = 1; n <= 30; ++n)
        all[n - 1] = n;
    // With every song on, 30 does follow 29, and the 31st start is song 1 again.
    Rig every(all);
    auto expected = all;
    expected.push_back(1);
    EXPECT_EQ(every.Songs(31), expected);
}

// CurrentSong must still change while nothing plays, and the timer must stay on, so that the
// search goes on at later ticks.
TEST(MusicPlaylist, NothingEnabledPlaysNothingButKeepsMoving) {
    Rig rig(std::vector<int>{});
    std::vector<int> seen;
    for (int t = 0; t < 40; ++t) {
        rig.playlist.OnTimerMidi();
        seen.push_back(rig.playlist.CurrentSong);
    }
    EXPECT_TRUE(rig.sound.played.empty());
    EXPECT_NE(seen.front(), seen.back());
    EXPECT_TRUE(rig.timer_midi.enabled);
}

// The second tick finds the sound still playing, so it neither starts a song nor moves
// CurrentSong.
TEST(MusicPlaylist, TickWhilePlayingDoesNothing) {
    Rig rig;
    rig.playlist.OnTimerMidi();
    ASSERT_EQ(rig.sound.played, std::vector<std::string>{"/data/Music/midi1.mid"});
    rig.playlist.OnTimerMidi();
    EXPECT_EQ(rig.sound.played.size(), 1u);
    EXPECT_EQ(rig.playlist.CurrentSong, 1);
}

TEST(MusicPlaylist, KeysNQS) {
    Rig rig;
    EXPECT_EQ(rig.Songs(3), (std::vector<int>{1, 2, 3}));
    rig.sound.playing = true; // song 3 is playing
    // N only stops the sound; the following tick is what moves on from song 3 to 4.
    rig.playlist.KeyN();
    EXPECT_FALSE(rig.sound.playing);
    rig.playlist.OnTimerMidi();
    EXPECT_EQ(rig.playlist.CurrentSong, 4);
    EXPECT_TRUE(rig.sound.playing);

    rig.playlist.KeyQ();
    EXPECT_FALSE(rig.sound.playing);
    const std::size_t played = rig.sound.played.size();
    // Forty ticks are more than the thirty songs, so the silence is not just a gap between enabled
    // ones.
    for (int t = 0; t < 40; ++t)
        rig.playlist.OnTimerMidi();
    EXPECT_EQ(rig.sound.played.size(), played); // quiet until S
    rig.store.Set("Music1", "Music3", "0");     // the dialog changed a flag meanwhile
    // S reads the flags from the store again, so song 3 is now off while song 1 is on. SongEnabled
    // is indexed by song number, from 1.
    rig.playlist.KeyS();
    EXPECT_EQ(rig.playlist.SongEnabled[3], 0);
    EXPECT_EQ(rig.playlist.SongEnabled[1], 1);
    EXPECT_TRUE(rig.timer_midi.enabled);
}

// Here the path is the program folder plus "midi1.mid", without the "Music/" part that a tick puts
// in.
TEST(MusicPlaylist, SBeforeTheFirstTickPlaysTheFolderSong) {
    Rig rig;
    rig.playlist.KeyS();
    EXPECT_EQ(rig.sound.played, std::vector<std::string>{"/data/midi1.mid"});
}

// Only the listed minutes convert, each to 60 times its value; others give 0. Being listed decides
// it, not the size: 546 minutes would be 32760 seconds, which still fits in 16 bits, yet the
// result is 0.
TEST(MusicPlaylist, SoundOffTable) {
    const struct {
        std::int16_t minutes, seconds;
    } cases[] = {{1, 60},    {2, 120},     {5, 300},     {10, 600},    {45, 2700},
                 {90, 5400}, {180, 10800}, {300, 18000}, {480, 28800}, {7, 0},
                 {0, 0},     {-1, 0},      {600, 0},     {546, 0}};
    for (const auto &c : cases) {
        Rig rig;
        rig.playlist.SoundOffMinutes = c.minutes;
        rig.playlist.SoundOff();
        EXPECT_EQ(rig.playlist.SoundOffSeconds, c.seconds) << c.minutes;
    }
}

TEST(MusicPlaylist, SoundOffLimit) {
    Rig rig;
    rig.store.Set("Music1", "SoundOff", "1");
    // The minutes must be read before SoundOff turns them into seconds, here 1 into 60.
    rig.playlist.ReadSoundOffMinutes();
    rig.playlist.SoundOff();
    rig.playlist.OnTimerMidi();
    // Steps 1 to 59 leave the song playing. The 60th reaches the limit, stops the sound, turns the
    // timer off and clears the song flags.
    for (int tick = 1; tick < 60; ++tick) {
        rig.playlist.SoundOffStep();
        ASSERT_TRUE(rig.sound.playing) << tick;
    }
    rig.playlist.SoundOffStep(); // the 60th tick
    EXPECT_FALSE(rig.sound.playing);
    EXPECT_FALSE(rig.timer_midi.enabled);
    EXPECT_EQ(rig.playlist.SongEnabled[1], 0);
    // S brings a song back, which the next tick stops again.
    rig.playlist.KeyS();
    EXPECT_TRUE(rig.sound.playing);
    // S does not reset the count, so this step makes it 61, still past the limit of 60, and the
    // sound stops again.
    rig.playlist.SoundOffStep();
    EXPECT_FALSE(rig.sound.playing);
    EXPECT_EQ(rig.playlist.SoundTicks, 61);
}

TEST(MusicPlaylist, SoundOffOutsideTheTableStopsAtOnceAndNeverCountsNothing) {
    Rig rig;
    // 7 is not in the table, so the limit becomes 0 seconds and the first step already reaches it.
    rig.playlist.SoundOffMinutes = 7;
    rig.playlist.SoundOff();
    rig.playlist.OnTimerMidi();
    rig.playlist.SoundOffStep();
    EXPECT_FALSE(rig.sound.playing);

    Rig never;
    // Zero minutes means no limit: the steps do not count at all, so a hundred of them leave
    // SoundTicks at 0 and the song playing.
    never.playlist.SoundOffMinutes = 0;
    never.playlist.OnTimerMidi();
    for (int i = 0; i < 100; ++i)
        never.playlist.SoundOffStep();
    EXPECT_EQ(never.playlist.SoundTicks, 0);
    EXPECT_TRUE(never.sound.playing);
}

TEST(MusicPlaylist, SoundTicksWrapPastTheBound) {
    Rig rig;
    rig.playlist.SoundOffMinutes = 480;
    rig.playlist.SoundOff();
    // One step from 86398 gives 0, not 86399.
    rig.playlist.SoundTicks = 86398;
    rig.playlist.SoundOffStep();
    EXPECT_EQ(rig.playlist.SoundTicks, 0);
}

TEST(MusicDaemonSoundGate, ALockSilencesTheRunForGood) {
    FakeSound player;
    bool locked = false;
    int asked = 0;
    Trace trace;
    // The comma expression counts the question and then returns the lock state, which lets the
    // test see whether the gate still asks.
    DaemonSoundGate gate(
        player, [&] { return ++asked, locked; }, trace);
    gate.Play("a.mid");
    EXPECT_TRUE(gate.IsPlaying());
    EXPECT_EQ(player.played.size(), 1u);
    locked = true; // the daemon locks the screen while the song plays
    // IsPlaying does more than report: it asks about the lock, and on finding it stops the player,
    // once.
    EXPECT_FALSE(gate.IsPlaying());
    EXPECT_FALSE(player.playing);
    EXPECT_EQ(player.stops, 1);
    locked = false; // and even unlocked again, this run stays silent
    const int asked_before = asked;
    gate.Play("b.mid");
    EXPECT_FALSE(gate.IsPlaying());
    EXPECT_EQ(player.played.size(), 1u);
    EXPECT_EQ(asked, asked_before); // nothing more to ask once silent

    FakeSound quiet;
    DaemonSoundGate locked_from_start(
        quiet, [] { return true; }, trace);
    // When the lock is there from the start, Play does not reach the player at all.
    locked_from_start.Play("a.mid");
    EXPECT_TRUE(quiet.played.empty());
    EXPECT_FALSE(locked_from_start.IsPlaying());
}

// A run plays when its rules ask for music and either the daemon has no music or this saver holds
// it. Holding does not help where the rules ask for none, as in the last case.
TEST(MusicDaemonSoundGate, OneSaverOfADaemonsRunPlays) {
    const struct {
        bool rules_music, daemon_music, holds, plays;
    } cases[] = {
        {true, false, false, true},  // full screen, as its settings say
        {false, false, true, false}, // no music asked for
        {true, true, true, true},    // the daemon's saver that holds the music
        {true, true, false, false},  // another monitor's
        {false, true, true, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RunPlaysSongs(c.rules_music, c.daemon_music, c.holds), c.plays)
            << c.rules_music << c.daemon_music << c.holds;
}

// A file that fails is traced the first time only; every other file still is, with its own
// fields after the file.
TEST(MusicSoundFailures, EachFileIsTracedOnceWithItsFields) {
    test::MemoryTraceSink sink;
    const Trace trace(&sink, "glimmerfall");
    SoundFailures failures(trace);
    // Fields both systems' players give (the MCI player's command and error are Windows' own).
    failures.Failed("/d/Music/midi3.mid", {{"why", "cannot open"}});
    // Another reason for the same file adds no line; the file alone decides whether a failure is
    // new.
    failures.Failed("/d/Music/midi3.mid", {{"why", "cannot play"}});
    failures.Failed("/d/Music/midi4.mid", {{"why", "no such file"}});
    failures.Failed("/d/Music/midi4.mid", {});
    // Four failures over two files leave two lines, each with the reason given first. The reason
    // is quoted in the line because it contains spaces.
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_NE(sink.lines[0].find("sound.failed file=/d/Music/midi3.mid why=\"cannot open\""),
              std::string::npos)
        << sink.lines[0];
    EXPECT_NE(sink.lines[1].find("sound.failed file=/d/Music/midi4.mid why=\"no such file\""),
              std::string::npos)
        << sink.lines[1];
}

TEST(MusicSoundOutput, OutputsAndSoundFontsInTheirOrder) {
    using List = std::vector<std::string>;
    // An empty choice gives the usual outputs in order, while a named one stands alone with no
    // fallback.
    EXPECT_EQ(AudioOutputOrder(""), (List{"pulseaudio", "alsa"}));
    EXPECT_EQ(AudioOutputOrder("file"), (List{"file"}));
    EXPECT_EQ(AudioOutputOrder("jack"), (List{"jack"}));
    const List usual{"/a.sf2", "/b.sf2"};
    EXPECT_EQ(SoundFontCandidates("", usual), usual);
    // A chosen SoundFont goes in front of the usual ones, which stay as fallbacks, unlike a chosen
    // audio output.
    EXPECT_EQ(SoundFontCandidates("/mine.sf2", usual), (List{"/mine.sf2", "/a.sf2", "/b.sf2"}));
    EXPECT_EQ(SoundFontCandidates("", {}), List{});
}

TEST(MusicSoundOutput, WhyNoSoundCanBeMade) {
    AudioOutputFailures none;
    // The second argument is a known cause and wins over the messages in the third, as "file"
    // shows. Without a cause the messages are used, and with neither the text is "cannot start".
    none.Add("pulseaudio", "", "");
    none.Add("alsa", "", "cannot open device; busy");
    none.Add("file", "no file named by GLIMMERFALL_AUDIO_FILE", "ignored");
    EXPECT_EQ(none.Reason(), "no audio output (pulseaudio: cannot start; alsa: cannot open device; "
                             "busy; file: no file named by GLIMMERFALL_AUDIO_FILE)");
    // The messages follow a colon only when there are some, and an empty list of tried files reads
    // "none".
    const struct {
        std::vector<std::string> tried;
        const char *messages;
        const char *reason;
    } cases[] = {
        {{}, "", "no SoundFont could be loaded (tried: none)"},
        {{"/a.sf2"}, "", "no SoundFont could be loaded (tried: /a.sf2)"},
        {{"/a.sf2", "/b.sf2"},
         "bad chunk",
         "no SoundFont could be loaded (tried: /a.sf2, /b.sf2): bad chunk"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NoSoundFontReason(c.tried, c.messages), c.reason) << c.reason;
}

TEST(MusicSoundOutput, WhichFilesAreSongsAndWhichMayBeWrittenOver) {
    EXPECT_EQ(SongSizeProblem(-1), "cannot read the file");
    EXPECT_EQ(SongSizeProblem(0), std::nullopt); // the MIDI check says what is wrong with it
    // The limit is inclusive: kLargestSong itself passes and one more is refused.
    EXPECT_EQ(SongSizeProblem(kLargestSong), std::nullopt);
    EXPECT_EQ(SongSizeProblem(kLargestSong + 1), "too large for a song");
    // A file counts as ours when it is empty or its first 12 bytes are "RIFF", any four bytes and
    // "WAVE". The explicit length 12 is needed where the text contains zero bytes, since
    // construction from a plain literal would stop at the first one.
    const struct {
        std::string head;
        bool ours;
    } cases[] = {
        {"", true},
        {std::string("RIFF\x24\0\0\0WAVE", 12), true},
        {std::string("RIFF\0\0\0\0WAVE", 12), true},
        {"RIFF", false},                // too short for a WAV file
        {"RIFFxxxxAVI ", false},        // another RIFF file
        {"riffxxxxwave", false},        // the tags exactly
        {"[Settings]\nA", false},       // a text file
        {std::string(12, '\0'), false}, // twelve zero bytes
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsOwnSoundFile(c.head), c.ours) << c.head;
}

TEST(MusicSoundOutput, ASongIsOverWhenItsEventsAre) {
    // A total of 0 or less means the length is not known yet, so the song plays on whatever the
    // position. After that it is over once current reaches total: 999 of 1000 plays on, 1000 does
    // not. A player that is not playing ends it in either case.
    const struct {
        bool playing;
        std::int64_t total, current;
        bool plays_on;
    } cases[] = {
        {true, 0, 0, true},        // not loaded yet
        {true, -1, 5, true},       //
        {true, 1000, 0, true},     //
        {true, 1000, 999, true},   //
        {true, 1000, 1000, false}, // the last event is past; the notes may still ring
        {true, 1000, 1200, false}, //
        {false, 1000, 10, false},  // ended or stopped
        {false, 0, 0, false},      //
    };
    for (const auto &c : cases)
        EXPECT_EQ(SongPlaysOn(c.playing, c.total, c.current), c.plays_on)
            << c.playing << " " << c.total << " " << c.current;
}

} // namespace
} // namespace glimmer
