// The snowflake field and its animation. The hot loop is written once and instantiated for three
// kinds of surface: none, one reached through calls, and a 32-bit image reached directly.
#include "snow/snowfall.hpp"

#include <algorithm>

#include "common/convert.hpp"
#include "snow/raster_surface.hpp"

namespace glimmer {

namespace {

constexpr int kWarmUpSteps = 50;
constexpr ColorValue kWhite = 0x00FFFFFF;

// Flakes whose pixels are asked for ahead of their turn in the erase pass.
constexpr std::int32_t kEraseAhead = 24;

// No surface: nothing can be read or painted.
struct NoPixels {
    ColorValue Get(std::int32_t, std::int32_t) const { return kInvalidColor; }
    void Set(std::int32_t, std::int32_t, ColorValue) const {}
    void Fetch(std::int32_t, std::int32_t) const {}
};

struct CalledPixels {
    PixelSurface *surface;
    ColorValue Get(std::int32_t x, std::int32_t y) const { return surface->GetPixel(x, y); }
    void Set(std::int32_t x, std::int32_t y, ColorValue c) const { surface->SetPixelV(x, y, c); }
    void Fetch(std::int32_t, std::int32_t) const {}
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
    // The flakes land all over an image larger than the processor's nearer caches: a pixel's
    // memory is asked for some flakes before it is read or written, so that the waits overlap.
    void Fetch(std::int32_t x, std::int32_t y) const {
#if defined(__GNUC__)
        if (InClip(r, x, y))
            __builtin_prefetch(r.pixels + static_cast<std::ptrdiff_t>(y) * r.stride + x, 1);
#endif
    }
};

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
    const ColorValue old = dc ? dc->GetPixel(1, 1) : kInvalidColor;
    if (old == kInvalidColor)
        return color;
    const ColorValue realised = dc->SetPixel(1, 1, color);
    dc->SetPixelV(1, 1, old);
    return realised;
}

void Snowfall::SetInitialSnowPositions(Bool16 DrawInitialParticles) {
    const std::size_t entries = static_cast<std::size_t>(ParticleCount) + 1;
    PartX.assign(entries, 0.0f);
    PartY.assign(entries, 0.0f);
    PartXSpeed.assign(entries, 0.0f);
    PartYSpeed.assign(entries, 0.0f);
    PartColor.assign(entries, 0);
    PartBackColor.assign(entries, 0);

    PixelSurface *const dc = SnowDC;
    const double max_x = MaxX, max_y = MaxY;
    const std::int32_t count = ParticleCount;
    const double x_span = static_cast<double>(MaxXSpeed) - MinXSpeed;
    const double y_span = static_cast<double>(MaxYSpeed) - MinYSpeed;
    for (std::int32_t k = 1; k <= count; ++k) {
        const std::int32_t x = NearestInt(random_.Next() * max_x);
        const std::int32_t y = NearestInt(random_.Next() * max_y);
        PartX[k] = static_cast<float>(x);
        PartY[k] = static_cast<float>(y);

        ColorValue color = kWhite;
        if (!(random_.Next() < 0.3f)) {
            const std::int32_t level = std::min(NearestInt(random_.Next() * 110.0 + 150), 255);
            color = GetRealNearestColor(dc, MakeColor(level, level, level));
        }
        PartColor[k] = color;
        PartBackColor[k] = dc ? dc->GetPixel(x, y) : kInvalidColor;
        PartXSpeed[k] = static_cast<float>(MinXSpeed + x_span * random_.Next());
        PartYSpeed[k] = static_cast<float>(MinYSpeed + y_span * random_.Next());
        if (DrawInitialParticles && dc)
            dc->SetPixelV(x, y, color);
    }
}

template <class Fn> void Snowfall::WithPixels(Fn fn) {
    PixelSurface *const dc = SnowDC;
    if (!dc)
        return fn(NoPixels{});
    if (const auto raster = dc->Raster())
        return fn(DirectPixels{*raster});
    fn(CalledPixels{dc});
}

template <class Pixels> void Snowfall::Erase(Pixels pixels) {
    const float *const part_x = PartX.data(), *const part_y = PartY.data();
    const ColorValue *const back = PartBackColor.data();
    // Last flake first: where flakes overlap, each puts back what was there before it was painted.
    for (std::int32_t k = ParticleCount; k >= 1; --k) {
        if (k > kEraseAhead)
            pixels.Fetch(NearestInt(part_x[k - kEraseAhead]), NearestInt(part_y[k - kEraseAhead]));
        if (back[k] != kInvalidColor)
            pixels.Set(NearestInt(part_x[k]), NearestInt(part_y[k]), back[k]);
    }
}

template <class Pixels> void Snowfall::Step(Pixels pixels, bool draw) {
    const std::int32_t max_x = MaxX, max_y = MaxY, count = ParticleCount;
    if (draw)
        Erase(pixels);

    // Locals, so that the compiler need not reload members after every store into the arrays.
    float *const part_x = PartX.data(), *const part_y = PartY.data();
    float *const speed_x = PartXSpeed.data(), *const speed_y = PartYSpeed.data();
    const ColorValue *const color = PartColor.data();
    ColorValue *const back = PartBackColor.data();
    const float min_vx = MinXSpeed, max_vx = MaxXSpeed, min_vy = MinYSpeed, max_vy = MaxYSpeed;
    const double x_jitter_min = MinXJitter, y_jitter_min = MinYJitter;
    const double x_jitter_span = static_cast<double>(MaxXJitter) - MinXJitter;
    const double y_jitter_span = static_cast<double>(MaxYJitter) - MinYJitter;
    // Surface sizes are far below 2^24, so these bounds are exact as floats and compare exactly.
    const float right = static_cast<float>(max_x), bottom = static_cast<float>(max_y);
    float *const draws = draws_.data();
    // The draws come in chunks that stay in the first-level cache, in the order they are used.
    for (std::int32_t first = 1; first <= count; first += kDrawChunk) {
        const std::int32_t last = std::min(count, first + kDrawChunk - 1);
        random_.Fill(draws, 2 * static_cast<std::size_t>(last - first + 1));
        // Speeds first, in a loop of plain arithmetic that the compiler can vectorise.
        const float *r = draws;
        for (std::int32_t k = first; k <= last; ++k, r += 2) {
            float vx = static_cast<float>(speed_x[k] + x_jitter_min + x_jitter_span * r[0]);
            float vy = static_cast<float>(speed_y[k] + y_jitter_min + y_jitter_span * r[1]);
            SetValueInRange(vx, min_vx, max_vx, kFalse);
            SetValueInRange(vy, min_vy, max_vy, kFalse);
            speed_x[k] = vx;
            speed_y[k] = vy;
        }
        // Then the new places, whose pixels are asked for before any of them is read.
        std::int32_t *const at_x = at_x_.data(), *const at_y = at_y_.data();
        for (std::int32_t k = first; k <= last; ++k) {
            const float vy = speed_y[k];
            float x = part_x[k] + speed_x[k], y = part_y[k] + vy;
            // Flakes off the surface on their way onto it are tracked, not moved.
            if (y > bottom && vy >= 0)
                y = 0;
            else if (y < 0 && vy <= 0)
                y = bottom;
            SetValueInRange(x, 0.0f, right, kTrue);
            part_x[k] = x;
            part_y[k] = y;
            at_x[k - first] = NearestInt(x);
            at_y[k - first] = NearestInt(y);
            pixels.Fetch(at_x[k - first], at_y[k - first]);
        }
        // In flake order: a flake's sample may be the colour a lower-numbered one just painted.
        for (std::int32_t k = first; k <= last; ++k) {
            const std::int32_t px = at_x[k - first], py = at_y[k - first];
            const ColorValue sample = pixels.Get(px, py);
            back[k] = sample;
            if (draw && sample != kInvalidColor)
                pixels.Set(px, py, color[k]);
        }
    }
}

void Snowfall::AnimateSnow(Bool16 DrawParticles) {
    if (Animating)
        return;
    Animating = kTrue;
    WithPixels([&](auto pixels) { Step(pixels, DrawParticles != kFalse); });
    Animating = kFalse;
}

void Snowfall::ClearSnowParticles() {
    if (SnowHidden)
        return;
    WithPixels([&](auto pixels) { Erase(pixels); });
}

void Snowfall::Option1Click() {
    DeleteUsedSnowDC();
    SnowHidden = kTrue;
    const Size client = window_.ClientSize();
    MaxX = client.width - 1;
    MaxY = client.height - 1;
    SnowWnd = &window_;
    SnowDC = window_.AcquireSurface();
    if (timer1_.IsEnabled())
        CommandFallSnowClick();
}

void Snowfall::DeleteUsedSnowDC() {
    if (!SnowDC)
        return;
    ClearSnowParticles();
    window_.ReleaseSurface(SnowDC);
    // A released surface is never touched again; forgetting it keeps a later pass from trying.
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
    trace_.Event("snow.restart", {{"flakes", ParticleCount}});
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
    AnimateSnow(kTrue);
    timer1_.SetEnabled(true);
    Restarting = kFalse;
}

} // namespace glimmer
