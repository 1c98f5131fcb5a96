// The Linux settings store over QSettings.
#include "settings_store_qt.hpp"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace glimmer::qt {

namespace {

QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Whether the file on disk can be taken for an INI file. Decided here rather than from
// QSettings::status(), which a process-wide cache of parsed files can leave stale.
bool LooksLikeIni(const QString &path) {
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0'))
        return false;
    for (QByteArray line : bytes.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line.contains('='))
            continue;
        if (!(line.startsWith('[') && line.endsWith(']')))
            return false;
    }
    return true;
}

} // namespace

struct QtSettingsStore::File {
    std::unique_ptr<QSettings> settings; // null while the file on disk cannot be read
};

QtSettingsStore::QtSettingsStore(const Trace &trace) : trace_(trace) {}
QtSettingsStore::~QtSettingsStore() = default;

QString QtSettingsStore::FilePath(std::string_view application) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/Glimmerfall/" + ToQ(application) + ".ini";
}

QtSettingsStore::File &QtSettingsStore::Open(std::string_view application) {
    if (auto it = files_.find(application); it != files_.end())
        return *it->second;
    auto file = std::make_unique<File>();
    const QString path = FilePath(application);
    if (!QFileInfo(path).isDir() && LooksLikeIni(path))
        file->settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    else // reads as empty; no QSettings object, so that nothing ever syncs over the file unseen
        trace_.Event("settings.damaged", {{"file", path.toStdString()}});
    return *files_.emplace(std::string(application), std::move(file)).first->second;
}

std::optional<std::string> QtSettingsStore::Read(std::string_view application,
                                                 std::string_view section, std::string_view key) {
    File &file = Open(application);
    if (!file.settings)
        return std::nullopt;
    file.settings->sync(); // pick up what another process wrote since
    const QString name = ToQ(section) + "/" + ToQ(key);
    const QVariant value = file.settings->value(name);
    if (!value.isValid())
        return std::nullopt;
    // A hand-edited value with unquoted commas comes back as a list; keep its text.
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(", ").toStdString();
    return value.toString().toStdString();
}

void QtSettingsStore::Write(std::string_view application, std::string_view section,
                            std::string_view key, std::string_view value) {
    File &file = Open(application);
    if (!file.settings) {
        const QString path = FilePath(application);
        const QString copy =
            path + ".damaged-" + QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss");
        QFile::remove(copy);
        QFile::copy(path, copy);
        trace_.Event("settings.set_aside", {{"copy", copy.toStdString()}});
        // Start afresh: QSettings would otherwise refuse to write over a file it cannot parse.
        QFile::remove(path);
        file.settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
    file.settings->setValue(ToQ(section) + "/" + ToQ(key), ToQ(value));
    file.settings->sync();
}

} // namespace glimmer::qt
