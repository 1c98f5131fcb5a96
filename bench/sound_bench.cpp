// How long the sound player's calls keep the caller waiting: Play must fit easily inside one
// 30 ms animation step, whatever is playing.
//
// Usage: sound_bench [song.mid]. Without a song it writes a short tune of its own. Without
// GLIMMERFALL_AUDIO_DRIVER it plays through the file driver into a temporary WAV file, so that a
// machine without a sound device measures real work too.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

#include "sound_player_fluidsynth.hpp"

namespace {

using Clock = std::chrono::steady_clock;

class PrintingSink final : public glimmer::TraceSink {
  public:
    void WriteLine(std::string_view line) override {
        std::printf("  trace: %.*s", static_cast<int>(line.size()), line.data());
    }
};

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Times one call, made `count` times with `between` before each, and prints the spread.
void Measure(const char *what, int count, const std::function<void()> &between,
             const std::function<void()> &call) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        between();
        const auto start = Clock::now();
        call();
        times.push_back(Milliseconds(Clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    std::printf("%-34s median %7.3f ms   90%% %7.3f ms   max %7.3f ms   (%d calls)\n", what,
                times[times.size() / 2], times[times.size() * 9 / 10], times.back(), count);
}

// Eight quarter-second notes of piano, a tick being a millisecond.
std::string WriteTune(const std::string &dir) {
    std::vector<unsigned char> track = {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0xC0, 0x00};
    for (unsigned char key : {60, 62, 64, 65, 67, 69, 71, 72}) {
        track.insert(track.end(), {0x00, 0x90, key, 100, 0x81, 0x7A, 0x80, key, 0}); // 250 ticks
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<unsigned char> file = {'M', 'T',  'h',  'd', 0,   0,   0,   6, 0, 0, 0,
                                       1,   0x03, 0xE8, 'M', 'T', 'r', 'k', 0, 0, 0, 0};
    file[21] = static_cast<unsigned char>(track.size());
    file.insert(file.end(), track.begin(), track.end());
    const std::string path = dir + "/tune.mid";
    std::FILE *out = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    return path;
}

} // namespace

int main(int argc, char **argv) {
    char pattern[] = "/tmp/glimmerfall-sound-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    if (!std::getenv("GLIMMERFALL_AUDIO_DRIVER")) {
        setenv("GLIMMERFALL_AUDIO_DRIVER", "file", 1);
        setenv("GLIMMERFALL_AUDIO_FILE", (dir + "/out.wav").c_str(), 1);
    }
    const std::string song = argc > 1 ? argv[1] : WriteTune(dir);

    PrintingSink sink;
    glimmer::Trace trace(&sink, "sound_bench");
    const auto start = Clock::now();
    std::optional<glimmer::fluid::FluidSoundPlayer> held(std::in_place, trace);
    glimmer::fluid::FluidSoundPlayer &player = *held;
    const auto constructed = Clock::now();
    player.Available(); // the set-up runs on a thread of its own; this waits for it
    std::printf("construction %.1f ms, set-up until ready (SoundFont loaded once) %.1f ms\n",
                Milliseconds(constructed - start), Milliseconds(Clock::now() - start));

    const auto nothing = [] {};
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };
    Measure(
        "Play, nothing playing", 20, [&] { player.StopPlaying(); }, [&] { player.Play(song); });
    Measure("Play, replacing a song", 40, pause, [&] { player.Play(song); });
    Measure(
        "StopPlaying, a song playing", 20, [&] { pause(), player.Play(song), pause(); },
        [&] { player.StopPlaying(); });
    Measure("StopPlaying, nothing playing", 20, nothing, [&] { player.StopPlaying(); });
    player.Play(song);
    Measure("IsPlaying", 200, nothing, [&] { player.IsPlaying(); });
    Measure("Play, missing file", 20, nothing, [&] { player.Play(dir + "/none.mid"); });

    player.Play(song);
    pause();
    const auto end = Clock::now();
    held.reset();
    std::printf("destruction, a song playing %.1f ms\n", Milliseconds(Clock::now() - end));

    std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
