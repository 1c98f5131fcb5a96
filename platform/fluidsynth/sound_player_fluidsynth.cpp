// FluidSynth behind the sound player interface: setup, one player per song, and quiet failures.
#include "sound_player_fluidsynth.hpp"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <glib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "midi_file_check_fluidsynth.hpp"
#include "music/sound_output.hpp"
#include "regular_file_posix.hpp"
#include "synth_settings_fluidsynth.hpp"

namespace glimmer::fluid {
namespace {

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
    std::string why;
    const int fd = posix::OpenRegularFile(path.c_str(), why);
    if (fd < 0)
        return why;
    std::FILE *file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return std::string(std::strerror(errno));
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size >= 0 && std::fseek(file, 0, SEEK_SET) != 0)
        size = -1;
    std::optional<std::string> problem = SongSizeProblem(size);
    if (!problem) {
        bytes.resize(static_cast<std::size_t>(size));
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            problem = "cannot read the file";
    }
    std::fclose(file);
    return problem;
}

// A descriptor for writing the sound file at path, or -1 with why set. The file is made anew,
// or it is a sound file that an earlier run wrote (a WAV file, or one left empty), which may be
// written over; nothing else is ever truncated, and no link is followed.
int OpenSoundFile(const std::string &path, std::string &why) {
    constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
    if (fd >= 0)
        return fd;
    if (errno != EEXIST) {
        why = std::string("cannot make ") + path + ": " + std::strerror(errno);
        return -1;
    }
    const int reading = posix::OpenRegularFile(path.c_str(), why, O_NOFOLLOW);
    if (reading < 0) {
        why = path + " is there already and is " +
              (why == std::strerror(ELOOP) ? std::string("a link") : why);
        return -1;
    }
    char head[12] = {};
    const ssize_t got = ::read(reading, head, sizeof head);
    struct stat checked {};
    ::fstat(reading, &checked);
    ::close(reading);
    if (got < 0 || !IsOwnSoundFile(std::string_view(head, static_cast<std::size_t>(got)))) {
        why = path + " is there already and is not a sound file";
        return -1;
    }
    // Opened again for writing; the same file, or it was swapped meanwhile and is left alone.
    fd = ::open(path.c_str(), kFlags);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_dev != checked.st_dev ||
        info.st_ino != checked.st_ino) {
        if (fd >= 0)
            ::close(fd);
        why = "cannot open " + path;
        return -1;
    }
    return fd;
}

template <auto Delete> struct Deleter {
    template <class T> void operator()(T *object) const { Delete(object); }
};

// Renders the synthesiser into a WAV file in real time, as FluidSynth's own file driver does; that
// driver renders on its own, with no way to take part, so this one takes the render lock instead.
class FileOutput {
  public:
    FileOutput(fluid_file_renderer_t *renderer, double seconds_per_block, std::mutex &render_lock)
        : renderer_(renderer), seconds_per_block_(seconds_per_block), render_lock_(render_lock),
          thread_([this] { Run(); }) {}
    ~FileOutput() {
        running_ = false;
        thread_.join();
    }
    FileOutput(const FileOutput &) = delete;
    FileOutput &operator=(const FileOutput &) = delete;

  private:
    // A handful of blocks per wake-up: a file has no use for low latency.
    static constexpr int kBlocksPerWake = 8;

    void Run() {
        const auto block = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds_per_block_));
        auto due = std::chrono::steady_clock::now();
        while (running_) {
            for (int i = 0; i < kBlocksPerWake; ++i) {
                std::lock_guard<std::mutex> lock(render_lock_);
                if (fluid_file_renderer_process_block(renderer_.get()) != FLUID_OK)
                    return;
            }
            // Behind after a stall, it catches up at once, so the file keeps pace with the clock.
            due += kBlocksPerWake * block;
            std::this_thread::sleep_until(due);
        }
    }

    std::unique_ptr<fluid_file_renderer_t, Deleter<delete_fluid_file_renderer>> renderer_;
    double seconds_per_block_;
    std::mutex &render_lock_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

} // namespace

// The audio thread renders the synthesiser, and the song's MIDI player runs inside that rendering
// (timed by the samples rendered, so notes fall exactly in place). Every rendering call holds
// render_lock, and the caller's thread holds it too while it creates or deletes a player: so a
// player is never deleted while the audio thread may be using it, and the caller waits at most
// for one small block of audio.
//
// Declared in the order of building, so that members go in the reverse: the audio output first
// (which joins the audio thread), then the song's player, the synthesiser, the settings.
struct FluidSoundPlayer::Engine {
    std::unique_ptr<fluid_settings_t, Deleter<delete_fluid_settings>> settings;
    std::unique_ptr<fluid_synth_t, Deleter<delete_fluid_synth>> synth;
    std::mutex render_lock;
    std::unique_ptr<fluid_player_t, Deleter<delete_fluid_player>> player;
    std::unique_ptr<fluid_audio_driver_t, Deleter<delete_fluid_audio_driver>> driver;
    std::unique_ptr<FileOutput> file_output;

    std::string driver_name;
    std::string soundfont;

    // Empty when all is set up, otherwise why no sound can be made.
    std::string Open(const std::vector<std::string> &soundfonts);

  private:
    bool StartOutput(const std::string &name, std::string &why);
    static int Render(void *data, int frames, int fx_count, float *fx[], int out_count,
                      float *out[]);
};

int FluidSoundPlayer::Engine::Render(void *data, int frames, int fx_count, float *fx[],
                                     int out_count, float *out[]) {
    auto *engine = static_cast<Engine *>(data);
    std::lock_guard<std::mutex> lock(engine->render_lock);
    // A driver that offers no effect buffers gets the reverb and chorus mixed into the dry sound.
    if (fx_count == 0 || fx == nullptr)
        return fluid_synth_process(engine->synth.get(), frames, out_count, out, out_count, out);
    return fluid_synth_process(engine->synth.get(), frames, fx_count, fx, out_count, out);
}

bool FluidSoundPlayer::Engine::StartOutput(const std::string &name, std::string &why) {
    if (name != "file") {
        fluid_settings_setstr(settings.get(), "audio.driver", name.c_str());
        driver.reset(new_fluid_audio_driver2(settings.get(), &Engine::Render, this));
        return driver != nullptr;
    }
    // FluidSynth opens the file by name and truncates whatever it finds there; it gets the file
    // that was checked here instead, by its descriptor's name in /proc.
    const std::string file = Environment("GLIMMERFALL_AUDIO_FILE");
    if (file.empty()) {
        why = "no file named by GLIMMERFALL_AUDIO_FILE";
        return false;
    }
    const int fd = OpenSoundFile(file, why);
    if (fd < 0)
        return false;
    const std::string checked = "/proc/self/fd/" + std::to_string(fd);
    fluid_file_renderer_t *renderer = nullptr;
    if (fluid_settings_setstr(settings.get(), "audio.file.name", checked.c_str()) == FLUID_OK)
        renderer = new_fluid_file_renderer(synth.get());
    ::close(fd); // the renderer has a descriptor of its own now
    if (!renderer)
        return false;
    int frames = 64;
    double rate = 44100;
    fluid_settings_getint(settings.get(), "audio.period-size", &frames);
    fluid_settings_getnum(settings.get(), "synth.sample-rate", &rate);
    file_output = std::make_unique<FileOutput>(renderer, frames / rate, render_lock);
    return true;
}

std::string FluidSoundPlayer::Engine::Open(const std::vector<std::string> &soundfonts) {
    ErrorCollector errors;
    settings.reset(new_fluid_settings());
    if (!settings)
        return "cannot create synthesiser settings: " + errors.Text();
    ApplySynthSettings(settings.get());
    synth.reset(new_fluid_synth(settings.get()));
    if (!synth)
        return "cannot create the synthesiser: " + errors.Text();

    // The audio output first: without one there is no point in loading a SoundFont, which may
    // take a second.
    AudioOutputFailures failures;
    for (const std::string &name : AudioOutputOrder(Environment("GLIMMERFALL_AUDIO_DRIVER"))) {
        errors.Clear();
        std::string why;
        if (StartOutput(name, why)) {
            driver_name = name;
            break;
        }
        failures.Add(name, why, errors.Text());
    }
    if (driver_name.empty())
        return failures.Reason();

    const std::vector<std::string> candidates =
        SoundFontCandidates(Environment("GLIMMERFALL_SOUNDFONT"), soundfonts);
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
    return NoSoundFontReason(candidates, errors.Text());
}

std::vector<std::string> DefaultSoundFonts() { return SoundFontSearchPath(); }

FluidSoundPlayer::FluidSoundPlayer(const Trace &trace, const std::vector<std::string> &soundfonts)
    : trace_(trace) {
    QuietLibraries();
    // Probing the audio outputs and loading the SoundFont take from a few milliseconds to a
    // second and more; the saver's window starts meanwhile. The first song is asked for a second
    // after the window's creation at the earliest.
    auto open = [this, soundfonts] {
        auto engine = std::make_unique<Engine>();
        why_not_ = engine->Open(soundfonts);
        if (why_not_.empty())
            opened_ = std::move(engine);
    };
    try {
        opening_ = std::thread(open);
    } catch (const std::system_error &) { // no thread to be had: set up here and now
        open();
    }
}

FluidSoundPlayer::~FluidSoundPlayer() {
    Ready();
    if (engine_)
        Silence();
}

void FluidSoundPlayer::Ready() {
    if (opening_.joinable())
        opening_.join();
    if (!opened_ && why_not_.empty())
        return; // reported already
    if (opened_) {
        trace_.Event<"sound.ready">(
            {{"soundfont", opened_->soundfont}, {"driver", opened_->driver_name}});
        engine_ = std::move(opened_);
    } else {
        trace_.Event<"sound.unavailable">({{"why", why_not_}});
        why_not_.clear();
    }
}

bool FluidSoundPlayer::Available() {
    Ready();
    return engine_ != nullptr;
}

void FluidSoundPlayer::Play(const std::string &path) {
    Ready();
    if (!engine_)
        return;
    Silence();
    std::vector<unsigned char> bytes;
    if (auto why = ReadSong(path, bytes))
        return ReportFailure(path, *why);
    if (auto why = MidiFileProblem(bytes))
        return ReportFailure(path, *why);

    ErrorCollector errors;
    bool started = false;
    {
        std::lock_guard<std::mutex> lock(engine_->render_lock);
        decltype(Engine::player) player(new_fluid_player(engine_->synth.get()));
        started = player &&
                  fluid_player_add_mem(player.get(), bytes.data(), bytes.size()) == FLUID_OK &&
                  fluid_player_play(player.get()) == FLUID_OK;
        if (started)
            engine_->player = std::move(player);
    }
    if (!started)
        ReportFailure(path, "the MIDI player cannot start: " + errors.Text());
}

void FluidSoundPlayer::StopPlaying() {
    Ready();
    if (engine_)
        Silence();
}

bool FluidSoundPlayer::IsPlaying() {
    Ready();
    if (!engine_)
        return false;
    // The audio thread loads the file and moves the player on while it renders; holding the lock,
    // the player is seen between two blocks.
    std::lock_guard<std::mutex> lock(engine_->render_lock);
    fluid_player_t *player = engine_->player.get();
    if (!player)
        return false;
    return SongPlaysOn(fluid_player_get_status(player) == FLUID_PLAYER_PLAYING,
                       fluid_player_get_total_ticks(player), fluid_player_get_current_tick(player));
}

void FluidSoundPlayer::Silence() {
    {
        std::lock_guard<std::mutex> lock(engine_->render_lock);
        if (!engine_->player)
            return;
        engine_->player.reset();
    }
    // The next song starts from the General MIDI defaults, not from what this one set (the player
    // does the same itself when a song runs to its end). The reset releases the sounding notes
    // like a note-off, letting strings ring for a second and more, even when it follows the cut
    // below: so it comes first, and the cut silences everything at once. No player is left to
    // start a note, so nothing sounds after this.
    fluid_synth_system_reset(engine_->synth.get());
    fluid_synth_all_sounds_off(engine_->synth.get(), -1);
}

void FluidSoundPlayer::ReportFailure(const std::string &path, const std::string &why) {
    failures_.Failed(path, {{"why", why}});
}

} // namespace glimmer::fluid
