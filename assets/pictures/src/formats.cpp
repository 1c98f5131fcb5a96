// Writers for the exact file formats the screen saver ships: 24-bit BMP and multi-size ICO.
#include "formats.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdint>

namespace picgen {

namespace {

// Builds complete BMP and ICO files in memory and puts byte arrays on disk. Both encoders append
// to one growing array through the little-endian helpers, so the order of the calls is the file
// layout, and a size or offset must be known before it is written. They share the 40-byte info
// header. Nothing reaches the disk until a caller hands the finished bytes to writeFile.
void put16(QByteArray &out, std::uint16_t v) {
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
}

void put32(QByteArray &out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The height goes in positive, which tells readers that rows run bottom-up; that is why both
// encoders walk y downwards.
void putInfoHeader(QByteArray &out, int width, int height, int bits, std::uint32_t imageSize) {
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);
    put16(out, static_cast<std::uint16_t>(bits));
    put32(out, 0); // BI_RGB
    put32(out, imageSize);
    put32(out, 2835); // 72 dpi
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
}

} // namespace

QByteArray encodeBmp24(const QImage &source) {
    const QImage img = source.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    // Each row must fill a multiple of four bytes: 50 pixels need 150 bytes and take 152.
    const int stride = (w * 3 + 3) & ~3;
    const std::uint32_t pixels = static_cast<std::uint32_t>(stride * h);
    // The outer remainder turns 4 into 0 for a file already aligned. For 50 x 38, pixels is 5776,
    // 54 + 5776 leaves 2, so two bytes follow and the file has 5832.
    const std::uint32_t tail = (4 - (54 + pixels) % 4) % 4;
    const std::uint32_t fileSize = 54 + pixels + tail;
    QByteArray out;
    out.reserve(static_cast<int>(fileSize));
    out.append("BM", 2);
    put32(out, fileSize);
    put32(out, 0);
    put32(out, 54);
    // The tail counts as image data here, so the header's image size plus 54 equals the file size.
    putInfoHeader(out, w, h, 24, pixels + tail);
    for (int y = h - 1; y >= 0; --y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            out.append(static_cast<char>(qBlue(line[x])));
            out.append(static_cast<char>(qGreen(line[x])));
            out.append(static_cast<char>(qRed(line[x])));
        }
        out.append(QByteArray(stride - w * 3, '\0'));
    }
    out.append(QByteArray(static_cast<int>(tail), '\0'));
    return out;
}

QByteArray encodeIco(const std::vector<QImage> &images) {
    // Entries are encoded before the directory is written, because the directory needs each one's
    // length and offset.
    std::vector<QByteArray> entries;
    for (const QImage &source : images) {
        const QImage img = source.convertToFormat(QImage::Format_ARGB32);
        const int w = img.width(), h = img.height();
        if (w >= 256) {
            // The large entry PNG-compressed, as Windows reads it since Vista: 256 x 256 as a
            // bitmap would be a quarter of a megabyte.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            img.save(&buffer, "PNG");
            entries.push_back(png);
            continue;
        }
        // Mask rows are padded to 32 bits: a width of 16 takes 4 bytes, 48 takes 8.
        const int maskStride = ((w + 31) / 32) * 4;
        QByteArray e;
        // Height is doubled: the colour rows are followed by the 1-bit AND mask.
        putInfoHeader(e, w, h * 2, 32, static_cast<std::uint32_t>(w * h * 4 + maskStride * h));
        for (int y = h - 1; y >= 0; --y) {
            const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                e.append(static_cast<char>(qBlue(line[x])));
                e.append(static_cast<char>(qGreen(line[x])));
                e.append(static_cast<char>(qRed(line[x])));
                e.append(static_cast<char>(qAlpha(line[x])));
            }
        }
        for (int y = h - 1; y >= 0; --y) {
            const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
            // A set bit means transparent, with the leftmost pixel in the highest bit: x = 10 sets
            // 0x20 in byte 1.
            QByteArray row(maskStride, '\0');
            for (int x = 0; x < w; ++x)
                if (qAlpha(line[x]) < 128)
                    row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
            e.append(row);
        }
        entries.push_back(e);
    }
    QByteArray out;
    put16(out, 0);
    put16(out, 1); // icon
    put16(out, static_cast<std::uint16_t>(images.size()));
    // Image data starts after the 6-byte header and 16 bytes per entry, so six images put the
    // first at 102.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int w = images[i].width(), h = images[i].height();
        // The field is one byte wide, so 256 does not fit and is written as 0.
        out.append(static_cast<char>(w >= 256 ? 0 : w));
        out.append(static_cast<char>(h >= 256 ? 0 : h));
        out.append('\0'); // no palette
        out.append('\0');
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<std::uint32_t>(entries[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(entries[i].size());
    }
    for (const QByteArray &e : entries)
        out.append(e);
    return out;
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    // The result is not needed: if the directory is missing, opening the file fails.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

} // namespace picgen
