// The saver window's overlay labels on Qt: what a huge message costs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "saver_window_qt.hpp"
#include "scenes/scenes.hpp"

namespace glimmer::qt {
namespace {

class SaverWindowLabels : public ::testing::Test {
  protected:
    // One application for the suite, on one offscreen screen of the saver's 800 x 600 at 96 dpi.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "qt_saver_window_tests";
        static char *argv[] = {name, nullptr};
        static QTemporaryDir dir;
        QFile screens(dir.filePath("screens.json"));
        ASSERT_TRUE(screens.open(QIODevice::WriteOnly));
        screens.write(R"({"screens": [{"name": "saver", "x": 0, "y": 0, "width": 800,
                          "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screens.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
        app_ = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }
    static inline QApplication *app_ = nullptr;
};

// A huge message is laid out as far as its label shows it, once: the clock's tick every second
// draws the clock again, not the message.
TEST_F(SaverWindowLabels, AHugeMessageIsDrawnAsFarAsItShowsAndNotAgainWithTheClock) {
    ModeRules rules;
    rules.placement = WindowPlacement::CoverScreen;
    QtSaverWindow window([] { return QImage(800, 600, QImage::Format_RGB32); }, rules);
    window.resize(800, 600);
    window.show();
    QCoreApplication::processEvents();
    std::string message;
    while (message.size() < (1 << 20))
        message += "Merry Christmas and a happy new year to everyone at home ";
    const std::uint64_t before = window.LabelCharactersDrawn();
    window.SetLabel(LabelId::Msg0, {true, message, 20});
    window.SetLabel(LabelId::Msg1, {true, message, 20});
    const std::uint64_t message_drawn = window.LabelCharactersDrawn() - before;
    EXPECT_GT(message_drawn, 0u);
    // Two copies of two lines of about 60 characters, and each copy drawn again under the other.
    EXPECT_LT(message_drawn, 4000u);
    for (const char *time : {"21:47:38", "21:47:39", "21:47:40"}) {
        const std::string text = std::string("24/12/26---") + time;
        const std::uint64_t tick = window.LabelCharactersDrawn();
        window.SetLabel(LabelId::Cal0, {true, text, 0});
        window.SetLabel(LabelId::Cal1, {true, text, 0});
        // Each clock copy drawn with the other over or under it: nothing of the message.
        EXPECT_LE(window.LabelCharactersDrawn() - tick, 4 * text.size()) << time;
    }
}

} // namespace
} // namespace glimmer::qt
