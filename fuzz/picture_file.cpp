// Fuzz target: the scene picture loader around Qt's image decoders. Whatever bytes a user's
// scene file holds, the loader gives either nothing or a 32-bit picture inside its size limits,
// and (with libFuzzer's -malloc_limit_mb) no single allocation beyond the memory it allows.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <cstdint>

#include "check.hpp"
#include "picture_file_qt.hpp"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Qt's warnings about refused pictures would drown libFuzzer's own output.
    qputenv("QT_LOGGING_RULES", "qt.gui.imageio*=false");
    // The decoders are there: a small JPEG made here reads back at its size.
    QImage made(40, 30, QImage::Format_RGB32);
    made.fill(qRgb(20, 40, 160));
    QByteArray jpeg;
    QBuffer out(&jpeg);
    CHECK(out.open(QIODevice::WriteOnly) && QImageWriter(&out, "jpeg").write(made));
    QBuffer in(&jpeg);
    CHECK(in.open(QIODevice::ReadOnly));
    const QImage read = glimmer::qt::ReadPicture(in);
    CHECK(read.size() == made.size() && read.format() == QImage::Format_RGB32);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<int>(size));
    QBuffer buffer(&bytes);
    CHECK(buffer.open(QIODevice::ReadOnly));
    const QImage picture = glimmer::qt::ReadPicture(buffer);
    if (picture.isNull())
        return 0;
    // A JPEG with more scan starts than the limit never reaches the decoder.
    if (bytes.startsWith("\xFF\xD8"))
        CHECK(bytes.count("\xFF\xDA") <= glimmer::kMostJpegScans);
    CHECK(picture.format() == QImage::Format_RGB32);
    CHECK(picture.width() > 0 && picture.height() > 0);
    CHECK(picture.width() <= glimmer::kLargestPictureSide);
    CHECK(picture.height() <= glimmer::kLargestPictureSide);
    CHECK(qint64(picture.width()) * picture.height() <= glimmer::qt::LargestPicturePixels());
    // Every pixel is there to be drawn: touch the last row.
    const QRgb *last = reinterpret_cast<const QRgb *>(picture.constScanLine(picture.height() - 1));
    volatile QRgb sink = last[picture.width() - 1];
    (void)sink;
    return 0;
}
