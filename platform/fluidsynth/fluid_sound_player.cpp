// FluidSynth behind the sound player interface: setup, one player per song, and quiet failures.
#include "fluid_sound_player.hpp"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "midi_file_check.hpp"

namespace glimmer::fluid {
namespace {

// FluidSynth's default gain of 0.2 renders General MIDI songs far too quietly (about -25 dBFS);
// at 0.8 our songs peak near -8 dBFS, loud yet clear of clipping in their densest chords.
constexpr double kGain = 0.8;

// Songs are a few kilobytes; anything this large is not one, and reading it would stall the
// caller.
constexpr long kLargestSong = 16L << 20;

// FluidSynth, ALSA and GLib (used by FluidSynth's instrument file library) each report through
// one process-wide hook, and by default all print to standard error. They are set to say nothing.
// A thread that is setting something up may collect the error messages meanwhile, so that the
// trace can say why it failed.
class ErrorCollector {
  public:
    ErrorCollector() : outer_(current_) { current_ = this; }
    ~ErrorCollector() { current_ = outer_; }
    ErrorCollector(const ErrorCollector &) = delete;
    ErrorCollector &operator=(const ErrorCollector &) = delete;

    const std::string &Text() const { return text_; }
    void Clear() { text_.clear(); }

    static void Log(int level, const char *message, void *) {
        if (level == FLUID_PANIC || level == FLUID_ERR)
            Collect(message);
    }
    static void LogGlib(const gchar *, GLogLevelFlags level, const gchar *message, gpointer) {
        if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING))
            Collect(message);
    }

  private:
    static void Collect(const char *message) {
        if (!current_ || !message)
            return;
        if (!current_->text_.empty())
            current_->text_ += "; ";
        current_->text_ += message;
    }

    // Per thread, so that messages from the audio and player threads never land here.
    static thread_local ErrorCollector *current_;
    ErrorCollector *outer_;
    std::string text_;
};

thread_local ErrorCollector *ErrorCollector::current_ = nullptr;

void IgnoreAlsaError(const char *, int, const char *, int, const char *, ...) {}

void QuietLibraries() {
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function(level, ErrorCollector::Log, nullptr);
    snd_lib_error_set_handler(IgnoreAlsaError);
}

std::string Environment(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

// The whole file, or why it cannot be read.
std::optional<std::string> ReadSong(const std::string &path, std::vector<unsigned char> &bytes) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::string(std::strerror(errno));
    std::optional<std::string> problem;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        problem = "cannot read the file";
    } else if (size > kLargestSong) {
        problem = "too large for a song";
    } else {
        bytes.resize(static_cast<std::size_t>(size));
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            problem = "cannot read the file";
    }
    std::fclose(file);
    return problem;
}

template <auto Delete> struct Deleter {
    template <class T> void operator()(T *object) const { Delete(object); }
};

} // namespace

// Declared in the order of building, so that members go in the reverse: the song's player first,
// then the audio output (which joins the audio thread), the synthesiser, the settings.
struct FluidSoundPlayer::Engine {
    std::unique_ptr<fluid_settings_t, Deleter<delete_fluid_settings>> settings;
    std::unique_ptr<fluid_synth_t, Deleter<delete_fluid_synth>> synth;
    std::unique_ptr<fluid_audio_driver_t, Deleter<delete_fluid_audio_driver>> driver;
    std::unique_ptr<fluid_player_t, Deleter<delete_fluid_player>> player;

    std::string driver_name;
    std::string soundfont;

    // Empty when all is set up, otherwise why no sound can be made.
    std::string Open(const std::vector<std::string> &soundfonts);
};

std::string FluidSoundPlayer::Engine::Open(const std::vector<std::string> &soundfonts) {
    ErrorCollector errors;
    settings.reset(new_fluid_settings());
    if (!settings)
        return "cannot create synthesiser settings: " + errors.Text();
    fluid_settings_setnum(settings.get(), "synth.gain", kGain);
    // The player keeps its own timer thread rather than running inside the audio thread, so that
    // deleting it (which joins that thread) can never pull it from under the audio thread.
    fluid_settings_setstr(settings.get(), "player.timing-source", "system");
    synth.reset(new_fluid_synth(settings.get()));
    if (!synth)
        return "cannot create the synthesiser: " + errors.Text();

    // The audio output first: without one there is no point in loading a SoundFont, which may
    // take a second.
    std::vector<std::string> drivers = {"pulseaudio", "alsa"};
    if (std::string chosen = Environment("GLIMMERFALL_AUDIO_DRIVER"); !chosen.empty())
        drivers = {chosen};
    if (const std::string file = Environment("GLIMMERFALL_AUDIO_FILE"); !file.empty())
        fluid_settings_setstr(settings.get(), "audio.file.name", file.c_str());
    std::string failures;
    for (const std::string &name : drivers) {
        errors.Clear();
        fluid_settings_setstr(settings.get(), "audio.driver", name.c_str());
        driver.reset(new_fluid_audio_driver(settings.get(), synth.get()));
        if (driver) {
            driver_name = name;
            break;
        }
        failures += (failures.empty() ? "" : "; ") + name + ": " +
                    (errors.Text().empty() ? std::string("cannot start") : errors.Text());
    }
    if (!driver)
        return "no audio output (" + failures + ")";

    std::vector<std::string> candidates;
    if (std::string chosen = Environment("GLIMMERFALL_SOUNDFONT"); !chosen.empty())
        candidates.push_back(chosen);
    candidates.insert(candidates.end(), soundfonts.begin(), soundfonts.end());
    // A damaged file makes the fallback loader's library complain through GLib's default log
    // handler; it is held quiet while the SoundFont loads. It is process-wide, but only for
    // this while, when the program is still starting.
    errors.Clear();
    const GLogFunc glib_handler = g_log_set_default_handler(ErrorCollector::LogGlib, nullptr);
    for (const std::string &path : candidates) {
        if (fluid_is_soundfont(path.c_str()) &&
            fluid_synth_sfload(synth.get(), path.c_str(), 1) != FLUID_FAILED) {
            soundfont = path;
            break;
        }
    }
    g_log_set_default_handler(glib_handler, nullptr);
    if (!soundfont.empty())
        return "";
    std::string tried;
    for (const std::string &path : candidates)
        tried += (tried.empty() ? "" : ", ") + path;
    return "no SoundFont could be loaded (tried: " + (tried.empty() ? std::string("none") : tried) +
           ")" + (errors.Text().empty() ? "" : ": " + errors.Text());
}

std::vector<std::string> DefaultSoundFonts() {
    return {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
            "/usr/share/sounds/sf2/FluidR3_GM.sf2"};
}

FluidSoundPlayer::FluidSoundPlayer(const Trace &trace, const std::vector<std::string> &soundfonts)
    : trace_(trace) {
    QuietLibraries();
    auto engine = std::make_unique<Engine>();
    if (const std::string why = engine->Open(soundfonts); !why.empty()) {
        trace_.Event("sound.unavailable", {{"why", why}});
        return;
    }
    trace_.Event("sound.ready",
                 {{"soundfont", engine->soundfont}, {"driver", engine->driver_name}});
    engine_ = std::move(engine);
}

FluidSoundPlayer::~FluidSoundPlayer() {
    if (engine_)
        Silence();
}

void FluidSoundPlayer::PlayFile(const std::string &path, std::int32_t, std::int32_t) {
    if (!engine_)
        return;
    Silence();
    std::vector<unsigned char> bytes;
    if (auto why = ReadSong(path, bytes))
        return ReportFailure(path, *why);
    if (auto why = MidiFileProblem(bytes))
        return ReportFailure(path, *why);

    ErrorCollector errors;
    decltype(Engine::player) player(new_fluid_player(engine_->synth.get()));
    if (!player || fluid_player_add_mem(player.get(), bytes.data(), bytes.size()) != FLUID_OK ||
        fluid_player_play(player.get()) != FLUID_OK)
        return ReportFailure(path, "the MIDI player cannot start: " + errors.Text());
    engine_->player = std::move(player);
}

void FluidSoundPlayer::StopPlaying() {
    if (engine_)
        Silence();
}

bool FluidSoundPlayer::IsPlaying() {
    return engine_ && engine_->player &&
           fluid_player_get_status(engine_->player.get()) == FLUID_PLAYER_PLAYING;
}

void FluidSoundPlayer::Silence() {
    if (!engine_->player)
        return;
    fluid_player_stop(engine_->player.get());
    // Deleting the player joins its timer thread (a few milliseconds at most), so no note can
    // start after the notes are cut below.
    engine_->player.reset();
    fluid_synth_all_notes_off(engine_->synth.get(), -1);
    fluid_synth_all_sounds_off(engine_->synth.get(), -1);
}

void FluidSoundPlayer::ReportFailure(const std::string &path, const std::string &why) {
    if (failed_files_.insert(path).second)
        trace_.Event("sound.failed", {{"file", path}, {"why", why}});
}

} // namespace glimmer::fluid
