// Covering changed pixels with rectangles.
#include "snow/changed_area.hpp"

#include <algorithm>
#include <bit>

namespace glimmer {

void ChangedArea::Resize(Size image, std::int32_t stride) {
    image_ = image;
    stride_ = stride;
    columns_ = image.width > 0 ? (image.width + kCellWidth - 1) / kCellWidth : 0;
    rows_ = image.height > 0 ? (image.height + kCellHeight - 1) / kCellHeight : 0;
    row_words_ = (static_cast<std::size_t>(columns_) + 63) / 64;
    marked_.assign(row_words_ * static_cast<std::size_t>(rows_), 0);
    row_marked_.assign(static_cast<std::size_t>(rows_), 0);
    previous_.reserve(static_cast<std::size_t>(columns_));
    current_.reserve(static_cast<std::size_t>(columns_));
}

const std::vector<PixelRect> &ChangedArea::Cover(const PixelJournal &journal) {
    rects_.clear();
    if (columns_ == 0 || rows_ == 0 || stride_ <= 0)
        return rects_;
    // A multiplication instead of a division per pixel (tens of thousands at high flake counts),
    // made exact by a correction: the estimate is off by at most one row.
    const double per_row = 1.0 / stride_;
    for (std::size_t i = 0; i < journal.count; ++i) {
        const auto offset = static_cast<std::int64_t>(journal.offsets[i]);
        auto y = static_cast<std::int64_t>(static_cast<double>(offset) * per_row);
        if (y * stride_ > offset)
            --y;
        else if ((y + 1) * stride_ <= offset)
            ++y;
        const auto x = static_cast<std::int32_t>(offset - y * stride_);
        if (x >= image_.width || y >= image_.height)
            continue;
        const auto row = static_cast<std::int32_t>(y / kCellHeight);
        const auto column = static_cast<std::size_t>(x / kCellWidth);
        marked_[static_cast<std::size_t>(row) * row_words_ + column / 64] |= std::uint64_t{1}
                                                                             << (column % 64);
        row_marked_[static_cast<std::size_t>(row)] = 1;
    }
    previous_.clear();
    for (std::int32_t row = 0; row < rows_; ++row) {
        current_.clear();
        if (row_marked_[static_cast<std::size_t>(row)]) {
            row_marked_[static_cast<std::size_t>(row)] = 0;
            // Marked cells only, a word of 64 at a time: most cells are clean.
            std::uint64_t *const words =
                marked_.data() + static_cast<std::size_t>(row) * row_words_;
            for (std::size_t w = 0; w < row_words_; ++w) {
                for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
                    const auto c = static_cast<std::int32_t>(w * 64) + std::countr_zero(bits);
                    if (!current_.empty() && c - current_.back().end <= kGapCells)
                        current_.back().end = c + 1;
                    else
                        current_.push_back({c, c + 1, 0});
                }
                words[w] = 0;
            }
        }
        // A row of cells whose runs are those of the row above, all of them, extends that band
        // of rectangles downwards; any other row starts a band of its own. Every rectangle of a
        // band then has the same top and height, so that the display server may take the cover
        // as it is (a banded clip) instead of sorting it into bands itself.
        const bool same_band = !current_.empty() && current_.size() == previous_.size() &&
                               std::equal(current_.begin(), current_.end(), previous_.begin(),
                                          [](const Run &a, const Run &b) {
                                              return a.first == b.first && a.end == b.end;
                                          });
        for (std::size_t i = 0; i < current_.size(); ++i) {
            Run &run = current_[i];
            if (same_band) {
                run.rect = previous_[i].rect;
                rects_[run.rect].height =
                    std::min((row + 1) * kCellHeight, image_.height) - rects_[run.rect].top;
                continue;
            }
            run.rect = rects_.size();
            const std::int32_t left = run.first * kCellWidth, top = row * kCellHeight;
            rects_.push_back({left, top, std::min(run.end * kCellWidth, image_.width) - left,
                              std::min(top + kCellHeight, image_.height) - top});
        }
        previous_.swap(current_);
    }
    // Rectangles were opened band by band, left to right: ordered by their tops, then lefts.
    return rects_;
}

void BandCover::Resize(Size image, std::int32_t stride) {
    image_ = image;
    stride_ = stride;
    const auto bands = image.height > 0 && image.width > 0
                           ? static_cast<std::size_t>((image.height + kBandRows - 1) / kBandRows)
                           : 0;
    left_.assign(bands, image.width);
    right_.assign(bands, -1);
    rects_.reserve(bands);
}

const std::vector<PixelRect> &BandCover::Cover(const PixelJournal &journal) {
    rects_.clear();
    if (left_.empty() || stride_ <= 0)
        return rects_;
    for (std::size_t i = 0; i < journal.count; ++i) {
        const auto offset = static_cast<std::int64_t>(journal.offsets[i]);
        const auto y = static_cast<std::int32_t>(offset / stride_);
        const auto x = static_cast<std::int32_t>(offset % stride_);
        if (x >= image_.width || y >= image_.height)
            continue;
        const auto band = static_cast<std::size_t>(y / kBandRows);
        left_[band] = std::min(left_[band], x);
        right_[band] = std::max(right_[band], x);
    }
    for (std::size_t band = 0; band < left_.size(); ++band) {
        if (right_[band] < 0)
            continue;
        const auto top = static_cast<std::int32_t>(band) * kBandRows;
        rects_.push_back({left_[band], top, right_[band] - left_[band] + 1,
                          std::min(kBandRows, image_.height - top)});
        left_[band] = image_.width;
        right_[band] = -1;
    }
    return rects_;
}

PixelJournal *WrittenPixels::JournalFor(const PixelSurface &surface, const PixelBuffer &buffer) {
    if (surface.Cover() == PresentCover::None)
        return nullptr;
    if (space_.empty()) { // on the first use: a surface that presents nothing needs no room
        space_.resize(kCapacity);
        journal_ = PixelJournal{space_.data(), space_.size()};
    }
    const Size image{buffer.width, buffer.height};
    if (image != image_ || buffer.stride != stride_) {
        // Offsets into another image mean nothing here; the window shows the new one whole.
        journal_.Clear();
        image_ = image;
        stride_ = buffer.stride;
        cells_.Resize(image_, stride_);
        bands_.Resize(image_, stride_);
    }
    return &journal_;
}

void WrittenPixels::Present(PixelSurface &surface) {
    if (journal_.count == 0 && !journal_.overflowed)
        return;
    if (journal_.overflowed) {
        whole_.assign(1, PixelRect{0, 0, image_.width, image_.height});
        surface.Present(whole_);
    } else if (surface.Cover() == PresentCover::Bands) {
        surface.Present(bands_.Cover(journal_));
    } else if (surface.Cover() == PresentCover::Cells) {
        surface.Present(cells_.Cover(journal_));
    }
    journal_.Clear();
}

} // namespace glimmer
