// The benchmarks' scene: the snowfall on an in-memory 800 x 600 screen image with a night-sky
// gradient, the default wind, weight and randomness, and a fixed seed.
#pragma once

#include <cstdint>
#include <vector>

#include "common/random.hpp"
#include "snow/raster_surface.hpp"
#include "snow/snowfall.hpp"

namespace glimmer::bench {

class BenchWindow : public Window {
  public:
    explicit BenchWindow(PixelSurface *surface) : surface_(surface) {}
    void Show() override {}
    void SetPointerShown(bool) override {}
    Size ClientSize() const override { return {800, 600}; }
    void ProcessPendingEvents() override {}
    PixelSurface *DrawingSurface() override { return surface_; }
    void EndProgram() override {}

  private:
    PixelSurface *surface_;
};

class BenchTimer : public Timer {
  public:
    void SetEnabled(bool on) override { on_ = on; }
    bool IsEnabled() const override { return on_; }

  private:
    bool on_ = false;
};

struct Scene {
    Scene()
        : image(800 * 600), surface(WholeImage(image.data(), 800, {800, 600})), window(&surface),
          random(2026), snow(window, timer, random, trace) {
        for (std::size_t i = 0; i < image.size(); ++i) // a dark gradient, like a night sky
            image[i] = 0xFF000000u | static_cast<std::uint32_t>(i / 800 / 5) << 16 |
                       static_cast<std::uint32_t>(i % 800 / 8);
        snow.Wind = 3, snow.Weight = 5, snow.RandomDirections = 5;
        snow.SetSpeed();
        snow.Option1Click();
    }
    // A field of the given size, settled into the steady state of a running saver.
    void Settle(std::int32_t flakes) {
        snow.ParticleCount = flakes;
        snow.SetInitialSnowPositions(kFalse);
        for (int i = 0; i < 100; ++i)
            snow.AnimateSnow(kTrue);
    }
    std::vector<std::uint32_t> image;
    MemorySurface surface;
    BenchWindow window;
    BenchTimer timer;
    FastRandom random;
    Trace trace;
    Snowfall snow;
};

} // namespace glimmer::bench
