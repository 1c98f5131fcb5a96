// The classic Windows faces the programs' layouts were made for, and the faces that set them here.
#pragma once

#include <QFont>
#include <QSize>
#include <QString>
#include <string_view>

namespace glimmer::qt {

// Makes "MS Sans Serif" and Tahoma known to Qt from Debian's fonts-wine files, which have the
// originals' metrics but are not registered with fontconfig. Once per process; ClassicFont calls
// it itself.
void LoadClassicFonts();

// The face that sets a classic face request ("MS Sans Serif", "Tahoma", "Arial"; regular or bold)
// at the given point size, in pixels at 96 dots per inch, rounded as the classic system rounds a
// point size to a pixel height. The faces are chosen for the originals' advance widths, so that a
// caption takes the room it was laid out for:
// - "MS Sans Serif" is fonts-wine's bitmap face, with the original's pixel widths;
// - Tahoma is fonts-wine's Tahoma;
// - bold "MS Sans Serif" and bold Tahoma are DejaVu Sans Condensed Bold: fonts-wine's Tahoma Bold
//   has Tahoma Bold's widths but the regular face's thin strokes, and the bitmap face has no bold
//   at all. DejaVu Sans Condensed Bold sets text within a few per cent of Tahoma Bold's widths and
//   of the classic emboldened bitmap face's (each character one pixel wider than the regular one);
// - Arial is Liberation Sans, which has Arial's metrics.
// Any other family is asked for as it is.
QFont ClassicFont(std::string_view family, double points, bool bold);

// The part of a label's text that can show in a box of this size, set in this font from the
// box's top, broken at word boundaries as QPainter::drawText does with Qt::TextWordWrap: the text
// up to the end of the first line that begins below the box. Drawn in that box, it gives the same
// pixels as the whole text, however long that is, and only it is laid out.
QString VisibleLabelText(const QString &text, const QFont &font, QSize box);

// The classic message-box font, Tahoma 8 points: the message boxes' lines fit an 800 x 600 screen
// as they did on the original system.
QFont MessageBoxFont();

} // namespace glimmer::qt
