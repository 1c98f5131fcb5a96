// The configuration dialog on Qt: every widget where the control table puts it, and the widgets'
// events reaching the store through the dialog model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <tuple>

#include "common/maker.hpp"
#include "fakes.hpp"
#include "setup/setup_layout.hpp"
#include "setup_dialog_qt.hpp"

namespace glimmer::qt {
namespace {

using setup::ControlKind;
using setup::TwipsToPixels;
using test::RecordingBoxes;
using test::RecordingShell;

class QtSetupDialog : public ::testing::Test {
  protected:
    // One application for the suite, gone before the program's exit handlers run.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "qt_tests";
        static char *argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }

    // Runs the dialog and hands its window to the check while it is open; the check must close it.
    void RunWith(const std::function<void(QWidget *)> &check) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            QWidget *window = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == "Setup" && w->isVisible())
                    window = w;
            ran = window != nullptr;
            if (window) {
                check(window);
                window->close(); // in case the check ended early
            }
        });
        RunSetupDialog(store_, boxes_, shell_, Trace());
        EXPECT_TRUE(ran) << "the dialog's window was never shown";
    }
    template <class W> static W *Find(QWidget *window, const char *name) {
        W *w = window->findChild<W *>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    std::vector<std::string> WritesOf(std::string_view key) const {
        std::vector<std::string> out;
        for (const auto &w : store_.writes)
            if (w.key == key)
                out.push_back(w.value);
        return out;
    }

    static inline QApplication *app_ = nullptr;
    test::MapStore store_;
    RecordingBoxes boxes_;
    RecordingShell shell_;
};

TEST_F(QtSetupDialog, EveryWidgetSitsWhereTheTablePutsIt) {
    RunWith([](QWidget *window) {
        EXPECT_EQ(window->size(), QSize(547, 418));
        EXPECT_TRUE(window->windowTitle().startsWith("Glimmerfall Control Box "));
        EXPECT_FALSE(window->windowIcon().isNull());
        for (const setup::ControlSpec &spec : setup::DialogControls()) {
            if (spec.kind == ControlKind::Window || spec.kind == ControlKind::Tab)
                continue;
            const QWidget *w = window->findChild<QWidget *>(QString::fromStdString(spec.name));
            ASSERT_NE(w, nullptr) << spec.name;
            // A control on a tab lies on a page that covers the whole tab control.
            EXPECT_EQ(w->parentWidget()->objectName().toStdString(), spec.container) << spec.name;
            EXPECT_EQ(w->parentWidget()->mapTo(window, QPoint(0, 0)),
                      spec.container == "Setup"
                          ? QPoint(0, 0)
                          : window->findChild<QWidget *>(QString::fromStdString(spec.container))
                                ->mapTo(window, QPoint(0, 0)));
            const auto *box = qobject_cast<const QCheckBox *>(w);
            if (box && box->text().contains('\n')) {
                // A caption wrapped onto more lines keeps the middle of its one-line form.
                QCheckBox one_line(QString::fromStdString(spec.caption));
                one_line.setFont(box->font());
                one_line.setStyle(box->style());
                const int top = TwipsToPixels(spec.top);
                EXPECT_EQ(w->x(), TwipsToPixels(spec.left)) << spec.name;
                EXPECT_LE(
                    std::abs(2 * w->y() + w->height() - (2 * top + one_line.sizeHint().height())),
                    1)
                    << spec.name;
            } else {
                EXPECT_EQ(w->pos(), QPoint(TwipsToPixels(spec.left), TwipsToPixels(spec.top)))
                    << spec.name;
            }
            if (spec.width) {
                EXPECT_EQ(w->width(), TwipsToPixels(spec.width)) << spec.name;
            }
            if (spec.height) {
                EXPECT_EQ(w->height(), TwipsToPixels(spec.height)) << spec.name;
            }
            if (spec.kind == ControlKind::PictureBox) { // the scene's thumbnail is built in
                EXPECT_EQ(static_cast<const QLabel *>(w)->pixmap().size(), QSize(50, 38))
                    << spec.name;
            }
        }
        const QWidget *page = Find<QWidget>(window, "tabSettings");
        EXPECT_EQ(page->mapTo(window, QPoint(0, 0)), QPoint(7, 6)); // the tab control's corner
        EXPECT_EQ(Find<QWidget>(window, "Picture1")->geometry(), QRect(0, 383, 547, 35));
        EXPECT_EQ(Find<QLineEdit>(window, "txtWind")->palette().color(QPalette::Base),
                  QColor(0, 0, 128));
    });
}

// Every caption and value is seen whole where the table lays it out: frame captions inside their
// frames, check boxes inside their containers with their whole caption, labels of a fixed size
// holding their text, text boxes showing their widest values.
TEST_F(QtSetupDialog, EveryTextFitsWhereItIsLaidOut) {
    for (const auto &[section, key, value] : {std::tuple{"Settings", "Wind", "-10"},
                                              {"Settings", "Weight", "-10"},
                                              {"Settings", "Intense", "100"},
                                              {"Settings", "Random", "20"},
                                              {"Settings", "RotateBG", "60"},
                                              {"Settings", "Flakes", "2000"},
                                              {"System", "MouseSen", "20"},
                                              {"System", "FontSize", "20"},
                                              {"System", "FontCD", "14"}})
        store_.Set(section, key, value);
    RunWith([](QWidget *window) {
        constexpr int kFrameEdge = 2;     // a frame's etched border
        constexpr int kEditMargins = 8;   // a text box's frame and inner margins, both sides
        constexpr int kCaptionOffset = 8; // where a frame's caption starts
        for (const setup::ControlSpec &spec : setup::DialogControls()) {
            const QWidget *w = window->findChild<QWidget *>(QString::fromStdString(spec.name));
            if (!w)
                continue;
            const QString caption = QString::fromStdString(spec.caption);
            const QWidget *container = w->parentWidget();
            switch (spec.kind) {
            case ControlKind::Frame:
                EXPECT_LE(kCaptionOffset + w->fontMetrics().horizontalAdvance(caption),
                          w->width() - kFrameEdge)
                    << spec.name;
                break;
            case ControlKind::CheckBox: {
                const auto *box = static_cast<const QCheckBox *>(w);
                EXPECT_EQ(box->text().replace('\n', ' '), caption) << spec.name;
                EXPECT_LE(box->sizeHint().width(), box->width()) << spec.name;
                EXPECT_LE(box->sizeHint().height(), box->height()) << spec.name;
                EXPECT_LE(box->geometry().right(), container->width() - kFrameEdge) << spec.name;
                EXPECT_LE(box->geometry().bottom(), container->height() - kFrameEdge) << spec.name;
                break;
            }
            case ControlKind::Label:
                if (spec.width && spec.word_wrap) {
                    EXPECT_LE(w->heightForWidth(w->width()), w->height()) << spec.name;
                } else if (spec.width) {
                    EXPECT_LE(w->sizeHint().width(), w->width()) << spec.name;
                    EXPECT_LE(w->fontMetrics().height(), w->height()) << spec.name;
                }
                break;
            case ControlKind::EchoBox:
            case ControlKind::TextBox:
                if (spec.name != "txtMessage") {
                    const auto *edit = static_cast<const QLineEdit *>(w);
                    EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()) + kEditMargins,
                              edit->width())
                        << spec.name << " \"" << edit->text().toStdString() << "\"";
                }
                break;
            default:
                break;
            }
        }
        // "Stop sound after:" and "minute(s)" lie either side of the combo box laid over the gap.
        const auto *stop = Find<QLabel>(window, "Label46");
        const QRect combo = Find<QComboBox>(window, "cboSoundOff")->geometry();
        const QFontMetrics metrics = stop->fontMetrics();
        const QString text = stop->text();
        EXPECT_LE(stop->x() + metrics.horizontalAdvance(text.left(text.indexOf(':') + 1)),
                  combo.left());
        EXPECT_GT(stop->x() + metrics.horizontalAdvance(text.left(text.indexOf("minute"))),
                  combo.right());
    });
}

TEST_F(QtSetupDialog, WidgetsWriteTheirKeysAtOnce) {
    store_.Set("Settings", "SetReg", "2");
    store_.Set("Settings", "Wind", "-4");
    store_.Set("Music1", "SoundOff", "45");
    RunWith([this](QWidget *window) {
        EXPECT_EQ(Find<QScrollBar>(window, "hsbWind")->value(), -4);
        EXPECT_EQ(Find<QLineEdit>(window, "txtWind")->text(), "-4");
        EXPECT_EQ(Find<QLineEdit>(window, "txtMouseS")->text(), "2");
        auto *combo = Find<QComboBox>(window, "cboSoundOff");
        EXPECT_EQ(combo->currentText(), "45");
        store_.writes.clear();

        Find<QCheckBox>(window, "chkBG(2)")->click();
        EXPECT_EQ(store_.Read("Settings", "BG3"), "0");

        auto *bar = Find<QScrollBar>(window, "hsbIntensity");
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        bar->setSliderDown(true); // a drag reports each position
        for (int v : {3, 4, 5})
            bar->setSliderPosition(v);
        bar->setSliderDown(false);
        EXPECT_EQ(WritesOf("Intense"), (std::vector<std::string>{"2", "3", "4", "5"}));
        EXPECT_EQ(Find<QLineEdit>(window, "txtIntensity")->text(), "5");

        auto *flakes = Find<QLineEdit>(window, "txtNumFlakes");
        flakes->selectAll();
        QTest::keyClick(flakes, Qt::Key_Backspace);
        QTest::keyClicks(flakes, "2500");
        EXPECT_EQ(WritesOf("Flakes"), (std::vector<std::string>{"", "2", "25", "250", "2500"}));

        QTest::keyClicks(Find<QLineEdit>(window, "txtWind"), "7"); // an echo box stores nothing
        EXPECT_TRUE(WritesOf("Wind").empty());

        // Typing in the combo box's edit field stores nothing, even when the text typed is an
        // entry of the list, when the field loses the focus (Enter: see EscapeAndEnter...);
        // choosing from the list does, and the list starts at the entry loaded.
        window->activateWindow();
        combo->setFocus();
        for (const Qt::Key key : {Qt::Key_Tab}) {
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo, "480");
            QTest::keyClick(combo, key);
            combo->setFocus();
            combo->clearFocus(); // the focus leaves whichever way the key left it
            EXPECT_TRUE(WritesOf("SoundOff").empty()) << key;
            EXPECT_TRUE(window->isVisible());
            combo->setFocus();
            combo->setEditText("45");
        }
        QTest::keyClick(combo, Qt::Key_Down); // the entry after the loaded "45"
        QTest::keyClick(combo, Qt::Key_Up);
        EXPECT_EQ(WritesOf("SoundOff"), (std::vector<std::string>{"60", "45"}));

        Find<QPushButton>(window, "Command2")->click();
        Find<QPushButton>(window, "cmdAbout")->click();
        EXPECT_EQ(boxes_.Titles(), (std::vector<std::string>{"Glimmerfall Help", "Glimmerfall"}));
        Find<QPushButton>(window, "cmdWebsite")->click();
        EXPECT_EQ(shell_.opened, std::vector<std::string>{"http://" + std::string(MakerWebHost)});
        EXPECT_TRUE(window->isVisible());

        Find<QPushButton>(window, "cmdOK")->click();
        EXPECT_FALSE(window->isVisible());
    });
    EXPECT_EQ(store_.Read("Settings", "SetReg"), "2");
    EXPECT_TRUE(WritesOf("SetReg").empty());
}

// Every change is already stored: Escape closes the dialog, and Enter presses the default
// button, the one with the focus or else OK. Enter in the combo box's edit field is no choice.
TEST_F(QtSetupDialog, EscapeAndEnterCloseTheDialogAndStoreNothingTyped) {
    const struct {
        const char *focus; // the widget that has the focus
        Qt::Key key;
        std::size_t boxes; // Help boxes shown
    } cases[] = {
        {"cboSoundOff", Qt::Key_Escape, 0}, {"cboSoundOff", Qt::Key_Return, 0},
        {"cboSoundOff", Qt::Key_Enter, 0},  {"txtNumFlakes", Qt::Key_Return, 0},
        {"Command2", Qt::Key_Escape, 0},    {"Command2", Qt::Key_Return, 1},
    };
    for (const auto &c : cases) {
        store_.Set("Settings", "SetReg", "2");
        store_.Set("Music1", "SoundOff", "45");
        boxes_.shown.clear();
        bool closed_by_key = false;
        RunWith([&](QWidget *window) {
            window->activateWindow();
            auto *focus = Find<QWidget>(window, c.focus);
            focus->setFocus();
            if (auto *combo = qobject_cast<QComboBox *>(focus)) {
                combo->lineEdit()->selectAll();
                QTest::keyClicks(combo, "480");
            }
            store_.writes.clear();
            QTest::keyClick(focus, c.key);
            if (c.boxes) { // Help was pressed: the dialog stays; Escape then closes it
                EXPECT_TRUE(window->isVisible()) << c.focus;
                QTest::keyClick(focus, Qt::Key_Escape);
            }
            closed_by_key = !window->isVisible();
        });
        EXPECT_TRUE(closed_by_key) << c.focus << " " << c.key;
        EXPECT_TRUE(WritesOf("SoundOff").empty()) << c.focus << " " << c.key;
        EXPECT_EQ(boxes_.shown.size(), c.boxes) << c.focus << " " << c.key;
        EXPECT_EQ(store_.Read("Music1", "SoundOff"), "45");
    }
}

} // namespace
} // namespace glimmer::qt
