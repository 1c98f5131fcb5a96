// Scene pictures read through Qt's image decoders, sizes and scans checked before anything is
// decoded.
#include "picture_file.hpp"

#include <QFile>
#include <QImageReader>
#include <QSize>

namespace glimmer::qt {

namespace {

constexpr qint64 kBytesPerPixel = 4;             // QImage::Format_RGB32
constexpr qint64 kFallbackBudgetMegabytes = 128; // Qt 6's own default, for when it sets none

bool Fits(const QSize &size) {
    return size.isValid() && !size.isEmpty() && size.width() <= kLargestPictureSide &&
           size.height() <= kLargestPictureSide &&
           qint64(size.width()) * size.height() <= LargestPicturePixels();
}

// A progressive JPEG is decoded scan by scan, each scan over the whole picture. Real ones have a
// few (libjpeg's own scripts write 6 to 10); a file can be made of thousands of tiny scans that
// keep the decoder busy for minutes on the thread that must answer the user's key. Every start of
// a scan is the byte pair FF DA, which entropy-coded data never holds (its FF bytes are followed
// by 00), so counting the pairs gives at least the number of scans.
bool TooManyScans(QIODevice &device) {
    if (device.isSequential() || device.peek(2) != QByteArray("\xFF\xD8", 2))
        return false;
    const qint64 start = device.pos();
    int scans = 0;
    char previous = 0;
    for (QByteArray chunk; scans <= kMostJpegScans && !(chunk = device.read(1 << 16)).isEmpty();)
        for (const char c : chunk) {
            scans += previous == '\xFF' && c == '\xDA';
            previous = c;
        }
    device.seek(start);
    return scans > kMostJpegScans;
}

} // namespace

qint64 LargestPicturePixels() {
    const qint64 megabytes = QImageReader::allocationLimit() > 0 ? QImageReader::allocationLimit()
                                                                 : kFallbackBudgetMegabytes;
    return megabytes * 1024 * 1024 / kBytesPerPixel;
}

QImage ReadPicture(QIODevice &device) {
    if (TooManyScans(device))
        return {};
    QImageReader reader(&device);
    if (!Fits(reader.size()))
        return {};
    const QImage image = reader.read();
    // A decoder may deliver another size than its header declared.
    if (image.isNull() || !Fits(image.size()))
        return {};
    return image.convertToFormat(QImage::Format_RGB32); // null when memory runs out
}

QImage ReadPicture(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ReadPicture(file);
}

} // namespace glimmer::qt
