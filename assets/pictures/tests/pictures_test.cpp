// Checks the committed built-in pictures have exactly the formats the screen saver loads.
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QString>
#include <cstdint>
#include <gtest/gtest.h>
#include <set>

namespace {

// Checks the picture files below a repository root fixed at build time, both as raw bytes and as
// decoded images. The integer readers take little-endian fields straight from the file, so the
// header checks do not depend on Qt's decoders, while difference and spread judge the decoded
// pixels. A file that cannot be opened reads as an empty array, so each loop first asserts a size
// or a non-null image, which ends the test before any field is indexed.
const QString kRoot = QStringLiteral(GLIMMERFALL_REPO_ROOT);

QByteArray readAll(const QString &rel) {
    QFile f(kRoot + "/" + rel);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The casts matter where char is signed: a byte of 0xF0 would otherwise widen to a negative number
// and spoil the upper bits. The caller makes sure that at + 1 is inside the array.
std::uint32_t u16(const QByteArray &b, int at) {
    return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8);
}

std::uint32_t u32(const QByteArray &b, int at) { return u16(b, at) | (u16(b, at + 2) << 16); }

// Signed, because a BMP height may be negative, which would mean rows stored top-down.
std::int32_t s32(const QByteArray &b, int at) { return static_cast<std::int32_t>(u32(b, at)); }

// Mean absolute per-channel difference of two images of the same size.
double difference(const QImage &a, const QImage &b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    // Dividing by three channels means that pictures 6 apart in red alone score 2, and pictures 6
    // apart in all channels score 6.
    return sum / (3.0 * a.width() * a.height());
}

// Distance between the darkest and the brightest gray value. Two extreme pixels are enough for a
// high result, so it only catches pictures that are nearly uniform.
double spread(const QImage &img) {
    double lo = 255, hi = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const double v = qGray(img.pixel(x, y));
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    return hi - lo;
}

struct BmpCase {
    QString path;
    int width, height;
    qsizetype bytes;
};

std::vector<BmpCase> bmpCases() {
    // The sizes include row padding and the final alignment: 153 pixels take 460 bytes a row, 115
    // rows make 52900, and 54 header bytes plus 2 at the end give 52956.
    std::vector<BmpCase> cases = {{"resources/start.bmp", 800, 600, 1440056},
                                  {"resources/preview.bmp", 153, 115, 52956}};
    for (int i = 1; i <= 10; ++i)
        cases.push_back({QString("resources/thumb%1.bmp").arg(i), 50, 38, 5832});
    return cases;
}

TEST(PicturesBuiltin, BmpFilesAreUncompressed24BitBottomUpWithExactSize) {
    for (const BmpCase &c : bmpCases()) {
        SCOPED_TRACE(c.path.toStdString());
        const QByteArray b = readAll(c.path);
        // An assertion rather than an expectation, since the header reads below would run past the
        // end of a short file.
        ASSERT_EQ(b.size(), c.bytes);
        EXPECT_EQ(b.left(2), QByteArray("BM"));
        EXPECT_EQ(u32(b, 2), static_cast<std::uint32_t>(b.size()));
        EXPECT_EQ(u32(b, 10), 54u);
        EXPECT_EQ(u32(b, 14), 40u);
        EXPECT_EQ(s32(b, 18), c.width);
        EXPECT_EQ(s32(b, 22), c.height); // positive: rows stored bottom-up
        EXPECT_EQ(u16(b, 26), 1u);
        EXPECT_EQ(u16(b, 28), 24u);
        EXPECT_EQ(u32(b, 30), 0u);
        // Integer division rounds up to a multiple of four: 50 pixels give 153 / 4 * 4 = 152.
        const qsizetype stride = (c.width * 3 + 3) / 4 * 4;
        EXPECT_GE(b.size(), 54 + stride * c.height);
        const QImage img = QImage::fromData(b, "BMP");
        ASSERT_EQ(img.size(), QSize(c.width, c.height));
        EXPECT_GT(spread(img), 60) << "picture is nearly flat";
    }
}

TEST(PicturesBuiltin, ScenesAreTenDistinct800x600Jpegs) {
    // Equal files collapse into one element, so ten hashes at the end prove that no scene was
    // stored twice under different numbers.
    std::set<QByteArray> hashes;
    for (int i = 1; i <= 10; ++i) {
        const QString path = QString("data/BMP/scene%1.jpg").arg(i);
        SCOPED_TRACE(path.toStdString());
        const QByteArray b = readAll(path);
        ASSERT_GT(b.size(), 1000);
        // A JPEG starts with the marker FF D8, and FF opens the next marker.
        EXPECT_EQ(b.left(3), QByteArray("\xFF\xD8\xFF", 3));
        const QImage img = QImage::fromData(b, "JPEG");
        ASSERT_EQ(img.size(), QSize(800, 600));
        EXPECT_GT(spread(img), 100);
        hashes.insert(QCryptographicHash::hash(b, QCryptographicHash::Sha256));
    }
    EXPECT_EQ(hashes.size(), 10u);
}

TEST(PicturesBuiltin, EachThumbnailShowsItsOwnScene) {
    std::vector<QImage> small;
    for (int i = 1; i <= 10; ++i) {
        const QImage scene = QImage::fromData(readAll(QString("data/BMP/scene%1.jpg").arg(i)));
        ASSERT_FALSE(scene.isNull());
        // Repeats the size and the scaling mode with which the generator makes thumbnails. A
        // changed mode there has to be changed here too, or the differences below grow.
        small.push_back(scene.scaled(50, 38, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    for (int i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i);
        const QImage thumb = QImage::fromData(readAll(QString("resources/thumb%1.bmp").arg(i)));
        ASSERT_EQ(thumb.size(), QSize(50, 38));
        const double own = difference(thumb, small[static_cast<std::size_t>(i - 1)]);
        // Not zero, because the thumbnail comes from the painted scene and this copy from its
        // JPEG, which is lossy.
        EXPECT_LT(own, 6.0);
        for (int j = 1; j <= 10; ++j) {
            if (j != i) {
                // The fixed limit alone could pass for two similar scenes with swapped thumbnails,
                // so the own scene must also be the closest of the ten.
                EXPECT_LT(own, difference(thumb, small[static_cast<std::size_t>(j - 1)]));
            }
        }
    }
}

// The sizes stand in the order of the file's entries, since the test compares them by index.
struct IcoCase {
    QString path;
    std::vector<int> sizes;
};

TEST(PicturesBuiltin, IconFilesHoldEverySizeAsValidEntries) {
    for (const IcoCase &c : {IcoCase{"resources/glimmerfall.ico", {16, 24, 32, 48, 64, 256}},
                             IcoCase{"resources/feedback.ico", {16, 32, 48, 256}}}) {
        SCOPED_TRACE(c.path.toStdString());
        const QByteArray b = readAll(c.path);
        ASSERT_GE(b.size(), 6);
        EXPECT_EQ(u16(b, 0), 0u);
        EXPECT_EQ(u16(b, 2), 1u);
        ASSERT_EQ(u16(b, 4), c.sizes.size());
        ASSERT_GE(b.size(), static_cast<qsizetype>(6 + 16 * c.sizes.size()));
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            // Directory entries are 16 bytes each after the 6-byte header, so entry 2 starts at
            // 38.
            const int e = static_cast<int>(6 + 16 * i);
            const int size = c.sizes[i];
            // A directory entry writes 256 as 0.
            EXPECT_EQ(static_cast<std::uint8_t>(b[e]), size % 256);
            EXPECT_EQ(static_cast<std::uint8_t>(b[e + 1]), size % 256);
            EXPECT_EQ(u16(b, e + 6), 32u);
            const std::uint32_t length = u32(b, e + 8), offset = u32(b, e + 12);
            // Widening the offset before the addition keeps the sum from wrapping at 32 bits where
            // qsizetype has 64, so a wild offset fails here.
            ASSERT_LE(static_cast<qsizetype>(offset) + length, b.size());
            const QByteArray entry = b.mid(offset, length);
            // Windows reads PNG entries from 256 pixels up, bitmaps below.
            EXPECT_EQ(entry.startsWith("\x89PNG"), size >= 256);
            if (entry.startsWith("\x89PNG")) {
                EXPECT_EQ(QImage::fromData(entry, "PNG").size(), QSize(size, size));
            } else {
                // BMP entry: the header height counts the colour rows and the AND mask.
                EXPECT_EQ(u32(entry, 0), 40u);
                EXPECT_EQ(s32(entry, 4), size);
                EXPECT_EQ(s32(entry, 8), 2 * size);
                EXPECT_EQ(u16(entry, 14), 32u);
                // One bit a pixel in rows padded to 4 bytes: size 48 has 8 x 48 = 384 mask bytes,
                // and the entry is 40 + 9216 + 384 = 9640 long.
                const qsizetype mask = (size + 31) / 32 * 4 * size;
                EXPECT_EQ(length, 40 + size * size * 4 + mask);
            }
        }
    }
}

TEST(PicturesBuiltin, PngIconsAndDocumentationSheetsDecode) {
    // A width of 0 marks the documentation sheets, which only have to decode.
    const struct {
        const char *path;
        int width, height;
    } cases[] = {
        {"resources/glimmerfall-16.png", 16, 16},    {"resources/glimmerfall-32.png", 32, 32},
        {"resources/glimmerfall-48.png", 48, 48},    {"resources/glimmerfall-24.png", 24, 24},
        {"resources/glimmerfall-64.png", 64, 64},    {"resources/glimmerfall-128.png", 128, 128},
        {"resources/glimmerfall-256.png", 256, 256}, {"resources/feedback-16.png", 16, 16},
        {"resources/feedback-32.png", 32, 32},       {"docs/pictures/scenes.png", 0, 0},
        {"docs/pictures/builtin.png", 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const QImage img = QImage::fromData(readAll(c.path), "PNG");
        ASSERT_FALSE(img.isNull());
        if (c.width > 0) {
            EXPECT_EQ(img.size(), QSize(c.width, c.height));
            // Icons need transparency around their shape; the sheets are painted on opaque images
            // and are exempt.
            EXPECT_TRUE(img.hasAlphaChannel());
        }
    }
}

} // namespace
