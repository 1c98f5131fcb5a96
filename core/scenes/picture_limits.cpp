// What a scene picture may cost: its size, its file's size and its scans, checked before a decoder
// gets it.
#include "scenes/picture_limits.hpp"

#include <vector>

namespace glimmer {

// The last byte is kept in previous_ between calls, so a pair split across two pieces, FF ending
// one and DA starting the next, still counts as one scan.
void JpegScanCount::Feed(std::string_view bytes) {
    for (const char c : bytes) {
        // fed_ stops at 2, so only the file's first two bytes decide jpeg_, and once that is false
        // it stays false.
        if (fed_ < 2) {
            jpeg_ = jpeg_ && c == (fed_ == 0 ? '\xFF' : '\xD8');
            ++fed_;
        }
        scans_ += previous_ == '\xFF' && c == '\xDA';
        previous_ = c;
    }
}

// The sides are checked before the product is formed: with both at most 16384 it is at most
// 268435456, far inside 64 bits, however large the declared numbers were.
bool PictureSizeFits(std::int64_t width, std::int64_t height, std::int64_t largest_pixels) {
    return width > 0 && height > 0 && width <= kLargestPictureSide &&
           height <= kLargestPictureSide && width * height <= largest_pixels;
}

std::string DeclaredSizeWhy(std::int64_t width, std::int64_t height) {
    return "declared size " + std::to_string(width) + " x " + std::to_string(height);
}

JpegScanCount CountJpegScans(const ReadBytes &read) {
    JpegScanCount count;
    std::vector<char> chunk(std::size_t{1} << 16);
    // Settled is asked before each read, so a file that is no JPEG costs one full chunk at most.
    for (std::size_t got; !count.Settled() && (got = read(chunk.data(), chunk.size())) > 0;)
        count.Feed(std::string_view(chunk.data(), got));
    return count;
}

std::optional<std::string> RefusedUnread(std::optional<std::int64_t> file_size,
                                         const ReadBytes &read) {
    // The size is tested first, so a file over the limit is never read. An unknown size passes on
    // to the scan count.
    if (file_size && *file_size > kLargestPictureFile)
        return "file of " + std::to_string(*file_size) + " bytes";
    // Calling an empty std::function throws, hence the test of read before its use. A count of
    // exactly 100 still passes; 101 is refused.
    if (read && CountJpegScans(read).TooMany())
        return "more than " + std::to_string(kMostJpegScans) + " scans";
    return std::nullopt;
}

std::optional<DeclaredSize> JpegDeclaredSize(const ByteSource &bytes) {
    constexpr int kEnd = -1;
    if (bytes.next() != 0xFF || bytes.next() != 0xD8)
        return std::nullopt;
    // The bound ends the walk even when a file is nothing but small segments.
    for (int markers = 0; markers < 4096; ++markers) {
        int marker = bytes.next();
        if (marker != 0xFF)
            return std::nullopt;
        while (marker == 0xFF)
            marker = bytes.next(); // fill bytes
        if (marker == kEnd || marker == 0xD9 || marker == 0xDA)
            return std::nullopt; // the image's end, or its data, before any frame header
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a length
        const int high = bytes.next(), low = bytes.next();
        if (high == kEnd || low == kEnd)
            return std::nullopt;
        const long length = high << 8 | low;
        // C4, C8 and CC lie within the range of frame markers but start no frame: C4 holds Huffman
        // tables, CC arithmetic coding conditions, and C8 is reserved.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // One byte of sample precision, then height and width, high byte first: 08 02 58 03 20
            // gives 800 x 600.
            int b[5];
            for (int &v : b)
                v = bytes.next();
            if (b[4] == kEnd)
                return std::nullopt;
            return DeclaredSize{static_cast<std::uint32_t>(b[3] << 8 | b[4]),
                                static_cast<std::uint32_t>(b[1] << 8 | b[2])};
        }
        // The length counts its own two bytes, which are already read, so less than 2 is malformed
        // and the rest to skip is length - 2.
        if (length < 2 || !bytes.skip(length - 2))
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace glimmer
