// What a scene picture, a file a user may replace, may cost before the platform's decoder gets it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace glimmer {

// A larger picture file is taken for damage without being read. Scenes are a few hundred kilobytes
// and even an uncompressed picture of the most pixels the loaders take is smaller, while reading
// a file of gigabytes (to count its scans, or to decode it) would keep the saver from answering
// the user's key for minutes.
inline constexpr std::int64_t kLargestPictureFile = std::int64_t{256} << 20;

// The longest side of a picture any loader takes; a larger one is refused before it is decoded.
inline constexpr std::int32_t kLargestPictureSide = 16384;

// A JPEG with more scans than this is taken for one made to keep the decoder busy.
inline constexpr int kMostJpegScans = 100;

// A progressive JPEG is decoded scan by scan, each scan over the whole picture. Real ones have a
// few (libjpeg's own scripts write 6 to 10); a file can be made of thousands of tiny scans that
// keep the decoder busy for minutes on the thread that must answer the user's key. Every start of
// a scan is the byte pair FF DA, which entropy-coded data never holds (its FF bytes are followed
// by 00), so counting the pairs gives at least the number of scans.
//
// Fed a file's bytes from its start, in pieces of any size; a file that does not start as a JPEG
// (FF D8) is never too much.
class JpegScanCount {
  public:
    void Feed(std::string_view bytes);
    // True once the count passed the limit, or the bytes are no JPEG: nothing more need be fed.
    bool Settled() const { return TooMany() || (fed_ >= 2 && !jpeg_); }
    bool TooMany() const { return jpeg_ && scans_ > kMostJpegScans; }
    int Scans() const { return scans_; }

  private:
    int scans_ = 0;
    int fed_ = 0; // bytes fed, counted up to the two that tell a JPEG
    bool jpeg_ = true;
    char previous_ = 0;
};

// Whether a picture of this size may be decoded: neither side empty nor past the longest side,
// and no more pixels than `largest_pixels` (the loader's memory budget).
bool PictureSizeFits(std::int64_t width, std::int64_t height, std::int64_t largest_pixels);

// Why a picture is refused for the size it declares ("declared size 20000 x 10"), for the trace.
std::string DeclaredSizeWhy(std::int64_t width, std::int64_t height);

// A file's bytes from where it stands: fills the buffer and returns how many bytes it put there,
// 0 at the end.
using ReadBytes = std::function<std::size_t(char *buffer, std::size_t size)>;

// Counts the scans of a file's bytes, reading no further than the count needs.
JpegScanCount CountJpegScans(const ReadBytes &read);

// Why a file is refused before any decoder reads it, or nothing: a file larger than
// kLargestPictureFile ("file of N bytes"), whose bytes are then not read at all, or a JPEG with
// too many scans ("more than 100 scans"). `file_size` is the size the system reports, nothing
// where it cannot tell; `read` is empty where the bytes cannot be read ahead of the decoder.
std::optional<std::string> RefusedUnread(std::optional<std::int64_t> file_size,
                                         const ReadBytes &read);

// The bytes of a file, one at a time, and a skip forward over a number of them.
struct ByteSource {
    std::function<int()> next;            // the next byte, or -1 at the end
    std::function<bool(long count)> skip; // false where the skip fails
};

struct DeclaredSize {
    std::uint32_t width = 0, height = 0;
};
// The size a JPEG file's frame header declares, read from its markers without decoding anything
// (a decoder may decode the whole frame before it tells the size). Nothing for a file that does
// not read as a JPEG up to its frame header.
std::optional<DeclaredSize> JpegDeclaredSize(const ByteSource &bytes);

} // namespace glimmer
