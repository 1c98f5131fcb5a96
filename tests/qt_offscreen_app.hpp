// A test suite's one Qt application, on one offscreen screen of the saver's 800 x 600 at 96 dpi.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

namespace glimmer::qt::test {

// Describes the screen in a temporary JSON file, points Qt's offscreen platform at it, then builds
// the application the suite's tests share and deletes it after the last one.
class OffscreenApplicationTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // QApplication keeps references to argc and argv, so they must outlive this function.
        static int argc = 1;
        static char name[] = "glimmerfall_qt_test";
        static char *argv[] = {name, nullptr};
        static QTemporaryDir dir;
        QFile screens(dir.filePath("screens.json"));
        ASSERT_TRUE(screens.open(QIODevice::WriteOnly));
        screens.write(R"({"screens": [{"name": "saver", "x": 0, "y": 0, "width": 800,
                          "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        // Flushes the buffered text, so that the platform plugin finds the whole file.
        screens.close();
        // Must precede the constructor, which chooses the platform from this variable.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
        app_ = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }
    static inline QApplication *app_ = nullptr;
};

} // namespace glimmer::qt::test
