// The Linux settings store over QSettings.
#include "settings_store_qt.hpp"

#include <QDateTime>
#include <QDir>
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
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ini_text_qt.hpp"
#include "regular_file_posix.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_schema.hpp"

namespace glimmer::qt {

namespace {

QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// What is in the settings file's place, judged by the core. Decided from the file itself rather
// than from QSettings::status(), which a process-wide cache of parsed files can leave stale.
// *bytes is the file's size when it opened.
std::optional<std::string_view> Unusable(const QString &path, long long *bytes) {
    const QByteArray name = QFile::encodeName(path);
    SettingsFileFacts facts;
    struct stat link {};
    facts.present = ::lstat(name.constData(), &link) == 0; // nothing there (or no folder yet)
    facts.link = facts.present && S_ISLNK(link.st_mode);
    QFile file;
    if (facts.present) {
        std::string why;
        const int fd = posix::OpenRegularFile(name.constData(), why);
        facts.opened = fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
        if (fd >= 0 && !facts.opened)
            ::close(fd);
    }
    if (facts.opened)
        *bytes = facts.bytes = file.size();
    return SettingsFileUnusable(facts, [&file] {
        return file.read(static_cast<qint64>(kLargestSettingsFile) + 1).toStdString();
    });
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

// Which file a path names right now (through a link, the link's target), and which version of it.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modified_ns = 0;
    bool SameFile(const FileIdentity &other) const {
        return exists == other.exists && device == other.device && inode == other.inode;
    }
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

FileIdentity Identify(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return {true, info.st_dev, info.st_ino, info.st_size,
            static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

// Whether QSettings read a value that is text, or converts to text: not a list (a line cut at its
// commas), nor a point or a rectangle of its "@" syntax, which read as no text at all.
bool TakenAsText(const QVariant &value) {
    return value.isValid() && value.userType() != QMetaType::QStringList &&
           value.canConvert<QString>();
}

// A section or key name that QSettings writes as it is, with no escapes of its own.
bool IsPlainName(std::string_view name) {
    if (name.empty())
        return false;
    for (const char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-' || c == '.'))
            return false;
    return true;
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
    const std::string stamp =
        QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss").toStdString();
    QString candidate = ToQ(SetAsideName(path.toStdString(), stamp, 1));
    struct stat info {};
    for (int n = 2; ::lstat(QFile::encodeName(candidate).constData(), &info) == 0; ++n)
        candidate = ToQ(SetAsideName(path.toStdString(), stamp, n));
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

// Qt holds file names as text and turns bytes that are not UTF-8 into U+FFFD, so a settings
// folder named with such bytes would be taken for another one. Such a folder is reached through
// a descriptor of it instead, by the descriptor's name in /proc, which Qt can hold. Each folder
// is opened once and kept open for the run; the map goes from that name back to the bytes.
struct FolderByDescriptor {
    QString name;      // "/proc/self/fd/N"
    QByteArray native; // the folder's own bytes
};
std::vector<FolderByDescriptor> &FoldersByDescriptor() {
    static std::vector<FolderByDescriptor> folders;
    return folders;
}

// Makes the folder and its missing parents (0700, as for any folder of the user's settings).
bool MakeFolders(const QByteArray &folder) {
    struct stat info {};
    if (::stat(folder.constData(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const int slash = folder.lastIndexOf('/');
    if (slash > 0 && !MakeFolders(folder.left(slash)))
        return false;
    return ::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST;
}

// A name for folder that Qt can hold: its own text when its bytes are UTF-8, else its name in
// /proc.
QString FolderQtCanOpen(const QString &folder, const QByteArray &native) {
    if (QFile::encodeName(QFile::decodeName(native)) == native ||
        QFile::decodeName(native) != folder)
        return folder; // plain text, or not the folder these bytes name
    for (const FolderByDescriptor &known : FoldersByDescriptor())
        if (known.native == native)
            return known.name;
    if (!MakeFolders(native))
        return folder;
    const int fd = ::open(native.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return folder;
    const QString name = "/proc/self/fd/" + QString::number(fd);
    if (!QFileInfo(name).isDir()) { // no /proc
        ::close(fd);
        return folder;
    }
    FoldersByDescriptor().push_back({name, native});
    return name;
}

// The path as the user knows it, in its own bytes, for the trace and for Location.
std::string Shown(const QString &path) {
    for (const FolderByDescriptor &known : FoldersByDescriptor())
        if (path == known.name || path.startsWith(known.name + "/"))
            return (known.native + path.mid(known.name.size()).toUtf8()).toStdString();
    return QFile::encodeName(path).toStdString();
}

} // namespace

struct QtSettingsStore::File {
    std::unique_ptr<QSettings> settings; // null while the file on disk cannot be read
    StoreWrite left_alone; // why a damaged file could not be moved aside; it stays so for the run
    // The file's value lines as written, read again whenever the file on disk changes.
    FileIdentity lines_of;
    std::map<std::string, std::string, std::less<>> lines;
    // Between BeginBatch and CommitBatch: the keys set but not yet written, as "section/key".
    bool batching = false;
    std::set<std::string, std::less<>> batched;
};

QtSettingsStore::QtSettingsStore(const Trace &trace, std::string_view application)
    : trace_(trace), application_(application) {}
QtSettingsStore::~QtSettingsStore() = default;

QString QtSettingsStore::FilePath(std::string_view application) {
    // Where QStandardPaths looks, in the environment's own bytes.
    QByteArray native = qgetenv("XDG_CONFIG_HOME");
    if (native.isEmpty()) {
        const QByteArray home = qgetenv("HOME");
        native = (home.isEmpty() ? QFile::encodeName(QDir::homePath()) : home) + "/.config";
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return FolderQtCanOpen(folder, native) + "/Glimmerfall/" + ToQ(application) + ".ini";
}

std::string QtSettingsStore::Location() const { return Shown(FilePath(application_)); }

QtSettingsStore::File &QtSettingsStore::Open() {
    if (file_)
        return *file_;
    auto file = std::make_unique<File>();
    const QString path = FilePath(application_);
    long long bytes = -1;
    if (const auto why = Unusable(path, &bytes)) {
        // Reads as empty; no QSettings object, so that nothing ever syncs over the file unseen.
        if (bytes >= 0)
            trace_.Event<"settings.damaged">(
                {{"file", Shown(path)}, {"why", *why}, {"bytes", bytes}});
        else
            trace_.Event<"settings.damaged">({{"file", Shown(path)}, {"why", *why}});
    } else {
        file->settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
    file_ = std::move(file);
    return *file_;
}

const std::map<std::string, std::string, std::less<>> &QtSettingsStore::ValueLines(File &file) {
    const QString path = FilePath(application_);
    const FileIdentity now = Identify(path);
    if (now == file.lines_of)
        return file.lines;
    file.lines.clear();
    file.lines_of = now;
    std::string why;
    const int fd = posix::OpenRegularFile(QFile::encodeName(path).constData(), why);
    if (fd < 0)
        return file.lines;
    QFile reader;
    if (!reader.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.lines;
    }
    const QByteArray text = reader.read(static_cast<qint64>(kLargestSettingsFile));
    file.lines =
        IniValueLines(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    return file.lines;
}

// What a key holds: QSettings' reading where it takes the line whole, else the line's text as
// written (a hand-edited message with a ";", quotes or a comma, say, which QSettings would cut).
std::optional<std::string> QtSettingsStore::ReadValue(File &file, const std::string &name) {
    const QVariant value = file.settings->value(QString::fromStdString(name));
    const bool taken = TakenAsText(value);
    if (!file.batched.contains(name)) {
        const auto &lines = ValueLines(file);
        if (const auto it = lines.find(name); it != lines.end()) {
            // As text QSettings can write back: bytes that are no UTF-8 read as U+FFFD, as its
            // own reading has them.
            if (!QtReadsWhole(it->second))
                return ToQ(it->second).toStdString();
            if (!taken) // a line QSettings took into an earlier value left open
                return ToQ(QtReading(it->second)).toStdString();
        }
    }
    if (!value.isValid())
        return std::nullopt;
    if (value.userType() == QMetaType::QStringList) // a line the reading above did not find
        return value.toStringList().join(",").toStdString();
    return value.toString().toStdString();
}

std::optional<std::string> QtSettingsStore::Read(std::string_view section, std::string_view key) {
    File &file = Open();
    if (!file.settings)
        return std::nullopt;
    if (!file.batching)
        file.settings->sync(); // pick up what another process wrote since
    return ReadValue(file, std::string(section) + "/" + std::string(key));
}

// QSettings writes the whole file from what it read: a value it read only in part would lose the
// rest with the next write of any key. Each such value is set again, whole, before the file is
// written, so that QSettings writes it out quoted as it must be.
void QtSettingsStore::KeepHandEditedValues(File &file) {
    std::vector<std::pair<std::string, std::string>> keep;
    for (const auto &[name, text] : ValueLines(file)) {
        const std::size_t slash = name.find('/');
        if (slash == std::string::npos) // a key of the top level: none of the saver's
            continue;
        const std::string_view section = std::string_view(name).substr(0, slash);
        const std::string_view key = std::string_view(name).substr(slash + 1);
        if (file.batched.contains(name) || section == "General" || !IsPlainName(section) ||
            !IsPlainName(key))
            continue;
        if (!TakenAsText(file.settings->value(QString::fromStdString(name))) || !QtReadsWhole(text))
            keep.emplace_back(name, text);
    }
    // A line QSettings reads as a list but that the lines above do not show (under a section
    // name of its own syntax) reads as its items joined by commas: that text is kept too, rather
    // than QSettings' own list syntax ("a, b").
    for (const QString &name : file.settings->allKeys()) {
        const std::string key_name = name.toStdString();
        const std::size_t slash = key_name.find('/');
        const QVariant value = file.settings->value(name);
        if (value.userType() == QMetaType::QStringList && slash != std::string::npos &&
            IsPlainName(std::string_view(key_name).substr(0, slash)) &&
            IsPlainName(std::string_view(key_name).substr(slash + 1)) &&
            !file.batched.contains(key_name) && !ValueLines(file).contains(key_name))
            file.settings->setValue(name, value.toStringList().join(","));
    }
    for (const auto &[name, text] : keep)
        file.settings->setValue(QString::fromStdString(name), ToQ(QtReading(text)));
}

// Makes the file writable for this run: a damaged one is moved aside first.
StoreWrite QtSettingsStore::Prepare(File &file) {
    if (file.settings)
        return {};
    const QString path = FilePath(application_);
    const StoreWrite prepared = SetDamagedFileAside(
        file.left_alone, Shown(path),
        [&path](std::string &copy) {
            QString aside;
            StoreWrite moved = MoveAside(path, &aside);
            if (moved.ok())
                copy = Shown(aside);
            return moved;
        },
        trace_);
    if (prepared.ok())
        file.settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    return prepared;
}

// Writes what QSettings holds in one atomic replace and says whether the file on disk now holds
// it. Through a link QSettings replaces the link's target, beside it, so a link to the saver's
// own file (a dotfile manager's) stays a link.
StoreWrite QtSettingsStore::Flush(File &file) {
    const QString path = FilePath(application_);
    // A QSettings object keeps its first error for good, so its status speaks only for a write
    // made while it had none, and only an access error speaks of the write: a format error comes
    // from lines of the old text it could not read (a hand-written "#" comment before the first
    // section, say), which it drops while it writes every key it read. What decides is the file
    // itself: every write that lands puts a new file in the old one's place.
    const bool status_was_clean = file.settings->status() == QSettings::NoError;
    const FileIdentity before = Identify(path);
    file.settings->sync();
    const FileIdentity after = Identify(path);
    const bool landed = SettingsWriteLanded({
        .clean_before = status_was_clean,
        .access_error = file.settings->status() == QSettings::AccessError,
        .exists_after = after.exists,
        .same_file_after = after.SameFile(before),
    });
    if (!landed)
        return ExplainFailedWrite(path);
    return {};
}

StoreWrite QtSettingsStore::Write(std::string_view section, std::string_view key,
                                  std::string_view value) {
    File &file = Open();
    if (const StoreWrite prepared = Prepare(file); !prepared.ok())
        return prepared;
    const std::string name = std::string(section) + "/" + std::string(key);
    if (file.batching) {
        file.settings->setValue(QString::fromStdString(name), ToQ(value));
        file.batched.insert(name);
        return {};
    }
    KeepHandEditedValues(file);
    file.settings->setValue(QString::fromStdString(name), ToQ(value));
    return Flush(file);
}

void QtSettingsStore::BeginBatch() {
    File &file = Open();
    if (file.settings)
        file.settings->sync();
    file.batching = true;
}

StoreWrite QtSettingsStore::CommitBatch() {
    File &file = Open();
    if (!file.batching)
        return {};
    StoreWrite result;
    if (!file.batched.empty() && file.settings) {
        KeepHandEditedValues(file);
        result = Flush(file);
    }
    file.batching = false;
    file.batched.clear();
    return result;
}

} // namespace glimmer::qt
