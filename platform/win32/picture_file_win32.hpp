// Pictures decoded by the Windows Imaging Component into 32-bit images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scenes/picture_limits.hpp"

namespace glimmer::win32 {

// A top-down image of 0xFFRRGGBB words (the byte order of a 32-bit DIB).
struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;
    bool Empty() const { return pixels.empty(); }
};

// Decodes the file's first frame; an empty picture when the file is missing, cannot be decoded
// or declares a size beyond kLargestPictureSide, or is a JPEG of more than kMostJpegScans scans, or
// is larger than kLargestPictureFile. why says what went wrong.
Picture DecodePicture(const std::string &path, std::string &why);

} // namespace glimmer::win32
