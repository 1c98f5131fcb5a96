// What a scene picture, a file a user may replace, may cost before the platform's decoder gets it.
#pragma once

#include <cstdint>
#include <string_view>

namespace glimmer {

// A larger picture file is taken for damage without being read. Scenes are a few hundred kilobytes
// and even an uncompressed picture of the most pixels the loaders take is smaller, while reading
// a file of gigabytes (to count its scans, or to decode it) would keep the saver from answering
// the user's key for minutes.
inline constexpr std::int64_t kLargestPictureFile = std::int64_t{256} << 20;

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

} // namespace glimmer
