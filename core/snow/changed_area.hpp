// Covers the pixels a journal noted with a few rectangles, so that a window presents only the
// parts of its screen image that changed: in cells (ChangedArea, for display servers that take a
// clip of many rectangles cheaply) or in bands of rows (BandCover, for one copy per band).
#pragma once

#include <cstdint>
#include <vector>

#include "common/types.hpp"
#include "ports/window.hpp"
#include "snow/raster_surface.hpp"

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

// One rectangle per band of kBandRows rows that holds a noted pixel, from the band's leftmost to
// its rightmost noted pixel: each costs one copy, and where every copy costs the window system
// about as much as the pixels it moves (Wine's GDI), a few long ones beat many small ones.
class BandCover {
  public:
    // The image's size and its stride in pixels, as the journal's offsets count them.
    void Resize(Size image, std::int32_t stride);
    // Rectangles ordered from the top band down, each inside the image and kBandRows high (the
    // last band as high as the image leaves it). The list stays valid until the next call.
    const std::vector<PixelRect> &Cover(const PixelJournal &journal);

    static constexpr std::int32_t kBandRows = 8;

  private:
    Size image_;
    std::int32_t stride_ = 0;
    std::vector<std::int32_t> left_, right_; // per band; right_ -1 where nothing was noted
    std::vector<PixelRect> rects_;
};

// What was written into a surface's image since it was last presented, and its presenting: the
// rectangles each window system takes best, the whole image when the journal ran over.
class WrittenPixels {
  public:
    // Where the writes into this buffer of the surface are noted; nullptr for a surface that
    // presents nothing.
    PixelJournal *JournalFor(const PixelSurface &surface, const PixelBuffer &buffer);
    // Puts what was noted on the surface's window and forgets it; nothing when nothing was noted.
    void Present(PixelSurface &surface);
    // The pixels noted since the last Present, in the order they were written.
    const PixelJournal &Journal() const { return journal_; }

    static constexpr std::size_t kCapacity = 1 << 18;

  private:
    std::vector<std::uint32_t> space_;
    PixelJournal journal_;
    Size image_;
    std::int32_t stride_ = 0;
    ChangedArea cells_;
    BandCover bands_;
    std::vector<PixelRect> whole_;
};

} // namespace glimmer
