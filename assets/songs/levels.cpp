// Renders the playlist's files as the saver plays them and prints each song's length, peak and RMS
// level; with limits given it fails when a song clips or strays from the others' loudness.
#include "catalogue.hpp"
#include "synth_settings_fluidsynth.hpp"

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using glimmerfall::songs::CatalogueEntry;

// The saver's audio drivers render in blocks of this many frames.
constexpr int kBlockFrames = 64;

// The figures one render of a song yields. Renderer::Measure adds to them, so each render needs a
// fresh, default-made object.
struct Levels {
    double renderedSeconds = 0;
    double peak = 0;        // largest sample magnitude; 1.0 is full scale
    double peakSeconds = 0; // where it falls
    long long clippedFrames = 0;
    double sumSquares = 0;
    // Counts left and right samples separately, two for each frame, so that sumSquares / samples
    // is the mean over both channels.
    long long samples = 0;
    // Peak and RMS of each stretch of a profile, when one is asked for; linear.
    std::vector<std::pair<double, double>> profile;

    double peakDb() const { return toDb(peak); }
    // The root of the mean square over both channels. A sine at full scale in both gives
    // sqrt(0.5), about -3.01 dBFS.
    double rmsDb() const {
        return samples > 0 ? toDb(std::sqrt(sumSquares / static_cast<double>(samples))) : -200;
    }
    // 20 * log10 suits amplitudes: 0.5 gives about -6.02 dB. Zero has no logarithm, so silence is
    // reported as -200, a finite number that still prints and compares.
    static double toDb(double linear) { return linear > 0 ? 20 * std::log10(linear) : -200; }
};

// Lets unique_ptr release FluidSynth's C objects. The delete function is part of the type, so no
// function pointer has to be passed in when a pointer is made.
template <auto Delete> struct Deleter {
    template <class T> void operator()(T *object) const { Delete(object); }
};

// Settings common to all songs of a run. Renderers keep a reference rather than a copy, so these
// values may change only while no worker is rendering.
struct RenderOptions {
    std::string soundfont;
    // Channels kept: all by default, so that nothing stands between the player and the
    // synthesiser, exactly as in the saver.
    bool allChannels = true;
    // One bit per MIDI channel, set for those to be heard; consulted only when allChannels is
    // false.
    std::bitset<16> channels;
    // Silence rendered before the song starts. Reverb and chorus run on in the saver between
    // songs, and where their modulation stands when a song starts moves its peaks by a dB or so.
    double offsetSeconds = 0;
    // Length of one profile stretch; 0 records no profile.
    double profileSeconds = 0;
};

// One synthesiser per song, made as the saver makes its own, so that a song's figures do not
// depend on what was rendered before it.
class Renderer {
  public:
    explicit Renderer(const RenderOptions &options) : options_(options) {}

    // Why the song cannot be rendered, or nothing.
    std::optional<std::string> Render(const std::vector<unsigned char> &bytes, Levels &levels) {
        // The settings have to be filled in before the synthesiser is made from them, since it
        // takes its sample rate and other fixed properties at creation.
        settings_.reset(new_fluid_settings());
        if (!settings_) {
            return "cannot create synthesiser settings";
        }
        glimmer::fluid::ApplySynthSettings(settings_.get());
        synth_.reset(new_fluid_synth(settings_.get()));
        if (!synth_) {
            return "cannot create the synthesiser";
        }
        // The final 1 makes the channels choose their presets again, now from the font just
        // loaded.
        if (fluid_synth_sfload(synth_.get(), options_.soundfont.c_str(), 1) == FLUID_FAILED) {
            return "cannot load " + options_.soundfont;
        }
        // Stays at 44100 if the setting cannot be read; otherwise the lookup replaces it with the
        // rate the synthesiser was made with.
        double rate = 44100;
        fluid_settings_getnum(settings_.get(), "synth.sample-rate", &rate);
        // Rounds the offset to whole blocks: 1 s at 44100 Hz is 689.06 blocks, so 689 are
        // rendered. Their output is not measured, and the player does not exist yet, so the song's
        // own times still start at 0.
        for (long long n = std::llround(options_.offsetSeconds * rate / kBlockFrames); n > 0; --n) {
            Block();
        }
        // Being local, the player is destroyed on every early return below while the synthesiser
        // it plays into, a member, still exists.
        std::unique_ptr<fluid_player_t, Deleter<delete_fluid_player>> player(
            new_fluid_player(synth_.get()));
        if (!player) {
            return "cannot create a MIDI player";
        }
        // Installed before playback starts so that the very first events, such as program changes,
        // are filtered too. Without a callback the player hands its events straight to the
        // synthesiser.
        if (!options_.allChannels) {
            fluid_player_set_playback_callback(player.get(), &Renderer::Filter, this);
        }
        if (fluid_player_add_mem(player.get(), bytes.data(), bytes.size()) != FLUID_OK ||
            fluid_player_play(player.get()) != FLUID_OK) {
            return "the MIDI player cannot start";
        }
        Measure(player.get(), rate, levels);
        // Taken down in reverse order of creation: the player uses the synthesiser, and the
        // synthesiser uses the settings.
        player.reset();
        synth_.reset();
        settings_.reset();
        return std::nullopt;
    }

  private:
    // Renders the next 64 frames into left_ and right_. fluid_synth_process adds to the buffers it
    // is given, so without the clearing each block would pile up on the one before.
    void Block() {
        std::fill(std::begin(left_), std::end(left_), 0.0f);
        std::fill(std::begin(right_), std::end(right_), 0.0f);
        float *out[2] = {left_, right_};
        // As the saver's output does for drivers without effect buffers: reverb and chorus are
        // mixed into the dry sound.
        fluid_synth_process(synth_.get(), kBlockFrames, 2, out, 2, out);
    }

    // Renders until the player stops, gathering the whole song's figures and, if asked, those of
    // each stretch. Block() is what moves the song on: with FluidSynth's default timing the player
    // advances by the samples rendered, so this runs as fast as the machine allows.
    void Measure(fluid_player_t *player, double rate, Levels &levels) {
        // In frames, not blocks, so a stretch may end inside a block: 0.5 s at 44100 Hz is 22050
        // frames, or 344.5 blocks. Less than one frame truncates to 0, which turns the profile
        // off.
        const auto profileFrames = static_cast<long long>(options_.profileSeconds * rate);
        double stretchPeak = 0;
        double stretchSquares = 0;
        long long stretchFrames = 0;
        long long frame = 0;
        // The saver plays a song while its player says so, then stops it and starts the next.
        while (fluid_player_get_status(player) == FLUID_PLAYER_PLAYING) {
            Block();
            for (int i = 0; i < kBlockFrames; ++i, ++frame) {
                const double l = left_[i];
                const double r = right_[i];
                const double loudest = std::max(std::abs(l), std::abs(r));
                // Strictly greater, so when the same peak occurs again peakSeconds keeps the first
                // place.
                if (loudest > levels.peak) {
                    levels.peak = loudest;
                    levels.peakSeconds = static_cast<double>(frame) / rate;
                }
                // A frame counts once even if both channels exceed full scale; exactly 1.0 does
                // not count.
                if (loudest > 1.0) {
                    ++levels.clippedFrames;
                }
                levels.sumSquares += l * l + r * r;
                levels.samples += 2;
                if (profileFrames > 0) {
                    stretchPeak = std::max(stretchPeak, loudest);
                    stretchSquares += l * l + r * r;
                    // A stretch is stored only once it is full, so a shorter remainder at the
                    // song's end gets no entry. The mean divides by twice the frames because both
                    // channels were summed.
                    if (++stretchFrames == profileFrames) {
                        levels.profile.emplace_back(
                            stretchPeak,
                            std::sqrt(stretchSquares / static_cast<double>(2 * stretchFrames)));
                        stretchPeak = stretchSquares = 0;
                        stretchFrames = 0;
                    }
                }
            }
        }
        levels.renderedSeconds = static_cast<double>(frame) / rate;
    }

    // Static because FluidSynth takes a plain C function pointer; `data` is the Renderer passed
    // when the callback was set.
    static int Filter(void *data, fluid_midi_event_t *event) {
        auto *self = static_cast<Renderer *>(data);
        const int channel = fluid_midi_event_get_channel(event);
        if (channel >= 0 && channel < 16 && !self->options_.channels.test(channel)) {
            // Reports success for a dropped event, so the player carries on as if it had been
            // played.
            return FLUID_OK;
        }
        return fluid_synth_handle_midi_event(self->synth_.get(), event);
    }

    const RenderOptions &options_;
    // Declared before synth_ so that it is destroyed after it: members go in reverse order, and
    // the synthesiser must not outlive its settings.
    std::unique_ptr<fluid_settings_t, Deleter<delete_fluid_settings>> settings_;
    std::unique_ptr<fluid_synth_t, Deleter<delete_fluid_synth>> synth_;
    float left_[kBlockFrames] = {};
    float right_[kBlockFrames] = {};
};

// Nothing if the file cannot be opened; an empty file gives an empty vector instead. Binary mode
// keeps the MIDI bytes unaltered on platforms that translate line ends.
std::optional<std::vector<unsigned char>> readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
}

// "9" or "0,3,9": channels counted from 0, as in the song definitions.
std::optional<std::bitset<16>> parseChannels(std::string_view text) {
    std::bitset<16> set;
    while (!text.empty()) {
        const auto comma = text.find(',');
        // Without a comma, find() returns npos and substr takes all that is left. The copy gives
        // strtol the terminating zero that a string_view does not promise.
        const std::string item(text.substr(0, comma));
        char *end = nullptr;
        const long channel = std::strtol(item.c_str(), &end, 10);
        // The whole item must be a number from 0 to 15: "9x", "16" and the empty item in "1,,2"
        // each reject the entire list.
        if (item.empty() || *end != '\0' || channel < 0 || channel > 15) {
            return std::nullopt;
        }
        set.set(static_cast<std::size_t>(channel));
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    }
    return set;
}

// Accepts text only if all of it is one finite number. `end == text` catches input with no digits,
// `*end` catches trailing characters as in "3dB", and isfinite refuses "inf" and "nan", against
// which a limit could not be usefully compared.
std::optional<double> parseNumber(const char *text) {
    char *end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The saver's SoundFonts that are installed, each file once (default-GM.sf2 is a link to one of
// the others).
std::vector<std::string> installedSoundFonts() {
    std::vector<std::string> found;
    std::set<std::filesystem::path> seen;
    for (const auto &path : glimmer::fluid::SoundFontSearchPath()) {
        std::error_code error;
        // Resolves links and also fails for a path that does not exist, so one call serves both to
        // skip missing fonts and to recognise duplicates. The path is returned as the search list
        // spells it.
        const auto real = std::filesystem::canonical(path, error);
        if (!error && seen.insert(real).second) {
            found.push_back(path);
        }
    }
    return found;
}

// Rounds before splitting, so that 59.6 s becomes 60 and prints as "1:00", not "0:60".
std::string minutes(double seconds) {
    const int whole = static_cast<int>(seconds + 0.5);
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    return text;
}

int usage() {
    std::fprintf(
        stderr,
        "usage: glimmerfall_song_levels [options] DATA_DIR\n"
        "Renders the songs in DATA_DIR at the saver's gain (%.2f) and synthesiser settings and\n"
        "prints their levels as a Markdown table.\n"
        "  --soundfont FILE     render with this SoundFont (repeatable); by default with every\n"
        "                       installed SoundFont the saver looks for\n"
        "  --song N             only song N (0 is the piece beside the playlist; repeatable)\n"
        "  --only CHANNELS      render only these MIDI channels (from 0, comma-separated)\n"
        "  --without CHANNELS   render all but these\n"
        "  --offset SECONDS     start each song this long after its synthesiser is made\n"
        "  --profile SECONDS    also print peak and RMS of each stretch this long\n"
        "  --peak-limit DBFS    fail when a song peaks above this\n"
        "  --rms-spread DB      fail when the songs' RMS levels lie further apart than this\n"
        "  --jobs N             songs rendered at once (default 2)\n",
        glimmer::fluid::kSynthGain);
    // Exit status 2 marks a wrong command line, apart from the 1 returned for failed songs or
    // limits.
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    using namespace glimmerfall::songs;
    std::vector<std::string> soundfonts;
    RenderOptions options;
    std::set<int> chosenSongs;
    std::optional<double> peakLimit;
    std::optional<double> rmsSpread;
    int jobs = 2;
    std::string dataDir;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        std::optional<double> number;
        // The numeric options below test `number`, so a missing or malformed value matches none of
        // them and ends in usage(). The three options left out here take text.
        if (value && arg != "--soundfont" && arg != "--only" && arg != "--without") {
            number = parseNumber(value);
        }
        if (arg == "--soundfont" && value) {
            soundfonts.emplace_back(value);
        } else if ((arg == "--only" || arg == "--without") && value) {
            const auto set = parseChannels(value);
            if (!set) {
                return usage();
            }
            options.allChannels = false;
            // Replaces an earlier --only or --without instead of adding to it. --without 9 stores
            // the complement, channels 0 to 8 and 10 to 15.
            options.channels = arg == "--only" ? *set : ~*set;
        } else if (arg == "--song" && number) {
            chosenSongs.insert(static_cast<int>(*number));
        } else if (arg == "--offset" && number && *number >= 0) {
            options.offsetSeconds = *number;
        } else if (arg == "--profile" && number && *number > 0) {
            options.profileSeconds = *number;
        } else if (arg == "--peak-limit" && number) {
            peakLimit = number;
        } else if (arg == "--rms-spread" && number) {
            rmsSpread = number;
        } else if (arg == "--jobs" && number && *number >= 1) {
            jobs = static_cast<int>(*number);
        } else if (!arg.starts_with("--") && dataDir.empty()) {
            dataDir = arg;
            // The directory is a single argument, so it skips the extra step below that passes
            // over an option's value.
            continue;
        } else {
            return usage();
        }
        ++i;
    }
    if (dataDir.empty()) {
        return usage();
    }
    if (soundfonts.empty()) {
        soundfonts = installedSoundFonts();
        if (soundfonts.empty()) {
            std::fprintf(stderr,
                         "glimmerfall_song_levels: none of the saver's SoundFonts is installed\n");
            return 1;
        }
    }
    // FluidSynth's own messages would only repeat what the results say.
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
        fluid_set_log_function(level, nullptr, nullptr);
    }

    // One song's plan and outcome. When `problem` is set, `levels` holds no usable figures.
    struct Job {
        CatalogueEntry entry;
        std::string title;
        double seconds = 0;
        Levels levels;
        std::optional<std::string> problem;
    };
    std::vector<Job> planned;
    for (const CatalogueEntry &entry : catalogue()) {
        if (chosenSongs.empty() || chosenSongs.count(entry.number) != 0) {
            const Song song = compose(entry);
            // Title and length come from the song's definition, while the levels and rendered time
            // come from the file in the data folder.
            planned.push_back({entry, song.title, durationSeconds(song), {}, {}});
        }
    }

    bool failed = false;
    // FluidSynth fills its conversion tables when its first synthesiser is made, and a
    // synthesiser made meanwhile on another thread does not wait for them: it would render with
    // tables half filled (a song 14 dB too loud, seen under load). One is made here, before the
    // workers start.
    if (fluid_settings_t *settings = new_fluid_settings()) {
        if (fluid_synth_t *synth = new_fluid_synth(settings))
            delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    }
    for (const auto &soundfont : soundfonts) {
        // Written while no worker exists: those of the previous font have been joined, and the new
        // renderers read it through their reference.
        options.soundfont = soundfont;
        // A fresh copy for each font, so that levels start from zero and problems from the last
        // font are forgotten.
        std::vector<Job> done = planned;
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            Renderer renderer(options);
            // Each fetch of the atomic counter hands out a different index, so no two threads
            // touch the same job and `done` needs no lock. With 5 songs and 2 threads, each thread
            // also draws one index past the end and stops, leaving the counter at 7.
            for (std::size_t n = next++; n < done.size(); n = next++) {
                Job &job = done[n];
                const auto path = std::filesystem::path(dataDir) / job.entry.file;
                const auto bytes = readFile(path);
                job.problem = bytes ? renderer.Render(*bytes, job.levels)
                                    : std::optional<std::string>("cannot read the file");
            }
        };
        {
            // jthread joins in its destructor, so leaving this block waits for all workers; only
            // then may the results below be read.
            std::vector<std::jthread> workers;
            // Starts at 1 because this thread works too: --jobs 1 makes no extra thread, --jobs 2
            // makes one.
            for (int n = 1; n < jobs; ++n) {
                workers.emplace_back(work);
            }
            work();
        }

        std::printf("%s at gain %.2f%s\n\n", soundfont.c_str(), glimmer::fluid::kSynthGain,
                    options.allChannels ? "" : ", chosen channels only");
        std::printf("| N | Title | File | Length | Rendered | Peak dBFS | RMS dBFS |\n");
        std::printf("|---|---|---|---|---|---|---|\n");
        // Starting from the infinities lets the first rendered song become both loudest and
        // quietest. If none rendered, the difference is minus infinity, which exceeds no limit.
        double loudest = -std::numeric_limits<double>::infinity();
        double quietest = std::numeric_limits<double>::infinity();
        std::string loudestTitle;
        std::string quietestTitle;
        for (const Job &job : done) {
            // A song that failed to render makes the run fail but is kept out of the table and the
            // loudness comparison, where its empty figures would distort the spread.
            if (job.problem) {
                std::fprintf(stderr, "glimmerfall_song_levels: %s: %s\n", job.entry.file.c_str(),
                             job.problem->c_str());
                failed = true;
                continue;
            }
            const Levels &levels = job.levels;
            const std::string label =
                job.entry.number == 0 ? "–" : std::to_string(job.entry.number);
            std::printf("| %s | \"%s\" | `data/%s` | %s | %.1f s | %.2f | %.2f |\n", label.c_str(),
                        job.title.c_str(), job.entry.file.c_str(), minutes(job.seconds).c_str(),
                        levels.renderedSeconds, levels.peakDb(), levels.rmsDb());
            for (std::size_t n = 0; n < levels.profile.size(); ++n) {
                std::printf("    %7.1f s  peak %7.2f  RMS %7.2f\n",
                            static_cast<double>(n) * options.profileSeconds,
                            Levels::toDb(levels.profile[n].first),
                            Levels::toDb(levels.profile[n].second));
            }
            if (peakLimit && levels.peakDb() > *peakLimit) {
                std::fprintf(stderr,
                             "%s: \"%s\" peaks at %.2f dBFS at %.1f s (limit %.2f); %lld frames "
                             "over full scale\n",
                             soundfont.c_str(), job.title.c_str(), levels.peakDb(),
                             levels.peakSeconds, *peakLimit, levels.clippedFrames);
                failed = true;
            }
            if (levels.rmsDb() > loudest) {
                loudest = levels.rmsDb();
                loudestTitle = job.title;
            }
            if (levels.rmsDb() < quietest) {
                quietest = levels.rmsDb();
                quietestTitle = job.title;
            }
        }
        std::printf("\nRMS from %.2f dBFS (\"%s\") to %.2f dBFS (\"%s\"), %.2f dB apart\n\n",
                    quietest, quietestTitle.c_str(), loudest, loudestTitle.c_str(),
                    loudest - quietest);
        // The spread is judged for each SoundFont by itself. Levels of -20 and -23.5 dBFS at the
        // extremes lie 3.5 dB apart, which fails a limit of 3.
        if (rmsSpread && loudest - quietest > *rmsSpread) {
            std::fprintf(stderr, "%s: the songs' RMS levels lie %.2f dB apart (limit %.2f)\n",
                         soundfont.c_str(), loudest - quietest, *rmsSpread);
            failed = true;
        }
    }
    // Failures are collected rather than ending the run, so one run reports the problems of all
    // songs and fonts.
    return failed ? 1 : 0;
}
