// The classic Windows faces the programs' layouts were made for.
#pragma once

namespace glimmer::qt {

// Makes "MS Sans Serif" and Tahoma (regular and bold) known to Qt from Debian's fonts-wine files,
// which are metric-compatible with the originals but not registered with fontconfig. Where the
// files are missing, Qt falls back to a close sans face.
void LoadClassicFonts();

} // namespace glimmer::qt
