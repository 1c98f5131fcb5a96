// The saver window's overlay labels on Qt: what a huge message costs.
#include <gtest/gtest.h>

#include "qt_offscreen_app.hpp"
#include "saver_window_qt.hpp"
#include "scenes/scenes.hpp"

namespace glimmer::qt {
namespace {

using QtSaverWindowLabels = test::OffscreenApplicationTest;

// A huge message is laid out as far as its label shows it, once: the clock's tick every second
// draws the clock again, not the message.
TEST_F(QtSaverWindowLabels, AHugeMessageIsDrawnAsFarAsItShowsAndNotAgainWithTheClock) {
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
