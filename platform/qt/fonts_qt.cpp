// Loading of the classic faces from fonts-wine, and the faces that set each classic face request.
#include "fonts_qt.hpp"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>

#include "common/convert.hpp"

namespace glimmer::qt {

namespace {

// The bold face for both bold "MS Sans Serif" and bold Tahoma; Liberation Sans Bold where it is
// missing (a little wider, but bold).
const QStringList kBoldSans = {"DejaVu Sans Condensed", "Liberation Sans"};

// "MS Sans Serif" from fonts-wine has bitmaps for 96 dots per inch only. Above a device pixel
// ratio of 1 its glyphs would keep their small size inside text laid out at the finer grid, so the
// outline face that stands in where it is missing takes its place.
bool HighDpi() { return qGuiApp && qGuiApp->devicePixelRatio() > 1; }

} // namespace

void LoadClassicFonts() {
    // Application fonts belong to the application object: a later one (tests make several) loads
    // them again.
    static bool done = false;
    if (done || !QCoreApplication::instance())
        return;
    done = true;
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] { done = false; });
    // Not tahomabd.ttf: its outlines are the regular face's, so its bold would not look bold.
    for (const char *file :
         {"/usr/share/wine/fonts/ms_sans_serif.ttf", "/usr/share/wine/fonts/tahoma.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    // Where a face is missing, the closest one at hand.
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
    QFont::insertSubstitution("Tahoma", "DejaVu Sans Condensed");
}

QFont ClassicFont(std::string_view family, double points, bool bold) {
    LoadClassicFonts();
    const QString name = QString::fromUtf8(family.data(), static_cast<int>(family.size()));
    QFont font;
    if (bold && (name == "MS Sans Serif" || name == "Tahoma"))
        font.setFamilies(kBoldSans);
    else if (name == "Arial" || (name == "MS Sans Serif" && HighDpi()))
        font.setFamilies({"Liberation Sans"});
    else
        font.setFamilies({name});
    font.setPixelSize(std::max(1, NearestInt(points * 96.0 / 72.0)));
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QString VisibleLabelText(const QString &text, const QFont &font, QSize box) {
    if (box.width() <= 0 || box.height() <= 0)
        return {};
    // drawText puts its lines this far apart (a negative leading brings them closer): a lower
    // bound of each line's top keeps every line that may show.
    const qreal leading = std::min<qreal>(0, QFontMetricsF(font).leading());
    // A first guess of what the box holds, doubled until two lines start below it. The first of
    // them is kept: the last line shown must not end the text, where drawText would count its
    // trailing blanks in its width and centre it half a blank further left. The line after it is
    // laid out too, so that the kept lines are broken as in the whole text.
    qsizetype guess = 64 + qsizetype{box.width()} * (box.height() / 4 + 2);
    for (;;) {
        if (guess >= text.size())
            return text;
        QString part = text.left(guess);
        part.replace('\n', QChar::LineSeparator); // as drawText reads a line break
        QTextLayout layout(part, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal top = 0;
        qsizetype end = -1;
        int hidden_lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(box.width());
            if (top >= box.height()) {
                ++hidden_lines;
                if (hidden_lines == 2)
                    end = line.textStart();
                if (hidden_lines == 3)
                    break;
            }
            top += line.height() + leading;
        }
        layout.endLayout();
        if (hidden_lines == 3)
            return text.left(end);
        guess *= 2;
    }
}

QFont MessageBoxFont() { return ClassicFont("Tahoma", 8, false); }

} // namespace glimmer::qt
