// Scene pictures read through Qt's image decoders, sizes checked before anything is decoded.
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

} // namespace

qint64 LargestPicturePixels() {
    const qint64 megabytes = QImageReader::allocationLimit() > 0 ? QImageReader::allocationLimit()
                                                                 : kFallbackBudgetMegabytes;
    return megabytes * 1024 * 1024 / kBytesPerPixel;
}

QImage ReadPicture(QIODevice &device) {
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
