// The snowflake field and its animation. The hot loop is written once and instantiated for three
// kinds of surface: none, a buffer of any format reached pixel by pixel, and a buffer of
// 0xFFRRGGBB words reached directly.
#include "snow/snowfall.hpp"

#include <algorithm>

#include "common/convert.hpp"
#include "snow/raster_surface.hpp"

namespace glimmer {

namespace {

constexpr int kWarmUpSteps = 50;
constexpr ColorValue kWhite = 0x00FFFFFF;

// Flakes whose pixels are asked for ahead of their turn when samples are read from an image.
constexpr std::int32_t kSampleAhead = 16;

// No surface: nothing can be read or painted.
struct NoPixels {
    ColorValue Get(std::int32_t, std::int32_t) const { return kInvalidColor; }
    void Set(std::int32_t, std::int32_t, ColorValue) const {}
};

struct DirectPixels {
    RasterView r;
    ColorValue Get(std::int32_t x, std::int32_t y) const {
        return InClip(r, x, y) ? FromPixel(PixelAt(r, x, y)) : kInvalidColor;
    }
    void Set(std::int32_t x, std::int32_t y, ColorValue c) const {
        if (InClip(r, x, y))
            WritePixel(r, x, y, ToPixel(c));
    }
};

// The probe of GetRealNearestColor: what the pixel shows once painted in the colour, put back.
template <class Pixels> ColorValue RealisedColor(Pixels pixels, ColorValue color) {
    const ColorValue old = pixels.Get(1, 1);
    if (old == kInvalidColor)
        return color;
    pixels.Set(1, 1, color);
    const ColorValue realised = pixels.Get(1, 1);
    pixels.Set(1, 1, old);
    return realised;
}

bool SameImage(const RasterView &a, const RasterView &b) {
    return a.pixels == b.pixels && a.stride == b.stride && a.clip_left == b.clip_left &&
           a.clip_top == b.clip_top && a.clip_right == b.clip_right &&
           a.clip_bottom == b.clip_bottom;
}

// Asks for the memory of an image's pixel ahead of its use: the flakes land all over an image
// larger than the processor's nearer caches, so that the waits overlap.
inline void FetchPixel(const std::uint32_t *pixel) {
#if defined(__GNUC__)
    __builtin_prefetch(pixel, 1);
#else
    (void)pixel;
#endif
}

// The bounds of a move, taken once per step.
struct MoveBounds {
    float min_vx, max_vx, min_vy, max_vy;
    double x_jitter_min, y_jitter_min, x_jitter_span, y_jitter_span;
    // Surface sizes are far below 2^24, so these bounds are exact as floats and compare exactly.
    float right, bottom;
};

// New speeds and places of n flakes from two draws each, and the pixels of the places: plain
// arithmetic with no pixel access and no branch, over arrays that do not overlap, which the
// compiler vectorises.
void MoveFlakes(std::int32_t n, float *__restrict part_x, float *__restrict part_y,
                float *__restrict speed_x, float *__restrict speed_y, std::int32_t *__restrict at_x,
                std::int32_t *__restrict at_y, const float *__restrict r, const MoveBounds b) {
    for (std::int32_t i = 0; i < n; ++i) {
        float vx = static_cast<float>(speed_x[i] + b.x_jitter_min + b.x_jitter_span * r[2 * i]);
        float vy = static_cast<float>(speed_y[i] + b.y_jitter_min + b.y_jitter_span * r[2 * i + 1]);
        Snowfall::SetValueInRange(vx, b.min_vx, b.max_vx, kFalse);
        Snowfall::SetValueInRange(vy, b.min_vy, b.max_vy, kFalse);
        speed_x[i] = vx;
        speed_y[i] = vy;
        float x = part_x[i] + vx, y = part_y[i] + vy;
        // Flakes off the surface on their way onto it are tracked, not moved.
        const bool below = (y > b.bottom) & (vy >= 0), above = (y < 0) & (vy <= 0);
        y = below ? 0.0f : (above ? b.bottom : y);
        Snowfall::SetValueInRange(x, 0.0f, b.right, kTrue);
        part_x[i] = x;
        part_y[i] = y;
        at_x[i] = NearestInt(x);
        at_y[i] = NearestInt(y);
    }
}

} // namespace

Snowfall::Snowfall(Window &window, Timer &timer1, RandomSource &random, const Trace &trace)
    : window_(window), timer1_(timer1), random_(random), trace_(trace) {}

void Snowfall::SetSpeed() {
    const float w = Wind, g = Weight, r = RandomDirections;
    // Every 16-bit input gives exact results here in 32-bit floats.
    MinXSpeed = w / 2 - (r / 4) / 2;
    MaxXSpeed = w / 2 + (r / 4) / 2;
    MinYSpeed = g / 2 - (r / 4) / 2;
    MaxYSpeed = g / 2 + (r / 4) / 2;
    MinXJitter = MinYJitter = -0.1f;
    MaxXJitter = MaxYJitter = 0.1f;
}

ColorValue Snowfall::GetRealNearestColor(PixelSurface *dc, ColorValue color) {
    if (!dc)
        return color;
    return RealisedColor(BufferPixels{dc->Pixels()}, color);
}

void Snowfall::SetInitialSnowPositions(Bool16 DrawInitialParticles) {
    const std::size_t entries = static_cast<std::size_t>(ParticleCount) + 1;
    PartX.assign(entries, 0.0f);
    PartY.assign(entries, 0.0f);
    PartXSpeed.assign(entries, 0.0f);
    PartYSpeed.assign(entries, 0.0f);
    PartColor.assign(entries, 0);
    PartBackColor.assign(entries, 0);
    PartOffset.assign(entries, -1);
    sampled_ = false;

    const double max_x = MaxX, max_y = MaxY;
    const std::int32_t count = ParticleCount;
    const double x_span = static_cast<double>(MaxXSpeed) - MinXSpeed;
    const double y_span = static_cast<double>(MaxYSpeed) - MinYSpeed;
    WithPixels([&](auto pixels) {
        for (std::int32_t k = 1; k <= count; ++k) {
            const std::int32_t x = NearestInt(random_.Next() * max_x);
            const std::int32_t y = NearestInt(random_.Next() * max_y);
            PartX[k] = static_cast<float>(x);
            PartY[k] = static_cast<float>(y);

            ColorValue color = kWhite;
            if (!(random_.Next() < 0.3f)) {
                const std::int32_t level = std::min(NearestInt(random_.Next() * 110.0 + 150), 255);
                color = RealisedColor(pixels, MakeColor(level, level, level));
            }
            PartColor[k] = color;
            PartBackColor[k] = pixels.Get(x, y);
            PartXSpeed[k] = static_cast<float>(MinXSpeed + x_span * random_.Next());
            PartYSpeed[k] = static_cast<float>(MinYSpeed + y_span * random_.Next());
            if (DrawInitialParticles)
                pixels.Set(x, y, color);
        }
    });
}

template <class Fn> void Snowfall::WithPixels(Fn fn) {
    PixelSurface *const dc = SnowDC;
    if (!dc)
        return fn(NoPixels{});
    const PixelBuffer buffer = dc->Pixels();
    if (!buffer.pixels)
        return fn(NoPixels{});
    PixelJournal *const journal = written_.JournalFor(*dc, buffer);
    if (buffer.format == PixelFormat::Xrgb8888)
        fn(DirectPixels{RasterOf(buffer, journal)});
    else
        fn(BufferPixels{buffer, journal});
    written_.Present(*dc);
}

Snowfall::Flake Snowfall::FlakeAt(std::int32_t k) const {
    return Flake{PartX[k], PartY[k], PartXSpeed[k], PartYSpeed[k], PartColor[k], PartBackColor[k]};
}

void Snowfall::SetFlake(std::int32_t k, const Flake &flake) {
    PartX[k] = flake.x, PartY[k] = flake.y;
    PartXSpeed[k] = flake.vx, PartYSpeed[k] = flake.vy;
    PartColor[k] = flake.color, PartBackColor[k] = flake.back;
    sampled_ = false;
}

template <class Pixels> void Snowfall::Erase(Pixels pixels) {
    const float *const part_x = PartX.data(), *const part_y = PartY.data();
    const ColorValue *const back = PartBackColor.data();
    // Last flake first: where flakes overlap, each puts back what was there before it was painted.
    for (std::int32_t k = ParticleCount; k >= 1; --k) {
        if (back[k] != kInvalidColor)
            pixels.Set(NearestInt(part_x[k]), NearestInt(part_y[k]), back[k]);
    }
}

void Snowfall::EraseRaster(const RasterView &view) {
    if (!sampled_ || !SameImage(view, sampled_view_))
        return Erase(DirectPixels{view});
    // The flakes lie where their samples were read, in the same image: a flake with a saved
    // colour is put back at the offset it was read from, with no clip test or rounding again.
    const std::int32_t *const offset = PartOffset.data();
    const ColorValue *const back = PartBackColor.data();
    std::uint32_t *const pixels = view.pixels;
    PixelJournal *const journal = view.journal;
    for (std::int32_t k = ParticleCount; k >= 1; --k) {
        const std::int32_t at = offset[k];
        if (at < 0)
            continue;
        pixels[at] = ToPixel(back[k]);
        if (journal)
            journal->Note(at);
    }
}

void Snowfall::Move(std::int32_t first, std::int32_t last, const float *draws) {
    const MoveBounds bounds{MinXSpeed,
                            MaxXSpeed,
                            MinYSpeed,
                            MaxYSpeed,
                            MinXJitter,
                            MinYJitter,
                            static_cast<double>(MaxXJitter) - MinXJitter,
                            static_cast<double>(MaxYJitter) - MinYJitter,
                            static_cast<float>(MaxX),
                            static_cast<float>(MaxY)};
    MoveFlakes(last - first + 1, PartX.data() + first, PartY.data() + first,
               PartXSpeed.data() + first, PartYSpeed.data() + first, at_x_.data(), at_y_.data(),
               draws, bounds);
}

template <class Pixels> void Snowfall::Step(Pixels pixels, bool draw) {
    const std::int32_t count = ParticleCount;
    if (draw)
        Erase(pixels);
    ColorValue *const back = PartBackColor.data();
    const ColorValue *const color = PartColor.data();
    float *const draws = draws_.data();
    // The draws come in chunks that stay in the first-level cache, in the order they are used.
    for (std::int32_t first = 1; first <= count; first += kDrawChunk) {
        const std::int32_t last = std::min(count, first + kDrawChunk - 1);
        random_.Fill(draws, 2 * static_cast<std::size_t>(last - first + 1));
        Move(first, last, draws);
        // In flake order: a flake's sample may be the colour a lower-numbered one just painted.
        for (std::int32_t k = first; k <= last; ++k) {
            const std::int32_t px = at_x_[k - first], py = at_y_[k - first];
            const ColorValue sample = pixels.Get(px, py);
            back[k] = sample;
            if (draw && sample != kInvalidColor)
                pixels.Set(px, py, color[k]);
        }
    }
}

void Snowfall::StepRaster(const RasterView &view, bool draw) {
    const std::int32_t count = ParticleCount;
    if (draw)
        EraseRaster(view);
    ColorValue *const back = PartBackColor.data();
    const ColorValue *const color = PartColor.data();
    std::int32_t *const offset = PartOffset.data();
    std::uint32_t *const pixels = view.pixels;
    PixelJournal *const journal = view.journal;
    const std::uint32_t stride = static_cast<std::uint32_t>(view.stride);
    float *const draws = draws_.data();
    for (std::int32_t first = 1; first <= count; first += kDrawChunk) {
        const std::int32_t last = std::min(count, first + kDrawChunk - 1);
        random_.Fill(draws, 2 * static_cast<std::size_t>(last - first + 1));
        Move(first, last, draws);
        // The offsets of the new places, -1 where the pixel lies outside the clip.
        for (std::int32_t k = first; k <= last; ++k) {
            const std::int32_t x = at_x_[k - first], y = at_y_[k - first];
            const std::int32_t at = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(y) * stride + static_cast<std::uint32_t>(x));
            offset[k] = InClip(view, x, y) ? at : -1;
        }
        for (std::int32_t k = first; k < std::min(last + 1, first + kSampleAhead); ++k)
            FetchPixel(pixels + std::max(offset[k], 0));
        // In flake order: a flake's sample may be the colour a lower-numbered one just painted.
        for (std::int32_t k = first; k <= last; ++k) {
            if (k + kSampleAhead <= last)
                FetchPixel(pixels + std::max(offset[k + kSampleAhead], 0));
            const std::int32_t at = offset[k];
            if (at < 0) {
                back[k] = kInvalidColor;
                continue;
            }
            back[k] = FromPixel(pixels[at]);
            if (draw) {
                pixels[at] = ToPixel(color[k]);
                if (journal)
                    journal->Note(at);
            }
        }
    }
    sampled_view_ = view;
    sampled_ = true;
}

void Snowfall::AnimateSnow(Bool16 DrawParticles) {
    if (Animating)
        return;
    Animating = kTrue;
    WithPixels([&](auto pixels) {
        if constexpr (std::is_same_v<decltype(pixels), DirectPixels>)
            StepRaster(pixels.r, DrawParticles != kFalse);
        else
            Step(pixels, DrawParticles != kFalse);
    });
    Animating = kFalse;
}

void Snowfall::ClearSnowParticles() {
    if (SnowHidden)
        return;
    WithPixels([&](auto pixels) {
        if constexpr (std::is_same_v<decltype(pixels), DirectPixels>)
            EraseRaster(pixels.r);
        else
            Erase(pixels);
    });
}

void Snowfall::Option1Click() {
    DeleteUsedSnowDC();
    SnowHidden = kTrue;
    const Size client = window_.ClientSize();
    MaxX = client.width - 1;
    MaxY = client.height - 1;
    SnowWnd = &window_;
    SnowDC = window_.DrawingSurface();
    if (timer1_.IsEnabled())
        CommandFallSnowClick();
}

void Snowfall::DeleteUsedSnowDC() {
    if (!SnowDC)
        return;
    ClearSnowParticles();
    // A surface let go of is never touched again; forgetting it keeps a later pass from trying.
    SnowDC = nullptr;
}

void Snowfall::CommandFallSnowClick() {
    if (Restarting)
        return;
    Restarting = kTrue;
    timer1_.SetEnabled(false);
    ClearSnowParticles();
    SnowHidden = kFalse;
    ParticleCount = FlakeCount < 0 ? 500 : FlakeCount;
    trace_.Event<"snow.restart">({{"flakes", ParticleCount}});
    SetInitialSnowPositions(kFalse);
    for (int step = 0; step < kWarmUpSteps; ++step) {
        AnimateSnow(kFalse);
        window_.ProcessPendingEvents();
    }
    // Falling flakes one surface height above it, rising ones one below: the fall starts on an
    // empty surface.
    const double height = static_cast<double>(MaxY) + 1;
    for (std::int32_t k = 1; k <= ParticleCount; ++k) {
        const float v = PartYSpeed[k];
        const int sign = v > 0 ? 1 : (v < 0 ? -1 : 0);
        PartY[k] = static_cast<float>(PartY[k] - sign * height);
    }
    sampled_ = false;
    AnimateSnow(kTrue);
    timer1_.SetEnabled(true);
    Restarting = kFalse;
}

} // namespace glimmer
