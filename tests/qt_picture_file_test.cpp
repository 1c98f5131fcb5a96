// Scene pictures read through Qt's decoders: good files in any form come back as 32-bit pictures;
// damaged ones, and ones that declare sizes beyond the limits, come back as nothing.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "picture_file_qt.hpp"

namespace glimmer::qt {
namespace {

QByteArray Encoded(const QImage &image, const char *format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// The same JPEG with other dimensions in its frame header.
QByteArray WithSize(QByteArray jpeg, int width, int height) {
    for (int at = 2; at + 9 < jpeg.size();) {
        const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
        const int length = (static_cast<unsigned char>(jpeg[at + 2]) << 8) |
                           static_cast<unsigned char>(jpeg[at + 3]);
        if (marker == 0xC0 || marker == 0xC2) {
            jpeg[at + 5] = char(height >> 8);
            jpeg[at + 6] = char(height);
            jpeg[at + 7] = char(width >> 8);
            jpeg[at + 8] = char(width);
            return jpeg;
        }
        at += 2 + length;
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

QImage Read(QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadPicture(buffer);
}

TEST(QtPictureFile, GoodPicturesComeBackAs32BitRgb) {
    QImage colour(40, 30, QImage::Format_RGB32);
    colour.fill(qRgb(200, 30, 10));
    QImage grey(40, 30, QImage::Format_Grayscale8);
    grey.fill(90);
    for (const auto &[image, format] : {std::pair{colour, "jpeg"}, std::pair{grey, "jpeg"},
                                        std::pair{colour, "png"}, std::pair{colour, "bmp"}}) {
        const QImage read = Read(Encoded(image, format));
        EXPECT_EQ(read.size(), QSize(40, 30)) << format;
        EXPECT_EQ(read.format(), QImage::Format_RGB32) << format;
    }

    QTemporaryDir dir;
    const QString path = dir.filePath("scene1.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Encoded(colour, "jpeg"));
    file.close();
    EXPECT_EQ(ReadPicture(path).size(), QSize(40, 30));
    EXPECT_TRUE(ReadPicture(dir.filePath("missing.jpg")).isNull());
}

// Files a user may put where a scene belongs that must not hold the saver up: a FIFO (whose
// opening would wait for a writer for good), a folder, a link to itself, and a file of gigabytes
// (sparse here, but read in full it would take minutes from a disk).
TEST(QtPictureFile, WhatIsNoPictureFileIsRefusedUnread) {
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::white);
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.jpg"), folder = dir.filePath("folder.jpg"),
                  loop = dir.filePath("loop.jpg"), huge = dir.filePath("huge.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(QFile::link(loop, loop));
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Encoded(small, "jpeg"));
    ASSERT_TRUE(file.resize(kLargestPictureFile + 1));
    file.close();
    for (const QString &path : {fifo, folder, loop, huge})
        EXPECT_TRUE(ReadPicture(path).isNull()) << path.toStdString();
}

TEST(QtPictureFile, DamagedAndOversizedPicturesComeBackAsNothing) {
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::white);
    const QByteArray jpeg = Encoded(small, "jpeg");
    const int side = kLargestPictureSide;
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"text", "no picture here\n"},
        {"header only", jpeg.left(20)},
        {"a side beyond the limit", WithSize(jpeg, side + 1, 30)},
        {"both sides at the limit, too many pixels", WithSize(jpeg, side, side)},
        {"more pixels than the budget", WithSize(jpeg, 8192, 8192)},
        {"no width", WithSize(jpeg, 0, 30)},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(Read(c.bytes).isNull()) << c.what;
}

// A progressive JPEG whose last scan is repeated: each copy makes the decoder go over the whole
// picture once more.
QByteArray WithRepeatedLastScan(int copies) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(qRgb(10, 120, 200));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    EXPECT_TRUE(writer.write(image));
    const qsizetype last_scan = jpeg.lastIndexOf("\xFF\xDA");
    const qsizetype end = jpeg.lastIndexOf("\xFF\xD9");
    EXPECT_TRUE(last_scan > 0 && end > last_scan);
    const QByteArray scan = jpeg.mid(last_scan, end - last_scan);
    return jpeg.left(end) + scan.repeated(copies) + jpeg.mid(end);
}

TEST(QtPictureFile, AJpegMadeOfManyScansIsRefusedBeforeDecoding) {
    EXPECT_EQ(Read(WithRepeatedLastScan(20)).size(), QSize(64, 48));
    EXPECT_TRUE(Read(WithRepeatedLastScan(kMostJpegScans)).isNull());

    // The count starts where the device stands and leaves it there.
    QByteArray bytes = "ahead" + WithRepeatedLastScan(kMostJpegScans);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(5);
    EXPECT_TRUE(ReadPicture(buffer).isNull());
    EXPECT_EQ(buffer.pos(), 5);
}

} // namespace
} // namespace glimmer::qt
