// The settings table and the store operations.
#include "settings/settings_schema.hpp"

#include <stdexcept>

#include "common/convert.hpp"

namespace glimmer {

namespace {

std::vector<SettingSpec> BuildTable() {
    std::vector<SettingSpec> t;
    const auto add = [&t](std::string_view section, std::string key, ValueForm form,
                          std::string init, std::optional<std::string> dialog = "1") {
        t.push_back(
            {std::string(section), std::move(key), form, std::move(init), "1", std::move(dialog)});
    };
    for (int song = 1; song <= 15; ++song)
        add(kSectionMusic1, SongKey(song), ValueForm::Flag, song <= 7 ? "1" : "0");
    add(kSectionMusic1, "SoundOff", ValueForm::Integer, "0", "");
    for (int song = 16; song <= 30; ++song)
        add(kSectionMusic2, SongKey(song), ValueForm::Flag, "0");
    for (int scene = 1; scene <= 10; ++scene)
        add(kSectionSettings, SceneKey(scene), ValueForm::Flag, "1");
    add(kSectionSettings, "CkRotate", ValueForm::Flag, "1");
    add(kSectionSettings, "Flakes", ValueForm::Integer, "2000");
    add(kSectionSettings, "Intense", ValueForm::Integer, "6");
    add(kSectionSettings, "Random", ValueForm::Integer, "5");
    add(kSectionSettings, "RotateBG", ValueForm::Integer, "1");
    add(kSectionSettings, "Weight", ValueForm::Integer, "5");
    add(kSectionSettings, "Wind", ValueForm::Integer, "3");
    add(kSectionSystem, "Calendar", ValueForm::Flag, "0");
    add(kSectionSystem, "CountD", ValueForm::Flag, "0");
    add(kSectionSystem, "FontCD", ValueForm::Integer, "14");
    add(kSectionSystem, "FontSize", ValueForm::Integer, "20");
    add(kSectionSystem, "Message", ValueForm::Text, "Merry Christmas");
    add(kSectionSystem, "MouseSen", ValueForm::Integer, "4");
    add(kSectionSystem, "ShowMsg", ValueForm::Flag, "0");
    add(kSectionSettings, std::string(kMarkerKey), ValueForm::Integer, "2", std::nullopt);
    return t;
}

const SettingSpec &Spec(std::string_view section, std::string_view key) {
    const SettingSpec *spec = FindSetting(section, key);
    if (!spec)
        throw std::logic_error("no such setting: " + std::string(section) + "/" + std::string(key));
    return *spec;
}

} // namespace

const std::vector<SettingSpec> &SettingsTable() {
    static const std::vector<SettingSpec> table = BuildTable();
    return table;
}

const SettingSpec *FindSetting(std::string_view section, std::string_view key) {
    for (const SettingSpec &spec : SettingsTable())
        if (spec.section == section && spec.key == key)
            return &spec;
    return nullptr;
}

std::string SceneKey(int scene) { return "BG" + std::to_string(scene); }
std::string SongKey(int song) { return "Music" + std::to_string(song); }
std::string_view SongSection(int song) { return song <= 15 ? kSectionMusic1 : kSectionMusic2; }

std::string ReadSetting(SettingsStore &store, std::string_view section, std::string_view key,
                        std::string_view default_value) {
    auto value = store.Read(section, key);
    return value ? std::move(*value) : std::string(default_value);
}

StoreWrite WriteSetting(SettingsStore &store, std::string_view section, std::string_view key,
                        std::string_view value) {
    return store.Write(section, key, value);
}

std::string_view FaultName(StoreFault fault) {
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

std::string RunKey(std::string_view section, std::string_view key) {
    std::string k(section);
    k += '/';
    k += key;
    return k;
}

} // namespace

std::optional<std::string> RunSettingsStore::Read(std::string_view section, std::string_view key) {
    if (const auto it = unstored_.find(RunKey(section, key)); it != unstored_.end())
        return it->second;
    return store_.Read(section, key);
}

StoreWrite RunSettingsStore::Write(std::string_view section, std::string_view key,
                                   std::string_view value) {
    StoreWrite result = store_.Write(section, key, value);
    std::string run_key = RunKey(section, key);
    if (result.ok()) {
        unstored_.erase(run_key);
        if (batching_)
            batched_[std::move(run_key)] = std::string(value);
    } else {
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
    if (!result.ok())
        for (auto &[run_key, value] : batched_)
            unstored_[run_key] = std::move(value);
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

std::int16_t ReadSaverInt16(SettingsStore &store, std::string_view section, std::string_view key) {
    const SettingSpec &spec = Spec(section, key);
    const std::string text = ReadSetting(store, section, key, spec.missing_saver);
    if (const auto value = TextToInt16(text))
        return *value;
    return TextToInt16(spec.init).value_or(0);
}

std::string ReadSaverText(SettingsStore &store, std::string_view section, std::string_view key) {
    return ReadSetting(store, section, key, Spec(section, key).missing_saver);
}

bool NeedsInitialisation(SettingsStore &store) {
    // Unlike the other integer keys, a marker that is no number does not fall back to the value
    // initialisation writes: only a marker that reads as 2 says the store was filled.
    const std::string text = ReadSetting(store, kSectionSettings, kMarkerKey,
                                         Spec(kSectionSettings, kMarkerKey).missing_saver);
    return TextToInt16(text) != kMarkerInitialised;
}

Initialisation SetRegistry(SettingsStore &store, const Trace &trace) {
    Initialisation result;
    result.keys = static_cast<int>(SettingsTable().size());
    const auto write = [&](const SettingSpec &spec) {
        const StoreWrite written = WriteSetting(store, spec.section, spec.key, spec.init);
        if (written.ok())
            ++result.stored;
        else if (result.first_failure.ok())
            result.first_failure = written;
    };
    const SettingSpec &marker = SettingsTable().back(); // the table ends with the marker
    for (const SettingSpec &spec : SettingsTable())
        if (&spec != &marker)
            write(spec);
    if (result.stored == result.keys - 1)
        write(marker);
    if (result.ok())
        trace.Event("settings.initialised", {{"keys", result.keys}});
    else
        trace.Event("settings.not_stored", {{"keys", result.keys},
                                            {"stored", result.stored},
                                            {"why", FaultName(result.first_failure.fault)},
                                            {"detail", result.first_failure.detail}});
    return result;
}

} // namespace glimmer
