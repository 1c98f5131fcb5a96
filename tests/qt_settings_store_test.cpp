// The Linux settings store: round trips between processes, and damaged files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
    dialog.Write("GlimmerQ", "Music1", "Music3", "0");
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

TEST_F(StoreTest, DamagedFileReadsAsEmptyAndIsKeptAside) {
    const QByteArray damaged = "[Settings\nWind=7\n";
    WriteRaw(damaged);
    {
        QtSettingsStore store(trace_);
        EXPECT_EQ(store.Read("GlimmerQ", "Settings", "Wind"), std::nullopt);
    }
    EXPECT_EQ(Contents(), damaged) << "reading alone must never rewrite the file";

    QtSettingsStore store(trace_);
    store.Write("GlimmerQ", "Settings", "Wind", "3");
    EXPECT_EQ(store.Read("GlimmerQ", "Settings", "Wind"), "3");
    const QStringList copies =
        QDir(QFileInfo(Path()).path()).entryList({"GlimmerQ.ini.damaged-*"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    QFile copy(QFileInfo(Path()).path() + "/" + copies[0]);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), damaged);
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

TEST_F(StoreTest, HandEditedListValueKeepsItsText) {
    WriteRaw("[System]\nMessage=Hello, world\n");
    EXPECT_EQ(QtSettingsStore(trace_).Read("GlimmerQ", "System", "Message"), "Hello, world");
}

} // namespace
} // namespace glimmer::qt
