// Covers the pixels a journal noted with a few rectangles, so that a window presents only the
// parts of its screen image that changed.
#pragma once

#include <cstdint>
#include <vector>

#include "common/ports.hpp"
#include "common/types.hpp"

namespace glimmer {

class ChangedArea {
  public:
    // The image's size and its stride in pixels, as the journal's offsets count them.
    void Resize(Size image, std::int32_t stride);
    // Disjoint rectangles inside the image, ordered by rows then columns, covering every pixel
    // the journal noted, in bands: rectangles that share a row of pixels have the same top and
    // height (X11's "YX-banded" clip ordering). The list stays valid until the next call.
    const std::vector<PixelRect> &Cover(const PixelJournal &journal);

    // The image is divided into cells; a cell with a noted pixel is presented whole. Each
    // rectangle costs the display server a little work of its own, so cells are joined into runs
    // along a row of cells across gaps of up to kGapCells clean cells, and a row whose runs are
    // all those of the row above joins that row's band.
    static constexpr std::int32_t kCellWidth = 16;
    static constexpr std::int32_t kCellHeight = 4;
    static constexpr std::int32_t kGapCells = 1;

  private:
    struct Run {
        std::int32_t first, end; // cells first..end-1 of a row
        std::size_t rect;        // the rectangle it belongs to
    };
    Size image_;
    std::int32_t stride_ = 0;
    std::int32_t columns_ = 0, rows_ = 0;
    std::size_t row_words_ = 0;            // words of marks per row of cells
    std::vector<std::uint64_t> marked_;    // a bit per cell: a cell with a noted pixel
    std::vector<std::uint8_t> row_marked_; // a row of cells with one
    std::vector<Run> previous_, current_;
    std::vector<PixelRect> rects_;
};

} // namespace glimmer
