// Fuzz target: the settings file as a user may have edited it, read and then written through the
// Linux settings store and the schema's reading rules, as the saver and the dialog use them. A
// write the store reports as done must be in the file; in a sound folder every write must be.
//
// The input is the file. When it holds the marker "\n\xFF\xFE", the file is what comes before it;
// the byte after the marker picks the key the dialog writes, and the rest is the text it writes
// (made valid UTF-8, as a text box gives it). Without the marker the dialog writes "7".
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "common/convert.hpp"
#include "settings/settings_schema.hpp"
#include "settings_store_qt.hpp"
#include "setup/setup_dialog.hpp"

using glimmer::qt::QtSettingsStore;

namespace {

using namespace glimmer;

struct EventSink final : TraceSink {
    std::vector<std::string> lines;
    void WriteLine(std::string_view line) override { lines.emplace_back(line); }
    bool Saw(std::string_view event) const {
        for (const std::string &line : lines)
            if (line.find(" " + std::string(event) + " ") != std::string::npos ||
                line.ends_with(" " + std::string(event) + "\n"))
                return true;
        return false;
    }
};

// A folder of our own for the whole run, and a fresh one below it for each input: the file gets a
// new path each time, so no cache of parsed files can answer for an earlier one. In memory where
// the system offers it: each write of the store waits for the disk (fdatasync). The folder is
// removed at the end by a copy of its name: the atexit handler runs after the static is gone.
const QString &RunFolder() {
    static std::string removed_at_exit;
    static const QString folder = [] {
        std::string pattern = QFileInfo("/dev/shm").isWritable() ? "/dev/shm" : "/tmp";
        pattern += "/glimmerfall-fuzz-settings-XXXXXX";
        CHECK(mkdtemp(pattern.data()) != nullptr);
        removed_at_exit = pattern;
        std::atexit([] { QDir(QString::fromStdString(removed_at_exit)).removeRecursively(); });
        return QString::fromStdString(pattern);
    }();
    return folder;
}

// Points XDG_CONFIG_HOME at home. glibc keeps every value setenv was ever given (a caller may
// still hold one), so a new value per input would grow the process by its length each time; the
// variable is one buffer of ours instead, rewritten in place.
void SetConfigHome(const QString &home) {
    static char variable[4096] = "XDG_CONFIG_HOME=";
    static const std::size_t prefix = std::strlen(variable);
    static const bool put = ::putenv(variable) == 0;
    CHECK(put);
    const QByteArray bytes = home.toUtf8();
    CHECK(prefix + static_cast<std::size_t>(bytes.size()) < sizeof variable);
    std::memcpy(variable + prefix, bytes.constData(), static_cast<std::size_t>(bytes.size()) + 1);
}

QByteArray Contents(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

std::vector<std::optional<std::string>> ReadAll(SettingsStore &store) {
    std::vector<std::optional<std::string>> values;
    for (const SettingSpec &spec : SettingsTable())
        values.push_back(store.Read(spec.section, spec.key));
    return values;
}

// The values read once, for the reading rules to read again without going to the file.
struct ReadStore final : SettingsStore {
    const std::vector<std::optional<std::string>> &values;
    explicit ReadStore(const std::vector<std::optional<std::string>> &v) : values(v) {}
    std::optional<std::string> Read(std::string_view section, std::string_view key) override {
        const auto &table = SettingsTable();
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table[i].section == section && table[i].key == key)
                return values[i];
        CHECK(false); // the rules read no key outside the table
        return std::nullopt;
    }
    StoreWrite Write(std::string_view, std::string_view, std::string_view) override {
        CHECK(false); // reading writes nothing
        return {};
    }
};

// What the saver and the dialog make of each key, against the text stored.
void CheckReadingRules(const std::vector<std::optional<std::string>> &raw) {
    ReadStore store(raw);
    const auto &table = SettingsTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const SettingSpec &spec = table[i];
        const std::string text = raw[i].value_or(std::string(spec.missing_saver));
        if (spec.form == ValueForm::Text) {
            CHECK(ReadSaverText(store, spec.setting) == text);
            continue;
        }
        const std::int16_t value = ReadSaverInt16(store, spec.setting);
        const auto number = TextToInt16(text);
        CHECK(value == (number ? *number : *TextToInt16(spec.init)));
        const int check = setup::CheckStateFromText(raw[i].value_or("1"));
        CHECK(check == 0 || check == 1);
        const int bar = setup::BarValueFromText(raw[i].value_or("1"), 1, 60);
        CHECK(bar >= 1 && bar <= 60);
    }
}

} // namespace

// AddressSanitizer keeps the stack of every allocation and release, each distinct one for good.
// Its fast unwinder reads Qt's frames, built without frame pointers, as stacks never seen before,
// so with the whole stack kept the process grew by about 4 KB per input (2 GB after a million
// inputs) though nothing of ours or Qt's grew. Only the frame that called the allocator is
// kept: the stack of a bad access itself is still reported whole.
extern "C" const char *__asan_default_options() { return "malloc_context_size=1"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static int serial = 0;
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const int marker = input.indexOf("\n\xFF\xFE");
    const QByteArray original = marker < 0 ? input : input.left(marker);
    const auto &table = SettingsTable();
    std::size_t written_index = 0;
    std::string typed = "7";
    if (marker >= 0 && marker + 3 < input.size()) {
        written_index = static_cast<unsigned char>(input[marker + 3]) % table.size();
        typed = QString::fromUtf8(input.mid(marker + 4)).toStdString();
    }
    const SettingSpec &written = table[written_index];

    const QString home = RunFolder() + "/" + QString::number(++serial);
    SetConfigHome(home);
    const QString path = QtSettingsStore::FilePath(kApplication);
    CHECK(path.startsWith(home + "/"));
    CHECK(QDir().mkpath(QFileInfo(path).path()));
    {
        QFile file(path);
        CHECK(file.open(QIODevice::WriteOnly) && file.write(original) == original.size());
    }

    EventSink sink;
    const Trace trace(&sink, "fuzz");
    std::vector<std::optional<std::string>> before;
    bool damaged = false;
    {
        QtSettingsStore store(trace);
        before = ReadAll(store);
        damaged = sink.Saw("settings.damaged");
        if (damaged)
            for (const auto &value : before)
                CHECK(!value.has_value()); // a damaged file reads as empty
        CheckReadingRules(before);
    }
    CHECK(Contents(path) == original); // reading never rewrites the file

    {
        // The folder is sound and has room, so every write must land; a write the store
        // reports as failed would be a file it took for sound but cannot write over.
        QtSettingsStore dialog(trace);
        const StoreWrite result = dialog.Write(written.section, written.key, typed);
        CHECK(result.ok());
    }

    // Another process reading the file afterwards: the value typed, exactly, and every other key
    // as it was (or, when the file was damaged and set aside, nothing else).
    QtSettingsStore saver(trace);
    const auto after = ReadAll(saver);
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i == written_index)
            CHECK(after[i] == typed);
        else
            CHECK(after[i] == before[i]);
    }
    CheckReadingRules(after);

    if (damaged) {
        // Nothing the user had is lost: some file beside the new one holds the old bytes.
        bool kept = false;
        const QDir folder = QFileInfo(path).dir();
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
            if (folder.filePath(name) != path && Contents(folder.filePath(name)) == original)
                kept = true;
        CHECK(kept);
    }
    CHECK(QDir(home).removeRecursively());
    return 0;
}
