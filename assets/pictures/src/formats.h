// Writers for the exact file formats the screen saver ships: 24-bit BMP and multi-size ICO.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

namespace picgen {

// Uncompressed bottom-up 24-bit BMP with a 54-byte header. The file is padded with zero bytes
// to a multiple of four, as classic Windows tools write it.
QByteArray encodeBmp24(const QImage &img);

// ICO container holding one entry per image, smallest first: a 32-bit BMP (with its AND mask)
// below 256 pixels, a PNG from 256 pixels up.
QByteArray encodeIco(const std::vector<QImage> &images);

// Writes bytes to a file, creating its directory; returns false on any failure.
bool writeFile(const QString &path, const QByteArray &bytes);

} // namespace picgen
