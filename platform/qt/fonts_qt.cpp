// Loading of the classic faces from fonts-wine.
#include "fonts_qt.hpp"

#include <QFont>
#include <QFontDatabase>
#include <QString>

namespace glimmer::qt {

void LoadClassicFonts() {
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char *file :
         {"/usr/share/wine/fonts/ms_sans_serif.ttf", "/usr/share/wine/fonts/tahoma.ttf",
          "/usr/share/wine/fonts/tahomabd.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    // Where a face is missing, the closest one at hand.
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
    QFont::insertSubstitution("Tahoma", "DejaVu Sans");
}

} // namespace glimmer::qt
