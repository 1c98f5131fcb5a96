// Scene pictures read through Qt's image decoders, sizes and scans checked before anything is
// decoded.
#include "picture_file_qt.hpp"

#include <QFile>
#include <QImageReader>
#include <QSize>
#include <string_view>

#include "regular_file_posix.hpp"
#include "scenes/picture_limits.hpp"

namespace glimmer::qt {

namespace {

constexpr qint64 kBytesPerPixel = 4;             // QImage::Format_RGB32
constexpr qint64 kFallbackBudgetMegabytes = 128; // Qt 6's own default, for when it sets none

bool Fits(const QSize &size) {
    return PictureSizeFits(size.width(), size.height(), LargestPicturePixels());
}

// Whether the bytes from where the device stands are refused before they are decoded; the device
// is left where it stood. A sequential device can be read only once, by the decoder.
bool RefusedBeforeDecoding(QIODevice &device) {
    if (device.isSequential())
        return false;
    const qint64 start = device.pos();
    const bool refused =
        RefusedUnread(device.size() - start, [&device](char *buffer, std::size_t room) {
            const qint64 got = device.read(buffer, static_cast<qint64>(room));
            return got > 0 ? static_cast<std::size_t>(got) : std::size_t{0};
        }).has_value();
    device.seek(start);
    return refused;
}

} // namespace

qint64 LargestPicturePixels() {
    const qint64 megabytes = QImageReader::allocationLimit() > 0 ? QImageReader::allocationLimit()
                                                                 : kFallbackBudgetMegabytes;
    return megabytes * 1024 * 1024 / kBytesPerPixel;
}

QImage ReadPicture(QIODevice &device) {
    if (RefusedBeforeDecoding(device))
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
    return ReadPicture(QFile::encodeName(path).toStdString());
}

QImage ReadPicture(const std::string &native_path) {
    std::string why;
    const int fd = posix::OpenRegularFile(native_path.c_str(), why);
    if (fd < 0)
        return {};
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    return ReadPicture(file);
}

} // namespace glimmer::qt
