// The Linux settings store: round trips between processes, and damaged files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fakes.hpp"
#include "settings/settings_schema.hpp"
#include "settings_store_qt.hpp"

namespace glimmer::qt {
namespace {

class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
    }
    QString Path() const { return QtSettingsStore::FilePath("GlimmerQ"); }
    QByteArray Contents() const {
        QFile f(Path());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    void WriteRaw(const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(Path()).path());
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir_;
    Trace trace_;
};

TEST_F(StoreTest, WritesAreSeenByAnotherStoreAtOnce) {
    EXPECT_TRUE(Path().startsWith(dir_.path() + "/Glimmerfall/"));
    QtSettingsStore saver(trace_), dialog(trace_);
    EXPECT_EQ(saver.Read("GlimmerQ", "Music1", "Music3"), std::nullopt);
    EXPECT_TRUE(dialog.Write("GlimmerQ", "Music1", "Music3", "0").ok());
    EXPECT_EQ(saver.Read("GlimmerQ", "Music1", "Music3"), "0"); // no restart needed
    dialog.Write("GlimmerQ", "Music1", "Music3", "1");
    EXPECT_EQ(saver.Read("GlimmerQ", "Music1", "Music3"), "1");

    // Texts come back exactly, commas, quotes, blanks and the empty text included.
    for (const char *text : {"Merry Christmas, everyone", "", " padded ", "a=b; \"q\"", "ünï"}) {
        dialog.Write("GlimmerQ", "System", "Message", text);
        EXPECT_EQ(QtSettingsStore(trace_).Read("GlimmerQ", "System", "Message"), text);
    }
    EXPECT_TRUE(Contents().contains("[Music1]"));
    EXPECT_TRUE(Contents().contains("[System]"));
}

TEST_F(StoreTest, DamagedFileReadsAsEmptyAndIsSetAsideWhole) {
    const QByteArray damaged = "[Settings\nWind=7\n";
    WriteRaw(damaged);
    {
        QtSettingsStore store(trace_);
        EXPECT_EQ(store.Read("GlimmerQ", "Settings", "Wind"), std::nullopt);
    }
    EXPECT_EQ(Contents(), damaged) << "reading alone must never rewrite the file";

    // Earlier damaged files lying where this one would go are never replaced.
    const QString folder = QFileInfo(Path()).path();
    const QDateTime now = QDateTime::currentDateTime();
    QStringList earlier;
    for (int s = 0; s < 3; ++s) {
        const QString name = "GlimmerQ.ini.damaged-" + now.addSecs(s).toString("yyyyMMdd-hhmmss");
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier " + name.toUtf8());
        earlier << name;
    }

    test::MemoryTraceSink sink;
    const Trace trace(&sink, "t");
    QtSettingsStore store(trace);
    EXPECT_TRUE(store.Write("GlimmerQ", "Settings", "Wind", "3").ok());
    EXPECT_EQ(store.Read("GlimmerQ", "Settings", "Wind"), "3");
    EXPECT_EQ(Contents(), "[Settings]\nWind=3\n");
    const QStringList copies = QDir(folder).entryList({"GlimmerQ.ini.damaged-*"}, QDir::Files);
    ASSERT_EQ(copies.size(), 4) << copies.join(" ").toStdString();
    for (const QString &name : copies) {
        QFile copy(folder + "/" + name);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        if (earlier.contains(name)) {
            EXPECT_EQ(copy.readAll(), "earlier " + name.toUtf8());
            continue;
        }
        EXPECT_EQ(copy.readAll(), damaged);
        // The trace names the file that now holds the damaged settings.
        ASSERT_EQ(sink.lines.size(), 2u);
        EXPECT_NE(sink.lines[0].find("settings.damaged file=" + Path().toStdString()),
                  std::string::npos);
        EXPECT_NE(sink.lines[1].find("settings.set_aside file=" + Path().toStdString() +
                                     " copy=" + copy.fileName().toStdString()),
                  std::string::npos)
            << sink.lines[1];
    }
}

TEST_F(StoreTest, AWriteThatCannotReachTheDiskIsReportedAsFailed) {
    // The settings folder cannot be made: a file holds its name.
    const QString folder = QFileInfo(Path()).path();
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QtSettingsStore store(trace_);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const StoreWrite written = store.Write("GlimmerQ", "Settings", "Wind", "3");
        EXPECT_FALSE(written.ok()) << attempt;
        EXPECT_EQ(written.detail, "Not a directory") << attempt;
    }
    EXPECT_EQ(store.Location("GlimmerQ"), Path().toStdString());

    // Once the folder can be made, the next write is stored and says so.
    ASSERT_TRUE(QFile::remove(folder));
    const StoreWrite later = store.Write("GlimmerQ", "Settings", "Weight", "5");
    EXPECT_TRUE(later.ok()) << later.detail;
    EXPECT_EQ(QtSettingsStore(trace_).Read("GlimmerQ", "Settings", "Weight"), "5");
}

TEST_F(StoreTest, UnreadableShapesCountAsDamaged) {
    for (const QByteArray &bytes : {QByteArray("\x7f"
                                               "ELF\0\0binary",
                                               12),
                                    QByteArray("junk line\n")}) {
        WriteRaw(bytes);
        EXPECT_EQ(QtSettingsStore(trace_).Read("GlimmerQ", "Settings", "Wind"), std::nullopt);
        EXPECT_EQ(Contents(), bytes);
    }
}

TEST_F(StoreTest, AWriteOverLinesQtCannotReadIsStoredAndSaysSo) {
    // Lines the damaged-file check lets pass as comments, but that Qt's reader takes for errors
    // once it writes: the write lands all the same, with every key that was there.
    for (const QByteArray &bytes : {QByteArray("# edited by hand\n[Settings]\nWind=-4\n"),
                                    QByteArray("#\n\n[Settings]\nWind=-4\n")}) {
        WriteRaw(bytes);
        {
            QtSettingsStore reader(trace_);
            EXPECT_EQ(reader.Read("GlimmerQ", "Settings", "Wind"), "-4");
        }
        QtSettingsStore dialog(trace_);
        for (const char *value : {"7", "8"}) {
            const StoreWrite written = dialog.Write("GlimmerQ", "Music1", "Music1", value);
            EXPECT_TRUE(written.ok()) << bytes.constData() << written.detail;
            QtSettingsStore saver(trace_);
            EXPECT_EQ(saver.Read("GlimmerQ", "Music1", "Music1"), value);
            EXPECT_EQ(saver.Read("GlimmerQ", "Settings", "Wind"), "-4");
        }
    }
}

// Things put where the file belongs that are no file: reading them must not wait (a FIFO's opening
// waits for a writer for good), and the first write moves them aside whole, under a name of their
// own, and is stored.
TEST_F(StoreTest, WhatIsNoFileIsSetAsideUnread) {
    const std::string folder = QFileInfo(Path()).path().toStdString();
    const struct {
        const char *what;
        std::function<bool(const std::string &)> make;
    } cases[] = {
        {"a FIFO", [](const std::string &p) { return ::mkfifo(p.c_str(), 0600) == 0; }},
        {"a folder with a file",
         [](const std::string &p) {
             return QDir().mkpath(QString::fromStdString(p + "/inside")) &&
                    QFile(QString::fromStdString(p + "/inside/kept")).open(QIODevice::WriteOnly);
         }},
        {"a link to itself",
         [](const std::string &p) { return ::symlink(p.c_str(), p.c_str()) == 0; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(QString::fromStdString(folder)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        ASSERT_TRUE(c.make(Path().toStdString()));
        struct stat before {};
        ASSERT_EQ(::lstat(Path().toStdString().c_str(), &before), 0);
        QtSettingsStore store(trace_);
        EXPECT_EQ(store.Read("GlimmerQ", "Settings", "Wind"), std::nullopt);
        const StoreWrite written = store.Write("GlimmerQ", "Settings", "Wind", "3");
        EXPECT_TRUE(written.ok()) << written.detail;
        EXPECT_EQ(QtSettingsStore(trace_).Read("GlimmerQ", "Settings", "Wind"), "3");
        // What was there is kept, as it was, beside the new file.
        int kept = 0;
        for (const QFileInfo &entry :
             QDir(QString::fromStdString(folder))
                 .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            struct stat info {};
            if (::lstat(QFile::encodeName(entry.filePath()).constData(), &info) == 0 &&
                info.st_ino == before.st_ino)
                ++kept;
        }
        EXPECT_EQ(kept, 1);
    }
}

// The dialog writing song flags while the saver's S key reads them, as two processes: every read
// finds every key that was stored, never a file half written or a default in place of a value,
// and every write the dialog was told was stored is in the file at the end.
TEST_F(StoreTest, ADialogWritingWhileTheSaverReadsLosesNothing) {
    {
        QtSettingsStore first(trace_);
        ASSERT_TRUE(first.Write("GlimmerQ", "System", "Message", "Hello, snow").ok());
        ASSERT_TRUE(first.Write("GlimmerQ", "Settings", "Flakes", "700").ok());
        for (int song = 1; song <= 30; ++song)
            ASSERT_TRUE(
                first.Write("GlimmerQ", SongSection(song), SongKey(song), song % 2 ? "1" : "0")
                    .ok());
    }
    constexpr int kWrites = 150;
    const pid_t dialog = ::fork();
    ASSERT_GE(dialog, 0);
    if (dialog == 0) {
        QtSettingsStore store(trace_);
        int failed = 0;
        for (int i = 0; i < kWrites; ++i) {
            const int song = i % 30 + 1;
            failed += !store
                           .Write("GlimmerQ", SongSection(song), SongKey(song),
                                  (i / 30 + song) % 2 ? "1" : "0")
                           .ok();
        }
        ::_exit(failed == 0 ? 0 : 1);
    }
    QtSettingsStore saver(trace_);
    int reads = 0, status = 0;
    for (bool done = false; !done; ++reads) {
        done = ::waitpid(dialog, &status, WNOHANG) == dialog;
        for (int song = 1; song <= 30; ++song) {
            const auto flag = saver.Read("GlimmerQ", SongSection(song), SongKey(song));
            ASSERT_TRUE(flag == "0" || flag == "1") << "song " << song << " read " << reads;
        }
        ASSERT_EQ(saver.Read("GlimmerQ", "System", "Message"), "Hello, snow") << reads;
        ASSERT_EQ(saver.Read("GlimmerQ", "Settings", "Flakes"), "700") << reads;
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the dialog was told a write failed";
    QtSettingsStore after(trace_);
    for (int i = kWrites - 30; i < kWrites; ++i) {
        const int song = i % 30 + 1;
        EXPECT_EQ(after.Read("GlimmerQ", SongSection(song), SongKey(song)),
                  (i / 30 + song) % 2 ? "1" : "0")
            << song;
    }
    // Nothing half written is left beside the file.
    const QStringList left = QDir(QFileInfo(Path()).path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : left)
        EXPECT_TRUE(name == "GlimmerQ.ini" || name == "GlimmerQ.ini.lock") << name.toStdString();
    EXPECT_GT(reads, 1);
}

TEST_F(StoreTest, HandEditedListValueKeepsItsText) {
    WriteRaw("[System]\nMessage=Hello, world\n");
    EXPECT_EQ(QtSettingsStore(trace_).Read("GlimmerQ", "System", "Message"), "Hello, world");
}

} // namespace
} // namespace glimmer::qt
