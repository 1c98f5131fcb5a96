// The classic Windows faces the programs' layouts were made for.
#pragma once

namespace glimmer::qt {

// Makes "MS Sans Serif" and Tahoma (regular and bold) known to Qt from Debian's fonts-wine files,
// which are metric-compatible with the originals but not registered with fontconfig; Arial is
// Liberation Sans. Where the files are missing, a close sans face stands in. Once per process.
void LoadClassicFonts();

} // namespace glimmer::qt
