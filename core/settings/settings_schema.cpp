// The settings table and the store operations.
#include "settings/settings_schema.hpp"

#include "common/convert.hpp"

namespace glimmer {

namespace {

// Section, key, form, what SetRegistry writes, what the saver reads when the key is absent, and
// what the dialog reads then (none for the marker, which it never reads).
// clang-format off
constexpr std::array<SettingSpec, kSettingCount> kTable{{
    {Setting::Music1, kSectionMusic1, "Music1", ValueForm::Flag, "1", "1", "1"},
    {Setting::Music2, kSectionMusic1, "Music2", ValueForm::Flag, "1", "1", "1"},
    {Setting::Music3, kSectionMusic1, "Music3", ValueForm::Flag, "1", "1", "1"},
    {Setting::Music4, kSectionMusic1, "Music4", ValueForm::Flag, "1", "1", "1"},
    {Setting::Music5, kSectionMusic1, "Music5", ValueForm::Flag, "1", "1", "1"},
    {Setting::Music6, kSectionMusic1, "Music6", ValueForm::Flag, "1", "1", "1"},
    {Setting::Music7, kSectionMusic1, "Music7", ValueForm::Flag, "1", "1", "1"},
    {Setting::Music8, kSectionMusic1, "Music8", ValueForm::Flag, "0", "1", "1"},
    {Setting::Music9, kSectionMusic1, "Music9", ValueForm::Flag, "0", "1", "1"},
    {Setting::Music10, kSectionMusic1, "Music10", ValueForm::Flag, "0", "1", "1"},
    {Setting::Music11, kSectionMusic1, "Music11", ValueForm::Flag, "0", "1", "1"},
    {Setting::Music12, kSectionMusic1, "Music12", ValueForm::Flag, "0", "1", "1"},
    {Setting::Music13, kSectionMusic1, "Music13", ValueForm::Flag, "0", "1", "1"},
    {Setting::Music14, kSectionMusic1, "Music14", ValueForm::Flag, "0", "1", "1"},
    {Setting::Music15, kSectionMusic1, "Music15", ValueForm::Flag, "0", "1", "1"},
    {Setting::SoundOff, kSectionMusic1, "SoundOff", ValueForm::Integer, "0", "1", ""},
    {Setting::Music16, kSectionMusic2, "Music16", ValueForm::Flag, "0", "1", "1"},
    {Setting::Music17, kSectionMusic2, "Music17", ValueForm::Flag, "0", "1", "1"},
    {Setting::Music18, kSectionMusic2, "Music18", ValueForm::Flag, "0", "1", "1"},
    {Setting::Music19, kSectionMusic2, "Music19", ValueForm::Flag, "0", "1", "1"},
    {Setting::Music20, kSectionMusic2, "Music20", ValueForm::Flag, "0", "1", "1"},
    {Setting::Music21, kSectionMusic2, "Music21", ValueForm::Flag, "0", "1", "1"},
    {Setting::Music22, kSectionMusic2, "Music22", ValueForm::Flag, "0", "1", "1"},
    {Setting::Music23, kSectionMusic2, "Music23", ValueForm::Flag, "0", "1", "1"},
    {Setting::Music24, kSectionMusic2, "Music24", ValueForm::Flag, "0", "1", "1"},
    {Setting::Music25, kSectionMusic2, "Music25", ValueForm::Flag, "0", "1", "1"},
    {Setting::Music26, kSectionMusic2, "Music26", ValueForm::Flag, "0", "1", "1"},
    {Setting::Music27, kSectionMusic2, "Music27", ValueForm::Flag, "0", "1", "1"},
    {Setting::Music28, kSectionMusic2, "Music28", ValueForm::Flag, "0", "1", "1"},
    {Setting::Music29, kSectionMusic2, "Music29", ValueForm::Flag, "0", "1", "1"},
    {Setting::Music30, kSectionMusic2, "Music30", ValueForm::Flag, "0", "1", "1"},
    {Setting::BG1, kSectionSettings, "BG1", ValueForm::Flag, "1", "1", "1"},
    {Setting::BG2, kSectionSettings, "BG2", ValueForm::Flag, "1", "1", "1"},
    {Setting::BG3, kSectionSettings, "BG3", ValueForm::Flag, "1", "1", "1"},
    {Setting::BG4, kSectionSettings, "BG4", ValueForm::Flag, "1", "1", "1"},
    {Setting::BG5, kSectionSettings, "BG5", ValueForm::Flag, "1", "1", "1"},
    {Setting::BG6, kSectionSettings, "BG6", ValueForm::Flag, "1", "1", "1"},
    {Setting::BG7, kSectionSettings, "BG7", ValueForm::Flag, "1", "1", "1"},
    {Setting::BG8, kSectionSettings, "BG8", ValueForm::Flag, "1", "1", "1"},
    {Setting::BG9, kSectionSettings, "BG9", ValueForm::Flag, "1", "1", "1"},
    {Setting::BG10, kSectionSettings, "BG10", ValueForm::Flag, "1", "1", "1"},
    {Setting::CkRotate, kSectionSettings, "CkRotate", ValueForm::Flag, "1", "1", "1"},
    {Setting::Flakes, kSectionSettings, "Flakes", ValueForm::Integer, "2000", "1", "1"},
    {Setting::Intense, kSectionSettings, "Intense", ValueForm::Integer, "6", "1", "1"},
    {Setting::Random, kSectionSettings, "Random", ValueForm::Integer, "5", "1", "1"},
    {Setting::RotateBG, kSectionSettings, "RotateBG", ValueForm::Integer, "1", "1", "1"},
    {Setting::Weight, kSectionSettings, "Weight", ValueForm::Integer, "5", "1", "1"},
    {Setting::Wind, kSectionSettings, "Wind", ValueForm::Integer, "3", "1", "1"},
    {Setting::Calendar, kSectionSystem, "Calendar", ValueForm::Flag, "0", "1", "1"},
    {Setting::CountD, kSectionSystem, "CountD", ValueForm::Flag, "0", "1", "1"},
    {Setting::FontCD, kSectionSystem, "FontCD", ValueForm::Integer, "14", "1", "1"},
    {Setting::FontSize, kSectionSystem, "FontSize", ValueForm::Integer, "20", "1", "1"},
    {Setting::Message, kSectionSystem, "Message", ValueForm::Text, "Merry Christmas", "1", "1"},
    {Setting::MouseSen, kSectionSystem, "MouseSen", ValueForm::Integer, "4", "1", "1"},
    {Setting::ShowMsg, kSectionSystem, "ShowMsg", ValueForm::Flag, "0", "1", "1"},
    {Setting::SetReg, kSectionSettings, "SetReg", ValueForm::Integer, "2", "1", std::nullopt},
}};
// clang-format on

constexpr bool InSettingOrder() {
    // Row i must hold the setting whose enumerator is i. A row left out at the end is caught as
    // well: the array would fill it with Setting 0, which does not equal its index.
    for (std::size_t i = 0; i < kTable.size(); ++i)
        if (static_cast<std::size_t>(kTable[i].setting) != i)
            return false;
    return true;
}
// Spec indexes the table by enumerator without a search, so a row out of place would hand out
// another setting's key and defaults. Checking at compile time stops the build instead.
static_assert(InSettingOrder(), "the table lists the settings in the order of Setting");

} // namespace

const std::array<SettingSpec, kSettingCount> &SettingsTable() { return kTable; }

// The reference points into the constant table, so it stays valid for the whole run, and its
// address identifies the row; SetRegistry relies on that to pick out the marker.
const SettingSpec &Spec(Setting setting) { return kTable[static_cast<std::size_t>(setting)]; }

// Both names must match exactly, case included. "Music1" is a section as well as a key, so the key
// alone would not be enough: Music1 under "Settings" finds nothing.
const SettingSpec *FindSetting(std::string_view section, std::string_view key) {
    for (const SettingSpec &spec : kTable)
        if (spec.section == section && spec.key == key)
            return &spec;
    return nullptr;
}

// scene must be 1 to 10 and song 1 to 30, since the setting is found by adding to an enumerator:
// scene 3 is BG1 + 2, which is BG3, and song 16 is the first one of section "Music2".
std::string_view SceneKey(int scene) { return Spec(SceneSetting(scene)).key; }
std::string_view SongKey(int song) { return Spec(SongSetting(song)).key; }
std::string_view SongSection(int song) { return Spec(SongSetting(song)).section; }

std::string ReadSetting(SettingsStore &store, std::string_view section, std::string_view key,
                        std::string_view default_value) {
    // Only an absent value takes the default. A key stored with empty text returns the empty text,
    // a difference ReadSaverInt16 depends on.
    auto value = store.Read(section, key);
    return value ? std::move(*value) : std::string(default_value);
}

StoreWrite WriteSetting(SettingsStore &store, std::string_view section, std::string_view key,
                        std::string_view value) {
    return store.Write(section, key, value);
}

std::string_view FaultName(StoreFault fault) {
    // There is no default case, so a compiler can warn when a new fault is added without a name.
    // Other leaves the switch and shares the last return with any value outside the list.
    switch (fault) {
    case StoreFault::None:
        return "";
    case StoreFault::DiskFull:
        return "disk-full";
    case StoreFault::ReadOnly:
        return "read-only";
    case StoreFault::Damaged:
        return "damaged";
    case StoreFault::Other:
        break;
    }
    return "other";
}

namespace {

// Both maps of RunSettingsStore are keyed this way, for example "Music1/SoundOff". The sections in
// the table hold no slash, so two different pairs cannot give the same key.
std::string RunKey(std::string_view section, std::string_view key) {
    std::string k(section);
    k += '/';
    k += key;
    return k;
}

} // namespace

std::optional<std::string> RunSettingsStore::Read(std::string_view section, std::string_view key) {
    // The memory comes first because the store underneath may still hold the older value of a key
    // whose write failed.
    if (const auto it = unstored_.find(RunKey(section, key)); it != unstored_.end())
        return it->second;
    return store_.Read(section, key);
}

StoreWrite RunSettingsStore::Write(std::string_view section, std::string_view key,
                                   std::string_view value) {
    // The store is tried even when an earlier write of this key failed, so a key recovers as soon
    // as a write succeeds.
    StoreWrite result = store_.Write(section, key, value);
    std::string run_key = RunKey(section, key);
    if (result.ok()) {
        // The stored value is now the newest one; a leftover entry here would hide it from Read.
        unstored_.erase(run_key);
        // Inside a batch a successful write is provisional, so a copy is kept until CommitBatch
        // knows the outcome.
        if (batching_)
            batched_[std::move(run_key)] = std::string(value);
    } else {
        // An earlier value of the same key in this batch is now out of date. If 2000 was accepted
        // and 1500 then fails, a failing commit would otherwise put 2000 back over the 1500 kept
        // in memory.
        batched_.erase(run_key);
        unstored_[std::move(run_key)] = std::string(value);
    }
    return result;
}

void RunSettingsStore::BeginBatch() {
    store_.BeginBatch();
    batching_ = true;
    batched_.clear();
}

StoreWrite RunSettingsStore::CommitBatch() {
    StoreWrite result = store_.CommitBatch();
    // Write took these keys out of unstored_ when the store accepted them, so a failed commit has
    // to put them back. After a successful commit there is nothing to keep.
    if (!result.ok())
        for (auto &[run_key, value] : batched_)
            unstored_[run_key] = std::move(value);
    // The batch ends whatever the outcome, so later writes are no longer copied into batched_.
    batching_ = false;
    batched_.clear();
    return result;
}

std::optional<std::size_t> RunSettingsStore::HeldInPart(std::string_view section,
                                                        std::string_view key) {
    if (unstored_.contains(RunKey(section, key)))
        return std::nullopt; // what is read is the value kept in memory, whole
    return store_.HeldInPart(section, key);
}

std::int16_t ReadSaverInt16(SettingsStore &store, Setting setting) {
    const SettingSpec &spec = Spec(setting);
    const std::string text = ReadSetting(store, spec.section, spec.key, spec.missing_saver);
    // Two fallbacks apply in turn. With Flakes, an absent key reads as missing_saver, "1", and
    // gives 1; a key that holds "abc" fails to convert and gives init, 2000.
    if (const auto value = TextToInt16(text))
        return *value;
    // The 0 is reached only for a setting whose init is no number, which in the table is Message
    // alone.
    return TextToInt16(spec.init).value_or(0);
}

std::string ReadSaverText(SettingsStore &store, Setting setting) {
    const SettingSpec &spec = Spec(setting);
    // The text is returned as stored, with no fallback to init: an empty message stays empty, and
    // an absent one reads as "1".
    return ReadSetting(store, spec.section, spec.key, spec.missing_saver);
}

bool NeedsInitialisation(SettingsStore &store) {
    // Unlike the other integer keys, a marker that is no number does not fall back to the value
    // initialisation writes: only a marker that reads as 2 says the store was filled.
    const SettingSpec &marker = Spec(Setting::SetReg);
    const std::string text = ReadSetting(store, marker.section, marker.key, marker.missing_saver);
    // An empty optional differs from every number, so a marker that is no number counts as not
    // initialised. An absent marker reads as missing_saver, "1", which is not 2 either.
    return TextToInt16(text) != kMarkerInitialised;
}

Initialisation SetRegistry(SettingsStore &store, const Trace &trace) {
    Initialisation result;
    result.keys = static_cast<int>(SettingsTable().size());
    // A failed write does not stop the loop: the remaining defaults are still tried, and only the
    // first failure is kept for the report.
    const auto write = [&](const SettingSpec &spec) {
        const StoreWrite written = WriteSetting(store, spec.section, spec.key, spec.init);
        if (written.ok())
            ++result.stored;
        else if (result.first_failure.ok())
            result.first_failure = written;
    };
    const SettingSpec &marker = Spec(Setting::SetReg); // the table ends with it
    // Spec returns a reference into kTable, so comparing addresses finds the marker's own row
    // without comparing names.
    for (const SettingSpec &spec : kTable)
        if (&spec != &marker)
            write(spec);
    // With 56 keys the marker is written only after 55 successes. One failed default leaves stored
    // at 54 or less, so the marker stays unwritten and ok() is false.
    if (result.stored == result.keys - 1)
        write(marker);
    // Whenever ok() is false some write has failed, be it a default or the marker, so
    // first_failure holds a cause for the trace.
    if (result.ok())
        trace.Event<"settings.initialised">({{"keys", result.keys}});
    else
        trace.Event<"settings.not_stored">({{"keys", result.keys},
                                            {"stored", result.stored},
                                            {"why", FaultName(result.first_failure.fault)},
                                            {"detail", result.first_failure.detail}});
    return result;
}

} // namespace glimmer
