// The count of a JPEG file's scan starts.
#include "scenes/picture_limits.hpp"

namespace glimmer {

void JpegScanCount::Feed(std::string_view bytes) {
    for (const char c : bytes) {
        if (fed_ < 2) {
            jpeg_ = jpeg_ && c == (fed_ == 0 ? '\xFF' : '\xD8');
            ++fed_;
        }
        scans_ += previous_ == '\xFF' && c == '\xDA';
        previous_ = c;
    }
}

} // namespace glimmer
