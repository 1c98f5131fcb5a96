// Fakes of the platform interfaces for the core's unit tests.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/random.hpp"
#include "ports/settings.hpp"
#include "ports/sound.hpp"
#include "ports/system.hpp"
#include "ports/window.hpp"
#include "settings/settings_schema.hpp"
#include "snow/raster_surface.hpp"

namespace glimmer::test {

// An array of colour values (a buffer of Xbgr8888 words) with a clip rectangle, which records what
// the core presents of it. Told where the core notes its writes, it counts them as they are
// presented.
class FakeSurface : public PixelSurface {
  public:
    // The clip starts as the whole surface. The width is widened before the multiplication, so the
    // pixel count is not computed in int.
    FakeSurface(int width, int height, ColorValue fill = 0)
        : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill),
          clip_right_(width), clip_bottom_(height) {}

    void SetClip(int left, int top, int right, int bottom) {
        clip_left_ = left, clip_top_ = top, clip_right_ = right, clip_bottom_ = bottom;
    }

    PixelBuffer Pixels() override {
        return {pixels_.data(), width_,       width_,
                height_,        clip_left_,   clip_top_,
                clip_right_,    clip_bottom_, PixelFormat::Xbgr8888};
    }
    void Present(const std::vector<PixelRect> &rects) override {
        ++presents;
        if (notes)
            writes += static_cast<long>(notes->count);
        presented.insert(presented.end(), rects.begin(), rects.end());
        if (on_present)
            on_present();
    }
    PresentCover Cover() const override { return PresentCover::Cells; }

    ColorValue &At(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    const std::vector<ColorValue> &Image() const { return pixels_; }
    int width() const { return width_; }
    int height() const { return height_; }

    const PixelJournal *notes = nullptr; // the core's record of its writes, when the test has it
    long writes = 0;                     // pixel writes presented, counted from notes
    int presents = 0;
    std::vector<PixelRect> presented;
    std::function<void()> on_present;

  private:
    int width_, height_;
    std::vector<ColorValue> pixels_;
    int clip_left_ = 0, clip_top_ = 0, clip_right_, clip_bottom_;
};

// Thrown by FakeWindow::EndProgram so that control leaves the core, as it would when the program
// ends, and arrives back in the test.
struct ProgramEnded : std::runtime_error {
    ProgramEnded() : std::runtime_error("program ended") {}
};

// A window whose event processing runs the events queued so far; they may call back into the core.
class FakeWindow : public Window {
  public:
    explicit FakeWindow(Size client = {800, 600}, PixelSurface *surface = nullptr)
        : client_(client), surface_(surface) {}

    void Show() override { shown = true; }
    void SetPointerShown(bool shown) override {
        pointer_shown = shown;
        ++pointer_changes;
    }
    Size ClientSize() const override { return client_; }
    void ProcessPendingEvents() override {
        ++process_calls;
        std::deque<std::function<void()>> pending;
        pending.swap(queue);
        for (auto &event : pending)
            event();
    }
    PixelSurface *DrawingSurface() override {
        ++acquired;
        return surface_;
    }
    void EndProgram() override { throw ProgramEnded(); }
    bool ScreenPoweredDown() override { return powered_down; }

    std::deque<std::function<void()>> queue;
    bool powered_down = false;
    bool shown = false;
    bool pointer_shown = true;
    int pointer_changes = 0;
    int process_calls = 0;
    int acquired = 0; // how often the surface was asked for

  private:
    Size client_;
    // Not owned, and null unless the test gave one.
    PixelSurface *surface_;
};

class FakeTimer : public Timer {
  public:
    void SetEnabled(bool on) override { enabled = on; }
    bool IsEnabled() const override { return enabled; }
    bool enabled = false;
};

// Hands out the given values first, then a seeded sequence; counts every draw.
class ScriptedRandom : public RandomSource {
  public:
    // With the default empty script the draws come from the seeded sequence alone, so a test
    // without a script is still repeatable.
    explicit ScriptedRandom(std::vector<float> script = {}, std::uint64_t seed = 1)
        : script_(std::move(script)), rest_(seed) {}
    float Next() override {
        ++draws;
        if (next_ < script_.size())
            return script_[next_++];
        // The generator is untouched while the script lasts: after a script of two values, the
        // third draw is the first of the seeded sequence.
        return rest_.Next();
    }
    long draws = 0;

  private:
    std::vector<float> script_;
    std::size_t next_ = 0;
    FastRandom rest_;
};

// The setting stored under a section and key as a user would name them; a test that names one
// the saver does not keep ends.
inline Setting SettingNamed(std::string_view section, std::string_view key) {
    const SettingSpec *spec = FindSetting(section, key);
    if (!spec)
        throw std::logic_error("no such setting: " + std::string(section) + "/" + std::string(key));
    return spec->setting;
}

// The settings store as a map, with a log of every write in order. Set `fail` to make every
// write fail with it, storing nothing; `fail_after` lets that many writes succeed first.
class MapStore : public SettingsStore {
  public:
    using Key = std::pair<std::string, std::string>; // section, key
    std::optional<std::string> Read(std::string_view section, std::string_view key) override {
        const auto it = values.find(Key(section, key));
        if (it == values.end())
            return std::nullopt;
        return it->second;
    }
    StoreWrite Write(std::string_view section, std::string_view key,
                     std::string_view value) override {
        const Written w{std::string(section), std::string(key), std::string(value)};
        if (!fail.ok() && fail_after-- <= 0) {
            refused.push_back(w);
            return fail;
        }
        values[Key(section, key)] = std::string(value);
        writes.push_back(w);
        if (in_batch)
            ++batches.back();
        return {};
    }
    std::string Location() const override { return "/home/user/.config/GlimmerQ.ini"; }
    // A batch is kept as a count of its writes; batches[i] is the number made in batch i.
    void BeginBatch() override {
        in_batch = true;
        batches.push_back(0);
    }
    StoreWrite CommitBatch() override {
        in_batch = false;
        return {};
    }
    std::optional<std::size_t> HeldInPart(std::string_view section, std::string_view key) override {
        const auto it = held_in_part.find(Key(section, key));
        if (it == held_in_part.end())
            return std::nullopt;
        return it->second;
    }
    void Set(std::string_view section, std::string_view key, std::string_view value) {
        values[Key(section, key)] = std::string(value);
    }

    struct Written {
        std::string section, key, value;
    };
    std::map<Key, std::string> values;
    std::vector<Written> writes;  // stored
    std::vector<Written> refused; // failed
    StoreWrite fail;
    int fail_after = 0;
    bool in_batch = false;
    std::vector<int> batches;
    std::map<Key, std::size_t> held_in_part; // keys read only in part, with what the store holds
};

// Time stands still until the test moves it. The texts are not derived from `today` or `seconds`;
// a test that changes one has to change the other as well.
class FakeClock : public Clock {
  public:
    CivilDate Today() override { return today; }
    double SecondsSinceMidnight() override { return seconds; }
    std::string ShortDateText() override { return date_text; }
    std::string LongTimeText() override { return time_text; }
    CivilDate today{2026, 12, 15};
    double seconds = 0;
    std::string date_text = "12/15/2026";
    std::string time_text = "9:05:03 PM";
};

// Records pictures and labels as the saver window would show them.
class FakeView : public SaverView {
  public:
    bool SetPicture(const std::string &path) override {
        pictures.push_back(path);
        if (log)
            log->push_back("picture " + path);
        return !missing_files;
    }
    void SetLabel(LabelId id, const LabelState &state) override {
        labels[static_cast<std::size_t>(id)] = state;
        ++label_calls;
    }
    int label_calls = 0;
    std::vector<std::string> pictures;
    std::array<LabelState, kLabelCount> labels{};
    bool missing_files = false;
    std::vector<std::string> *log = nullptr;
};

// A player whose songs play until the test ends them.
class FakeSound : public SoundPlayer {
  public:
    void Play(const std::string &path) override {
        played.push_back(path);
        playing = true;
    }
    void StopPlaying() override {
        ++stops;
        playing = false;
    }
    bool IsPlaying() override { return playing; }
    std::vector<std::string> played;
    bool playing = false;
    int stops = 0;
};

class FakeFlag : public ScreenSaverFlag {
  public:
    void SetRunning(bool on) override { running = on; }
    bool running = false;
};

// Message boxes that answer OK and remember what they showed. With `log` set, each box is also
// written there as "box <title> exclamation|other-icon ok|other-buttons" when it goes up and
// "box closed" when it comes down; `while_open` runs in between (events the box's own loop would
// deliver while it is up).
class RecordingBoxes : public MessageBoxes {
  public:
    struct Shown {
        std::string text, title;
        MessageIcon icon;
        MessageButtons buttons;
    };
    explicit RecordingBoxes(std::vector<std::string> *log = nullptr) : log(log) {}
    MessageResult Show(std::string_view text, std::string_view title, MessageIcon icon,
                       MessageButtons buttons) override {
        shown.push_back({std::string(text), std::string(title), icon, buttons});
        if (log)
            log->push_back("box " + std::string(title) +
                           (icon == MessageIcon::Exclamation ? " exclamation" : " other-icon") +
                           (buttons == MessageButtons::Ok ? " ok" : " other-buttons"));
        if (while_open)
            while_open();
        if (log)
            log->push_back("box closed");
        return MessageResult::Ok;
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (const auto &box : shown)
            titles.push_back(box.title);
        return titles;
    }
    std::vector<Shown> shown;
    std::vector<std::string> *log;
    std::function<void()> while_open;
};

// Opens nothing: remembers every address it was asked to open and answers `opens`, whether a
// browser took it. With `log` set, each address is also written there as "open <address>".
class RecordingShell : public ShellOpen {
  public:
    explicit RecordingShell(bool opens = true, std::vector<std::string> *log = nullptr)
        : opens(opens), log(log) {}
    bool Open(std::string_view address) override {
        opened.emplace_back(address);
        if (log)
            log->push_back("open " + std::string(address));
        return opens;
    }
    std::vector<std::string> opened;
    bool opens;
    std::vector<std::string> *log;
};

// A network connection that is there or not, as the test says; counts every question.
class FixedConnection : public ConnectionState {
  public:
    bool Connected() override {
        ++calls;
        return connected;
    }
    bool connected = false;
    int calls = 0;
};

class MemoryTraceSink : public TraceSink {
  public:
    // Stores a copy for the same reason: a view into the writer's buffer need not outlive the
    // call.
    void WriteLine(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

} // namespace glimmer::test
