// The Linux settings store over QSettings.
#include "settings_store_qt.hpp"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "regular_file.hpp"

namespace glimmer::qt {

namespace {

QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Whether the file on disk can be taken for an INI file. Decided here rather than from
// QSettings::status(), which a process-wide cache of parsed files can leave stale.
bool LooksLikeIni(const QString &path) {
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    std::string why;
    const int fd = posix::OpenRegularFile(QFile::encodeName(path).constData(), why);
    if (fd < 0)
        return false;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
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

StoreWrite FaultFromErrno(int error) {
    const std::string detail = std::strerror(error);
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return {StoreFault::DiskFull, detail};
    case EROFS:
    case EACCES:
    case EPERM:
        return {StoreFault::ReadOnly, detail};
    default:
        return {StoreFault::Other, detail};
    }
}

// Which file a path names right now.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

FileIdentity Identify(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return {true, info.st_dev, info.st_ino};
}

// Makes a rename or a removal in the folder last across a crash.
void SyncFolder(const QByteArray &folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// QSettings tells only that a write failed. The cause is found by doing what the write needs, in
// the same place: a folder that exists, a file that may be replaced, and room for a new file of
// the file's size beside it (which is then removed).
StoreWrite ExplainFailedWrite(const QString &path) {
    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    struct stat info {};
    if (::stat(folder.constData(), &info) != 0) {
        const int missing = errno;
        if (::mkdir(folder.constData(), 0700) != 0)
            return FaultFromErrno(errno);
        ::rmdir(folder.constData());
        return FaultFromErrno(missing);
    }
    if (::access(file.constData(), W_OK) != 0 && errno != ENOENT)
        return FaultFromErrno(errno);
    off_t size = 1;
    if (::stat(file.constData(), &info) == 0)
        size = std::max<off_t>(info.st_size, 1);
    QByteArray probe = folder + "/.glimmerfall-probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return FaultFromErrno(errno);
    int error = 0;
    const std::string zeros(static_cast<std::size_t>(std::min<off_t>(size, 65536)), '\0');
    for (off_t left = size; left > 0 && !error;) {
        const ssize_t n =
            ::write(fd, zeros.data(), static_cast<std::size_t>(std::min<off_t>(left, 65536)));
        if (n < 0 && errno != EINTR)
            error = errno;
        else if (n > 0)
            left -= n;
    }
    if (!error && ::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    ::unlink(probe.constData());
    if (error)
        return FaultFromErrno(error);
    return {StoreFault::Other, "the settings file could not be replaced"};
}

// Moves a damaged file to a name of its own beside it, never over another file. A rename keeps
// every byte where it lies, needs no room on the disk, and leaves the file where it was when it
// fails. On success *aside names the file's new place.
StoreWrite MoveAside(const QString &path, QString *aside) {
    const QString base =
        path + ".damaged-" + QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss");
    QString candidate = base;
    struct stat info {};
    for (int n = 2; ::lstat(QFile::encodeName(candidate).constData(), &info) == 0; ++n)
        candidate = base + "-" + QString::number(n);
    const QByteArray from = QFile::encodeName(path), to = QFile::encodeName(candidate);
    int result =
        ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (result != 0 && errno == EINVAL) // a file system without the flag; the name was free above
        result = ::rename(from.constData(), to.constData());
    if (result != 0)
        return FaultFromErrno(errno);
    SyncFolder(QFile::encodeName(QFileInfo(path).absolutePath()));
    *aside = candidate;
    return {};
}

} // namespace

struct QtSettingsStore::File {
    std::unique_ptr<QSettings> settings; // null while the file on disk cannot be read
    StoreWrite left_alone; // why a damaged file could not be moved aside; it stays so for the run
};

QtSettingsStore::QtSettingsStore(const Trace &trace) : trace_(trace) {}
QtSettingsStore::~QtSettingsStore() = default;

QString QtSettingsStore::FilePath(std::string_view application) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/Glimmerfall/" + ToQ(application) + ".ini";
}

std::string QtSettingsStore::Location(std::string_view application) const {
    return FilePath(application).toStdString();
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

StoreWrite QtSettingsStore::Write(std::string_view application, std::string_view section,
                                  std::string_view key, std::string_view value) {
    File &file = Open(application);
    const QString path = FilePath(application);
    if (!file.settings) {
        if (!file.left_alone.ok())
            return file.left_alone;
        QString aside;
        if (const StoreWrite moved = MoveAside(path, &aside); !moved.ok()) {
            file.left_alone = {StoreFault::Damaged, moved.detail};
            trace_.Event("settings.kept", {{"file", path.toStdString()}, {"why", moved.detail}});
            return file.left_alone;
        }
        trace_.Event("settings.set_aside",
                     {{"file", path.toStdString()}, {"copy", aside.toStdString()}});
        file.settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
    // A QSettings object keeps its first error for good, so its status speaks only for a write
    // made while it had none, and only an access error speaks of the write: a format error comes
    // from lines of the old text it could not read (a hand-written "#" comment before the first
    // section, say), which it drops while it writes every key it read. What decides is the file
    // itself: every write that lands puts a new file in the old one's place.
    const bool status_was_clean = file.settings->status() == QSettings::NoError;
    const FileIdentity before = Identify(path);
    file.settings->setValue(ToQ(section) + "/" + ToQ(key), ToQ(value));
    file.settings->sync();
    const FileIdentity after = Identify(path);
    const bool failed = status_was_clean && file.settings->status() == QSettings::AccessError;
    if (failed || !after.exists || after == before)
        return ExplainFailedWrite(path);
    return {};
}

} // namespace glimmer::qt
