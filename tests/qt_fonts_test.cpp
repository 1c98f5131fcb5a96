// The classic faces as the programs load them: bold text that looks bold, in the widths the layouts
// were made for, and message boxes whose lines fit the saver's 800 x 600 screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QRawFont>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>
#include <cstdio>

#include "dialogs_qt.hpp"
#include "fonts_qt.hpp"
#include "qt_offscreen_app.hpp"
#include "setup/setup_dialog.hpp"

namespace glimmer::qt {
namespace {

using QtClassicFonts = test::OffscreenApplicationTest;

// The ink of a text, black on white: the sum of every pixel's darkness (0 to 1). For the same text
// at the same size, ink grows with the strokes' width.
double Ink(const QFont &font, const QString &text) {
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 2 * metrics.height(), 2 * metrics.height(),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(metrics.height(), metrics.height() / 2 + metrics.ascent(), text);
    painter.end();
    double ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += 1.0 - qGray(image.pixel(x, y)) / 255.0;
    return ink;
}

// The bold requests of the layouts: frame captions and text boxes, the clock, the message at its
// first-run size, the buttons and Arial captions.
TEST_F(QtClassicFonts, BoldDrawsVisiblyHeavierStrokesThanRegular) {
    const QString sample = "Snow Settings 2000 Merry Christmas";
    const struct {
        const char *family;
        double points;
    } cases[] = {
        {"MS Sans Serif", 8.25}, {"Tahoma", 8.25}, {"Tahoma", 12}, {"Tahoma", 20}, {"Arial", 8.25}};
    for (const auto &c : cases) {
        const double regular = Ink(ClassicFont(c.family, c.points, false), sample);
        const double bold = Ink(ClassicFont(c.family, c.points, true), sample);
        std::printf("%s %.2f pt: ink regular %.0f, bold %.0f (x %.2f)\n", c.family, c.points,
                    regular, bold, bold / regular);
        // Liberation Sans Bold draws 1.44 times the ink of its regular face; a "bold" with the
        // regular face's outlines draws 1.0 times.
        EXPECT_GT(bold, 1.3 * regular) << c.family << " " << c.points;
    }
}

// Bold Tahoma takes Tahoma Bold's widths, which fonts-wine's Tahoma Bold carries (only its strokes
// are too thin). Bold "MS Sans Serif" takes the widths of the classic system's emboldened bitmap
// face: each character one pixel wider than in the regular face.
TEST_F(QtClassicFonts, BoldTakesTheClassicBoldWidths) {
    const QStringList captions = {"Snow Settings",
                                  "Christmas Countdown",
                                  "Background Pictures",
                                  "Rotate Background",
                                  "Winter Music",
                                  "Christmas Music ",
                                  "2000",
                                  "-10",
                                  "100"};
    const QFont regular_sans = ClassicFont("MS Sans Serif", 8.25, false);
    ASSERT_EQ(QFontInfo(regular_sans).family(), "MS Sans Serif") << "fonts-wine is missing";
    const QFontMetrics sans(regular_sans), bold_sans(ClassicFont("MS Sans Serif", 8.25, true));
    for (const QString &text : captions) {
        const int classic = sans.horizontalAdvance(text) + static_cast<int>(text.size());
        const int width = bold_sans.horizontalAdvance(text);
        std::printf("bold MS Sans Serif 8.25 \"%s\": %d px, classic %d px\n", qPrintable(text),
                    width, classic);
        EXPECT_LE(std::abs(width - classic), std::max(2, classic * 4 / 100)) << text.toStdString();
    }

    const QStringList overlays = {"Merry Christmas", "Season's Greetings", "5 Days Until Christmas",
                                  "20 Dec 2026---21:05:06", "Happy Holidays to You All"};
    for (const double points : {8.25, 12.0, 20.0}) {
        const QFont bold = ClassicFont("Tahoma", points, true);
        const QRawFont tahoma_bold(QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf"),
                                   bold.pixelSize());
        ASSERT_TRUE(tahoma_bold.isValid()) << "fonts-wine is missing";
        const QFontMetricsF metrics(bold);
        for (const QString &text : overlays) {
            double classic = 0;
            for (const QPointF &advance :
                 tahoma_bold.advancesForGlyphIndexes(tahoma_bold.glyphIndexesForString(text)))
                classic += advance.x();
            const double width = metrics.horizontalAdvance(text);
            std::printf("bold Tahoma %.2f \"%s\": %.1f px, Tahoma Bold %.1f px\n", points,
                        qPrintable(text), width, classic);
            EXPECT_NEAR(width, classic, std::max(2.0, 0.05 * classic))
                << points << " " << text.toStdString();
        }
    }
}

// The Help and About boxes keep every line of their text whole on an 800 x 600 screen: the box is
// wide enough for the longest line, so nothing wraps (the support address stays in one piece).
TEST_F(QtClassicFonts, MessageBoxLinesStayWholeOnAnEightHundredPixelScreen) {
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(800, 600));
    for (const std::string &text : {setup::HelpText(), setup::AboutText()}) {
        bool checked = false;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            const auto *label = box->findChild<QLabel *>("qt_msgbox_label");
            ASSERT_NE(label, nullptr);
            const QFontMetrics metrics(label->font());
            for (const QString &line : label->text().split("\r\n")) {
                EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width())
                    << line.toStdString();
            }
            checked = true;
            box->done(QMessageBox::Ok);
        });
        QtMessageBoxes boxes;
        boxes.Show(text, "Glimmerfall", MessageIcon::Information, MessageButtons::Ok);
        EXPECT_TRUE(checked);
    }
}

// The lines of a text that a box shows, as drawText breaks them: each line's text and its top.
std::vector<std::pair<QString, int>> Lines(const QString &text, const QFont &font, QSize box) {
    QString laid = text;
    laid.replace('\n', QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<std::pair<QString, int>> lines;
    qreal top = 0;
    for (QTextLine line = layout.createLine(); line.isValid() && top < box.height();
         line = layout.createLine()) {
        line.setLineWidth(box.width());
        lines.emplace_back(laid.mid(line.textStart(), line.textLength()), qRound(top));
        top += line.height();
    }
    layout.endLayout();
    return lines;
}

// What the label shows of a text, drawn alone, gives the very pixels of the whole text.
TEST_F(QtClassicFonts, TheVisiblePartOfALabelTextDrawsAsTheWholeText) {
    QString words;
    while (words.size() < 20000)
        words += QStringLiteral("Merry Christmas and a happy new year to everyone ");
    const QString cases[] = {
        words,
        QString(6000, 'W') + ' ' + words, // a first word far wider than the label
        QStringLiteral("Line one\nLine two\n\nLine four ") + words, // line breaks of their own
        QStringLiteral("Short"),
    };
    const auto draw = [](const QString &text, const QFont &font, QSize box, bool centred) {
        QImage image(box.width() + 20, box.height() + 20, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::yellow);
        const QRect rect(QPoint(10, 10), box);
        painter.setClipRect(rect);
        painter.drawText(rect, Qt::TextWordWrap | Qt::AlignTop | (centred ? Qt::AlignHCenter : 0),
                         text);
        return image;
    };
    const struct {
        double points;
        bool bold, centred;
        QSize box;
    } labels[] = {{20, true, true, {783, 40}},
                  {8.25, true, true, {783, 40}},
                  {12, true, false, {206, 16}},
                  {72, false, false, {340, 32}}};
    for (const auto &label : labels) {
        const QFont font = ClassicFont("Tahoma", label.points, label.bold);
        for (const QString &text : cases) {
            const QString shown = VisibleLabelText(text, font, label.box);
            // The same lines, broken at the same places...
            EXPECT_EQ(Lines(shown, font, label.box), Lines(text, font, label.box))
                << label.points << " points, " << text.left(20).toStdString();
            // ... and drawn alike, pixel for pixel.
            EXPECT_TRUE(draw(shown, font, label.box, label.centred) ==
                        draw(text, font, label.box, label.centred))
                << label.points << " points, " << text.left(20).toStdString();
            if (text.size() > 1000) {
                EXPECT_LT(shown.size(), text.size() / 2) << text.left(20).toStdString();
            }
        }
    }
    EXPECT_TRUE(VisibleLabelText(words, ClassicFont("Tahoma", 20, true), {783, 0}).isEmpty());
}

} // namespace
} // namespace glimmer::qt
