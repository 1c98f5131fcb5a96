// Reads the scene pictures, files a user may replace, with limits that keep a damaged or hostile
// file from taking the program's memory.
#pragma once

#include <QImage>
#include <QtGlobal>
#include <string>

#include "scenes/picture_limits.hpp"

class QIODevice;
class QString;

namespace glimmer::qt {

// The most pixels a picture may have: as many as fit, at the 4 bytes a pixel the window keeps, in
// the memory Qt's decoders may take for one image (QImageReader::allocationLimit). A picture that
// decodes small (one bit or one byte a pixel) must not grow past it when it is converted.
qint64 LargestPicturePixels();

// The picture as a 32-bit RGB image; a null image when the bytes are no picture Qt can decode, or
// the picture declares or decodes to a size beyond the limits above, or holds more scans than
// kMostJpegScans.
QImage ReadPicture(QIODevice &device);
QImage ReadPicture(const QString &path);
// The same for a path in the system's own bytes, which need not be UTF-8.
QImage ReadPicture(const std::string &native_path);

} // namespace glimmer::qt
