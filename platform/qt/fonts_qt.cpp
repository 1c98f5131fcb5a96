// Loading of the classic faces from fonts-wine.
#include "fonts_qt.hpp"

#include <QFontDatabase>
#include <QString>

namespace glimmer::qt {

void LoadClassicFonts() {
    for (const char *file :
         {"/usr/share/wine/fonts/ms_sans_serif.ttf", "/usr/share/wine/fonts/tahoma.ttf",
          "/usr/share/wine/fonts/tahomabd.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
}

} // namespace glimmer::qt
