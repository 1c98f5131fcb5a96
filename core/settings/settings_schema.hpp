// The settings the saver keeps in the per-user store: every key with its form and defaults, the
// store operations as the program uses them, and the first-run initialisation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/trace.hpp"
#include "ports/settings.hpp"

namespace glimmer {

// The application the saver's settings are kept under; each platform's store is made for it.
inline constexpr std::string_view kApplication = "GlimmerQ";
inline constexpr std::string_view kSectionSettings = "Settings";
inline constexpr std::string_view kSectionMusic1 = "Music1";
inline constexpr std::string_view kSectionMusic2 = "Music2";
inline constexpr std::string_view kSectionSystem = "System";
inline constexpr std::int16_t kMarkerInitialised = 2;

enum class ValueForm { Flag, Integer, Text };

// Every setting the saver keeps, named after its key, in the order SetRegistry writes them; the
// initialisation marker last. Code names a setting by one of these, so a setting that does not
// exist does not compile.
// clang-format off
enum class Setting : std::uint8_t {
    // "Music1"
    Music1, Music2, Music3, Music4, Music5, Music6, Music7, Music8, Music9, Music10, Music11,
    Music12, Music13, Music14, Music15, SoundOff,
    // "Music2"
    Music16, Music17, Music18, Music19, Music20, Music21, Music22, Music23, Music24, Music25,
    Music26, Music27, Music28, Music29, Music30,
    // "Settings"
    BG1, BG2, BG3, BG4, BG5, BG6, BG7, BG8, BG9, BG10,
    CkRotate, Flakes, Intense, Random, RotateBG, Weight, Wind,
    // "System"
    Calendar, CountD, FontCD, FontSize, Message, MouseSen, ShowMsg,
    // "Settings": the initialisation marker
    SetReg,
};
// clang-format on
inline constexpr std::size_t kSettingCount = static_cast<std::size_t>(Setting::SetReg) + 1;

// The settings of the numbered series: scene 1..10 ("BG1".."BG10"), song 1..30
// ("Music1".."Music30", songs 1 to 15 in section "Music1" and 16 to 30 in "Music2").
constexpr Setting SceneSetting(int scene) {
    return static_cast<Setting>(static_cast<int>(Setting::BG1) + scene - 1);
}
constexpr Setting SongSetting(int song) {
    return static_cast<Setting>(song <= 15 ? static_cast<int>(Setting::Music1) + song - 1
                                           : static_cast<int>(Setting::Music16) + song - 16);
}

struct SettingSpec {
    Setting setting;
    std::string_view section;
    std::string_view key;
    ValueForm form;
    std::string_view init;                          // what SetRegistry writes
    std::string_view missing_saver;                 // what the saver reads when the key is absent
    std::optional<std::string_view> missing_dialog; // the dialog's; none for a key it never reads
};

// Every setting, in the order of Setting (the order SetRegistry writes them).
const std::array<SettingSpec, kSettingCount> &SettingsTable();
const SettingSpec &Spec(Setting setting);
// The setting stored under a section and key read from outside (a file, a test); nullptr for
// one the saver does not keep.
const SettingSpec *FindSetting(std::string_view section, std::string_view key);

// Key names of the numbered series.
std::string_view SceneKey(int scene);
std::string_view SongKey(int song);
std::string_view SongSection(int song);

// The text under the key, or default_value when the key or its section is absent.
std::string ReadSetting(SettingsStore &store, std::string_view section, std::string_view key,
                        std::string_view default_value);
StoreWrite WriteSetting(SettingsStore &store, std::string_view section, std::string_view key,
                        std::string_view value);

// A fault's name as the trace writes it: "disk-full", "read-only", "damaged", "other" ("" for
// none).
std::string_view FaultName(StoreFault fault);

// The store as one run of a program sees it. A value that could not be stored is kept in memory
// and read back for the rest of the run, so the program works on the values it meant to store
// (and, where writes fail, never on half of them); a later write of that key that is stored
// replaces it.
class RunSettingsStore final : public SettingsStore {
  public:
    explicit RunSettingsStore(SettingsStore &store) : store_(store) {}
    std::optional<std::string> Read(std::string_view section, std::string_view key) override;
    StoreWrite Write(std::string_view section, std::string_view key,
                     std::string_view value) override;
    std::string Location() const override { return store_.Location(); }
    // A batch that could not be stored keeps every value written in it for the run.
    void BeginBatch() override;
    StoreWrite CommitBatch() override;
    std::optional<std::size_t> HeldInPart(std::string_view section, std::string_view key) override;

  private:
    SettingsStore &store_;
    std::map<std::string, std::string, std::less<>> unstored_; // by section/key
    bool batching_ = false;
    std::map<std::string, std::string, std::less<>> batched_; // written in the open batch
};

// A setting read as a 16-bit integer, as the saver reads it: an absent key reads as the
// saver's default; empty text or text that is not a number reads as the value SetRegistry
// writes for that key; a number outside the 16-bit range is clamped into it.
std::int16_t ReadSaverInt16(SettingsStore &store, Setting setting);
// A text setting as the saver reads it.
std::string ReadSaverText(SettingsStore &store, Setting setting);

// True when the marker does not read as 2 (absent, another number, or text that is no number):
// the store has never been filled with defaults.
bool NeedsInitialisation(SettingsStore &store);

// What became of the first-run initialisation.
struct Initialisation {
    int keys = 0;             // the writes it makes when everything is stored, the marker included
    int stored = 0;           // the writes that reached the store
    StoreWrite first_failure; // the first write that did not
    bool ok() const { return stored == keys; }
};

// Writes every default, then the marker, so that a store whose marker reads 2 is complete: when a
// default could not be stored the marker is not written, and the next start initialises again.
// Traces `settings.initialised` only when every write was stored, else `settings.not_stored`.
Initialisation SetRegistry(SettingsStore &store, const Trace &trace);

} // namespace glimmer
