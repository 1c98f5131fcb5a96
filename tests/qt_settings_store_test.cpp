// The Linux settings store: round trips between processes, and damaged files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fakes.hpp"
#include "ini_text_qt.hpp"
#include "settings/settings_schema.hpp"
#include "settings_store_qt.hpp"
#include "setup/setup_dialog.hpp"

namespace glimmer::qt {
namespace {

class QtStoreTest : public ::testing::Test {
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

TEST_F(QtStoreTest, WritesAreSeenByAnotherStoreAtOnce) {
    EXPECT_TRUE(Path().startsWith(dir_.path() + "/Glimmerfall/"));
    QtSettingsStore saver(trace_), dialog(trace_);
    EXPECT_EQ(saver.Read("Music1", "Music3"), std::nullopt);
    EXPECT_TRUE(dialog.Write("Music1", "Music3", "0").ok());
    EXPECT_EQ(saver.Read("Music1", "Music3"), "0"); // no restart needed
    dialog.Write("Music1", "Music3", "1");
    EXPECT_EQ(saver.Read("Music1", "Music3"), "1");

    // Texts come back exactly, commas, quotes, blanks and the empty text included.
    for (const char *text : {"Merry Christmas, everyone", "", " padded ", "a=b; \"q\"", "ünï"}) {
        dialog.Write("System", "Message", text);
        EXPECT_EQ(QtSettingsStore(trace_).Read("System", "Message"), text);
    }
    EXPECT_TRUE(Contents().contains("[Music1]"));
    EXPECT_TRUE(Contents().contains("[System]"));
}

// A settings folder whose name is not UTF-8 is used by its own bytes: the user's file in it is
// read, a write lands in it, and no other folder (one named with U+FFFD) is made.
TEST_F(QtStoreTest, AFolderNameThatIsNotUtf8IsUsedAsItIs) {
    const QByteArray base = QFile::encodeName(dir_.path());
    for (const QByteArray &name : {QByteArray("/conf\xff\xfe"), QByteArray("/new\xff/x\xc3")}) {
        const QByteArray config = base + name;
        const QByteArray file = config + "/Glimmerfall/GlimmerQ.ini";
        qputenv("XDG_CONFIG_HOME", config);
        const bool existing = name.startsWith("/conf");
        if (existing) { // the user's file is there already
            ASSERT_EQ(::mkdir(config.constData(), 0700), 0);
            ASSERT_EQ(::mkdir((config + "/Glimmerfall").constData(), 0700), 0);
            std::FILE *out = std::fopen(file.constData(), "w");
            ASSERT_NE(out, nullptr);
            std::fputs("[Settings]\nFlakes=5000\n", out);
            std::fclose(out);
        }
        QtSettingsStore dialog(trace_);
        EXPECT_EQ(dialog.Location(), file.toStdString());
        if (existing) {
            EXPECT_EQ(dialog.Read("Settings", "Flakes"), "5000") << name.constData();
        }
        EXPECT_TRUE(dialog.Write("Settings", "Wind", "-4").ok());
        EXPECT_EQ(QtSettingsStore(trace_).Read("Settings", "Wind"), "-4");

        std::FILE *in = std::fopen(file.constData(), "r");
        ASSERT_NE(in, nullptr) << "the file is in the folder named by those bytes";
        char text[256] = {};
        EXPECT_GT(std::fread(text, 1, sizeof text - 1, in), 0u);
        std::fclose(in);
        EXPECT_NE(std::string(text).find("Wind=-4"), std::string::npos) << text;
        if (existing) {
            EXPECT_NE(std::string(text).find("Flakes=5000"), std::string::npos) << text;
        }
        for (const QString &entry :
             QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            EXPECT_FALSE(entry.contains(QChar(0xFFFD))) << "a folder named with U+FFFD was made";
    }
}

TEST_F(QtStoreTest, DamagedFileReadsAsEmptyAndIsSetAsideWhole) {
    const QByteArray damaged = "[Settings\nWind=7\n";
    WriteRaw(damaged);
    {
        QtSettingsStore store(trace_);
        EXPECT_EQ(store.Read("Settings", "Wind"), std::nullopt);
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
    EXPECT_TRUE(store.Write("Settings", "Wind", "3").ok());
    EXPECT_EQ(store.Read("Settings", "Wind"), "3");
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

TEST_F(QtStoreTest, AWriteThatCannotReachTheDiskIsReportedAsFailed) {
    // The settings folder cannot be made: a file holds its name.
    const QString folder = QFileInfo(Path()).path();
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QtSettingsStore store(trace_);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const StoreWrite written = store.Write("Settings", "Wind", "3");
        EXPECT_FALSE(written.ok()) << attempt;
        EXPECT_EQ(written.detail, "Not a directory") << attempt;
    }
    EXPECT_EQ(store.Location(), Path().toStdString());

    // Once the folder can be made, the next write is stored and says so.
    ASSERT_TRUE(QFile::remove(folder));
    const StoreWrite later = store.Write("Settings", "Weight", "5");
    EXPECT_TRUE(later.ok()) << later.detail;
    EXPECT_EQ(QtSettingsStore(trace_).Read("Settings", "Weight"), "5");
}

TEST_F(QtStoreTest, UnreadableShapesCountAsDamaged) {
    for (const QByteArray &bytes : {QByteArray("\x7f"
                                               "ELF\0\0binary",
                                               12),
                                    QByteArray("junk line\n")}) {
        WriteRaw(bytes);
        EXPECT_EQ(QtSettingsStore(trace_).Read("Settings", "Wind"), std::nullopt);
        EXPECT_EQ(Contents(), bytes);
    }
}

TEST_F(QtStoreTest, AWriteOverLinesQtCannotReadIsStoredAndSaysSo) {
    // Lines the damaged-file check lets pass as comments, but that Qt's reader takes for errors
    // once it writes: the write lands all the same, with every key that was there.
    for (const QByteArray &bytes : {QByteArray("# edited by hand\n[Settings]\nWind=-4\n"),
                                    QByteArray("#\n\n[Settings]\nWind=-4\n")}) {
        WriteRaw(bytes);
        {
            QtSettingsStore reader(trace_);
            EXPECT_EQ(reader.Read("Settings", "Wind"), "-4");
        }
        QtSettingsStore dialog(trace_);
        for (const char *value : {"7", "8"}) {
            const StoreWrite written = dialog.Write("Music1", "Music1", value);
            EXPECT_TRUE(written.ok()) << bytes.constData() << written.detail;
            QtSettingsStore saver(trace_);
            EXPECT_EQ(saver.Read("Music1", "Music1"), value);
            EXPECT_EQ(saver.Read("Settings", "Wind"), "-4");
        }
    }
}

// Things put where the file belongs that are no file: reading them must not wait (a FIFO's opening
// waits for a writer for good), and the first write moves them aside whole, under a name of their
// own, and is stored.
TEST_F(QtStoreTest, WhatIsNoFileIsSetAsideUnread) {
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
        EXPECT_EQ(store.Read("Settings", "Wind"), std::nullopt);
        const StoreWrite written = store.Write("Settings", "Wind", "3");
        EXPECT_TRUE(written.ok()) << written.detail;
        EXPECT_EQ(QtSettingsStore(trace_).Read("Settings", "Wind"), "3");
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
TEST_F(QtStoreTest, ADialogWritingWhileTheSaverReadsLosesNothing) {
    {
        QtSettingsStore first(trace_);
        ASSERT_TRUE(first.Write("System", "Message", "Hello, snow").ok());
        ASSERT_TRUE(first.Write("Settings", "Flakes", "700").ok());
        for (int song = 1; song <= 30; ++song)
            ASSERT_TRUE(first.Write(SongSection(song), SongKey(song), song % 2 ? "1" : "0").ok());
    }
    constexpr int kWrites = 150;
    const pid_t dialog = ::fork();
    ASSERT_GE(dialog, 0);
    if (dialog == 0) {
        QtSettingsStore store(trace_);
        int failed = 0;
        for (int i = 0; i < kWrites; ++i) {
            const int song = i % 30 + 1;
            failed +=
                !store.Write(SongSection(song), SongKey(song), (i / 30 + song) % 2 ? "1" : "0")
                     .ok();
        }
        ::_exit(failed == 0 ? 0 : 1);
    }
    QtSettingsStore saver(trace_);
    int reads = 0, status = 0;
    for (bool done = false; !done; ++reads) {
        done = ::waitpid(dialog, &status, WNOHANG) == dialog;
        for (int song = 1; song <= 30; ++song) {
            const auto flag = saver.Read(SongSection(song), SongKey(song));
            ASSERT_TRUE(flag == "0" || flag == "1") << "song " << song << " read " << reads;
        }
        ASSERT_EQ(saver.Read("System", "Message"), "Hello, snow") << reads;
        ASSERT_EQ(saver.Read("Settings", "Flakes"), "700") << reads;
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the dialog was told a write failed";
    QtSettingsStore after(trace_);
    for (int i = kWrites - 30; i < kWrites; ++i) {
        const int song = i % 30 + 1;
        EXPECT_EQ(after.Read(SongSection(song), SongKey(song)), (i / 30 + song) % 2 ? "1" : "0")
            << song;
    }
    // Nothing half written is left beside the file.
    const QStringList left = QDir(QFileInfo(Path()).path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : left)
        EXPECT_TRUE(name == "GlimmerQ.ini" || name == "GlimmerQ.ini.lock") << name.toStdString();
    EXPECT_GT(reads, 1);
}

TEST_F(QtStoreTest, HandEditedListValueKeepsItsText) {
    WriteRaw("[System]\nMessage=Hello, world\n");
    EXPECT_EQ(QtSettingsStore(trace_).Read("System", "Message"), "Hello, world");
}

// Lines written by hand in forms that QSettings reads only in part: each reads as written, a
// write of another key keeps it whole, and so does the dialog's load, which writes back every
// value it shows.
TEST_F(QtStoreTest, HandEditedValuesReadAsWrittenAndStayWhole) {
    const struct {
        const char *key;
        const char *line;
        const char *reads;
    } cases[] = {
        {"Message", "Hello; world", "Hello; world"},                  // ";" starts no comment
        {"FontSize", "He said \"hi\" there", "He said \"hi\" there"}, // quotes kept
        {"FontCD", "C:\\Path\\new", "C:\\Path\\new"},                 // no escape: as written
        {"MouseSen", "open \"quote", "open \"quote"},                 // a quote left open
        {"ShowMsg", "\"quoted, as QSettings writes\"", "quoted, as QSettings writes"},
        {"CountD", "tab\\there", "tab\there"}, // a known escape: read as QSettings does
        {"Calendar", "2,5", "2,5"},            // a comma makes no list
    };
    QByteArray file = "[Settings]\nSetReg=2\nFlakes=2,5\n[System]\n";
    for (const auto &c : cases)
        file += QByteArray(c.key) + "=" + c.line + "\n";
    file += "[Music1]\nMusic3=0\n"; // after the open quote
    WriteRaw(file);
    const auto expect_whole = [&](const char *when) {
        SCOPED_TRACE(when);
        QtSettingsStore store(trace_);
        EXPECT_EQ(store.Read("Settings", "Flakes"), "2,5");
        EXPECT_EQ(store.Read("Music1", "Music3"), "0");
        for (const auto &c : cases)
            EXPECT_EQ(store.Read("System", c.key), c.reads) << c.line;
    };
    expect_whole("as written by hand");
    EXPECT_TRUE(QtSettingsStore(trace_).Write("Settings", "Wind", "3").ok());
    expect_whole("after a write of another key");
    {
        QtSettingsStore store(trace_);
        test::RecordingBoxes boxes;
        test::RecordingShell shell(false);
        setup::SetupDialog dialog(store, boxes, shell, trace_);
        dialog.Load();
        EXPECT_EQ(dialog.Text("txtMessage"), "Hello; world");
        EXPECT_EQ(dialog.Text("txtNumFlakes"), "2,5");
    }
    QtSettingsStore after(trace_);
    EXPECT_EQ(after.Read("System", "Message"), "Hello; world") << "after the load";
    EXPECT_EQ(after.Read("Settings", "Flakes"), "2,5");
    EXPECT_EQ(after.Read("Settings", "Wind"), "3");
    EXPECT_EQ(ReadSaverInt16(after, test::SettingNamed("Settings", "Flakes")), 2000)
        << "no number, as before";
}

// Which hand-written value texts QSettings reads whole, and what the line reads as on its own.
TEST(QtStoreIniText, WhatQtReadsWhole) {
    const struct {
        const char *text;
        bool whole;
        const char *reading; // as QSettings reads the line on its own, when whole
    } cases[] = {
        {"", true, ""},
        {"plain text", true, "plain text"},
        {"a=b", true, "a=b"},
        {"\"a; b, c\"", true, "a; b, c"},
        {"\"\"", true, ""},
        {"\"say \\\"hi\\\"\"", true, "say \"hi\""},
        {"q\\\"uote", true, "q\"uote"},
        {"tab\\there", true, "tab\there"},
        {"back\\\\slash", true, "back\\slash"},
        {"x\\x41y", true, "xAy"},
        {"\\101", true, "A"},
        {"@@at", true, "@at"},
        {"a;b", false, nullptr},
        {"2,5", false, nullptr},
        {"He said \"hi\"", false, nullptr},
        {"\"a\" b", false, nullptr},
        {"\"open", false, nullptr},
        {"\"", false, nullptr},
        {"C:\\Path", false, nullptr},
        {"\\x", false, nullptr},
        {"ends in \\", false, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QtReadsWhole(c.text), c.whole);
        EXPECT_EQ(QtReading(c.text), c.whole ? c.reading : c.text);
    }
}

TEST(QtStoreIniText, ShapesSectionsAndLines) {
    EXPECT_TRUE(LooksLikeIni("\xEF\xBB\xBF[Settings]\r\nFlakes=5\r\n; note\n# note\n\n"));
    EXPECT_FALSE(LooksLikeIni("[Settings]\njunk\n"));
    EXPECT_FALSE(LooksLikeIni(std::string_view("[S]\0", 4)));
    EXPECT_TRUE(HoldsSection("\xEF\xBB\xBF[System]\n", {"System"}));
    EXPECT_TRUE(HoldsSection("[core]\n  [Music2]  \n", {"Settings", "Music2"}));
    EXPECT_FALSE(HoldsSection("[Default Applications]\nSettings=1\n[settings]\n", {"Settings"}));
    const auto lines =
        IniValueLines("top=1\nMusic2/Music20=0\n[System]\n Message = Hi; there \r\nMessage=later\n"
                      "; Message=comment\n=no key\n[Music1]\nMusic1=0\n"
                      "[ Music2 ] and more=1\nMusic16=1\n[Settings; x]\nWind=2\n"
                      "[Music1]\r[System]\rFontCD=3\r");
    const std::map<std::string, std::string, std::less<>> expected = {
        {"top", "1"},           {"Music2/Music20", "0"}, {"System/Message", "later"},
        {"Music1/Music1", "0"}, {"Music2/Music16", "1"}, {"Settings/Wind", "2"},
        {"System/FontCD", "3"}};
    EXPECT_EQ(lines, expected);
}

// A byte-order mark, as some editors write one, is no damage: the file is read and kept.
TEST_F(QtStoreTest, AByteOrderMarkIsAccepted) {
    WriteRaw("\xEF\xBB\xBF[Settings]\nSetReg=2\nFlakes=5000\n");
    test::MemoryTraceSink sink;
    const Trace trace(&sink, "t");
    QtSettingsStore store(trace);
    EXPECT_EQ(store.Read("Settings", "Flakes"), "5000");
    EXPECT_FALSE(NeedsInitialisation(store));
    EXPECT_TRUE(store.Write("Settings", "Wind", "3").ok());
    EXPECT_EQ(QtSettingsStore(trace_).Read("Settings", "Flakes"), "5000");
    EXPECT_TRUE(sink.lines.empty()) << sink.lines[0];
    EXPECT_TRUE(QDir(QFileInfo(Path()).path()).entryList({"*.damaged-*"}).isEmpty());
}

// A file far larger than any settings file is not read at all, but taken as damaged: moved aside
// whole at the first write, and the trace says why. One just under the bound is read.
TEST_F(QtStoreTest, AnUnreasonablyLargeFileIsSetAsideUnread) {
    const QByteArray head = "[Settings]\nSetReg=2\nFlakes=5000\n";
    QByteArray fill = "; " + QByteArray(78, 'x') + "\n";
    for (const qint64 size : {qint64(kLargestSettingsFile), qint64(kLargestSettingsFile) + 1}) {
        SCOPED_TRACE(size);
        QDir(QFileInfo(Path()).path()).removeRecursively();
        QByteArray bytes = head;
        while (bytes.size() < size)
            bytes += fill;
        bytes.truncate(size - 1);
        bytes += "\n";
        WriteRaw(bytes);
        test::MemoryTraceSink sink;
        const Trace trace(&sink, "t");
        QtSettingsStore store(trace);
        const bool too_large = size > qint64(kLargestSettingsFile);
        EXPECT_EQ(store.Read("Settings", "Flakes"),
                  too_large ? std::nullopt : std::optional<std::string>("5000"));
        if (!too_large) {
            EXPECT_TRUE(sink.lines.empty());
            continue;
        }
        ASSERT_EQ(sink.lines.size(), 1u);
        EXPECT_NE(sink.lines[0].find("settings.damaged file=" + Path().toStdString() +
                                     " why=too-large bytes=" + std::to_string(size)),
                  std::string::npos)
            << sink.lines[0];
        EXPECT_TRUE(store.Write("Settings", "Wind", "3").ok());
        const QStringList copies =
            QDir(QFileInfo(Path()).path()).entryList({"GlimmerQ.ini.damaged-*"});
        ASSERT_EQ(copies.size(), 1);
        QFile copy(QFileInfo(Path()).path() + "/" + copies[0]);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_TRUE(copy.readAll() == bytes) << "moved aside whole";
        EXPECT_EQ(Contents(), "[Settings]\nWind=3\n");
    }
}

// GlimmerQ.ini as a link to another program's file: that file is never written. The link is
// taken as damaged and moved aside, as a link; the target keeps every byte.
TEST_F(QtStoreTest, ALinkToAnotherProgramsFileIsSetAsideAndTheFileNeverWritten) {
    const struct {
        const char *name;
        QByteArray bytes;
    } targets[] = {
        {".gitconfig", "# mine\n[user]\n\tname = Someone\n[core]\n\teditor = vi\n"},
        {"mimeapps.list", "[Default Applications]\ntext/html=firefox.desktop\n"},
        {"user-dirs.dirs",
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"},
        {"empty", ""},
        {"settings.ini", "[Settings]\n"}, // a section of ours, but in a section-less place
    };
    const QString folder = QFileInfo(Path()).path();
    for (const auto &t : targets) {
        SCOPED_TRACE(t.name);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString target = dir_.path() + "/" + t.name;
        QFile(target).remove();
        {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(t.bytes);
        }
        ASSERT_EQ(::symlink(target.toUtf8().constData(), Path().toUtf8().constData()), 0);
        const bool ours = t.bytes.contains("[Settings]");
        QtSettingsStore store(trace_);
        EXPECT_EQ(store.Read("Settings", "Flakes"), std::nullopt);
        EXPECT_TRUE(store.Write("Settings", "Wind", "3").ok());
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        if (ours) {
            EXPECT_TRUE(QFileInfo(Path()).isSymLink()) << "the link stays";
            EXPECT_TRUE(f.readAll().contains("Wind=3"));
            continue;
        }
        EXPECT_EQ(f.readAll(), t.bytes) << "the other program's file is untouched";
        EXPECT_FALSE(QFileInfo(Path()).isSymLink());
        EXPECT_EQ(Contents(), "[Settings]\nWind=3\n");
        const QStringList copies =
            QDir(folder).entryList({"GlimmerQ.ini.damaged-*"}, QDir::AllEntries | QDir::System);
        ASSERT_EQ(copies.size(), 1);
        const QFileInfo copy(folder + "/" + copies[0]);
        EXPECT_TRUE(copy.isSymLink()) << "the link itself is moved aside";
        EXPECT_EQ(copy.symLinkTarget(), target);
    }
}

// A dotfile manager's link to the saver's own file keeps working: read through, written through
// with the target replaced whole, and the link left a link.
TEST_F(QtStoreTest, ALinkToTheSaversOwnFileIsReadAndWrittenThrough) {
    const QString dotfiles = dir_.path() + "/dotfiles";
    ASSERT_TRUE(QDir().mkpath(dotfiles));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Path()).path()));
    const QString target = dotfiles + "/GlimmerQ.ini";
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Settings]\nSetReg=2\nFlakes=5000\n");
    }
    ASSERT_EQ(::symlink("../dotfiles/GlimmerQ.ini", Path().toUtf8().constData()), 0);
    struct stat before {};
    ASSERT_EQ(::stat(target.toUtf8().constData(), &before), 0);
    QtSettingsStore store(trace_);
    EXPECT_EQ(store.Read("Settings", "Flakes"), "5000");
    const StoreWrite written = store.Write("Settings", "Wind", "3");
    EXPECT_TRUE(written.ok()) << written.detail;
    EXPECT_TRUE(QFileInfo(Path()).isSymLink());
    EXPECT_EQ(QFileInfo(Path()).symLinkTarget(), target);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "[Settings]\nFlakes=5000\nSetReg=2\nWind=3\n");
    struct stat after {};
    ASSERT_EQ(::stat(target.toUtf8().constData(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced whole, not rewritten in place";
    EXPECT_TRUE(QDir(QFileInfo(Path()).path()).entryList({"*.damaged-*"}).isEmpty());
    EXPECT_EQ(QDir(dotfiles).entryList(QDir::Files | QDir::Hidden), QStringList{"GlimmerQ.ini"});
}

// Writes between BeginBatch and CommitBatch reach the disk together, in one replace; reads in
// between see them; a write after the batch is written at once again.
TEST_F(QtStoreTest, ABatchIsWrittenInOneReplace) {
    WriteRaw("[Settings]\nSetReg=2\n");
    QtSettingsStore store(trace_);
    struct stat first {};
    ASSERT_EQ(::stat(Path().toUtf8().constData(), &first), 0);
    store.BeginBatch();
    for (const char *key : {"Wind", "Weight", "Random"})
        EXPECT_TRUE(store.Write("Settings", key, "4").ok());
    EXPECT_EQ(store.Read("Settings", "Weight"), "4");
    EXPECT_EQ(Contents(), "[Settings]\nSetReg=2\n") << "nothing on the disk before the commit";
    struct stat during {};
    ASSERT_EQ(::stat(Path().toUtf8().constData(), &during), 0);
    EXPECT_EQ(during.st_ino, first.st_ino);
    const StoreWrite committed = store.CommitBatch();
    EXPECT_TRUE(committed.ok()) << committed.detail;
    EXPECT_EQ(Contents(), "[Settings]\nRandom=4\nSetReg=2\nWeight=4\nWind=4\n");
    EXPECT_TRUE(store.Write("Settings", "Wind", "5").ok());
    EXPECT_EQ(QtSettingsStore(trace_).Read("Settings", "Wind"), "5");
}

// A batch whose commit cannot reach the disk says so.
TEST_F(QtStoreTest, ABatchThatCannotBeStoredSaysSo) {
    const QString folder = QFileInfo(Path()).path();
    ASSERT_TRUE(QDir().mkpath(folder));
    QtSettingsStore store(trace_);
    store.BeginBatch();
    EXPECT_TRUE(store.Write("Settings", "Wind", "4").ok());
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder); // a file holds the folder's name
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const StoreWrite committed = store.CommitBatch();
    EXPECT_FALSE(committed.ok());
    EXPECT_EQ(committed.detail, "Not a directory");
}

} // namespace
} // namespace glimmer::qt
