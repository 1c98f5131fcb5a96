// Speed of the snowfall: one animation step at several field sizes and a whole restart, on an
// in-memory 800 x 600 screen image, with a count of heap allocations inside the measured loop.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "common/random.hpp"
#include "snow/raster_surface.hpp"
#include "snow/snowfall.hpp"

namespace {

std::atomic<long> g_allocations{0};

} // namespace

// Every allocation of the program is counted; GCC cannot see that new and delete below pair up.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace glimmer;

class BenchWindow : public Window {
  public:
    explicit BenchWindow(PixelSurface *surface) : surface_(surface) {}
    void Show() override {}
    void ShowPointer(bool) override {}
    Size ClientSize() const override { return {800, 600}; }
    void ProcessPendingEvents() override {}
    PixelSurface *AcquireSurface() override { return surface_; }
    void ReleaseSurface(PixelSurface *) override {}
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
        : image(800 * 600), surface(RasterView{image.data(), 800, 0, 0, 800, 600}),
          window(&surface), random(2026), snow(window, timer, random, trace) {
        for (std::size_t i = 0; i < image.size(); ++i) // a dark gradient, like a night sky
            image[i] = 0xFF000000u | static_cast<std::uint32_t>(i / 800 / 5) << 16 |
                       static_cast<std::uint32_t>(i % 800 / 8);
        snow.Wind = 3, snow.Weight = 5, snow.RandomDirections = 5;
        snow.SetSpeed();
        snow.Option1Click();
    }
    std::vector<std::uint32_t> image;
    RasterSurface surface;
    BenchWindow window;
    BenchTimer timer;
    FastRandom random;
    Trace trace;
    Snowfall snow;
};

void Step(benchmark::State &state) {
    Scene scene;
    scene.snow.ParticleCount = static_cast<std::int32_t>(state.range(0));
    scene.snow.SetInitialSnowPositions(kFalse);
    for (int i = 0; i < 100; ++i) // let the field settle into the steady state
        scene.snow.AnimateSnow(kTrue);
    const long before = g_allocations.load();
    for (auto _ : state)
        scene.snow.AnimateSnow(kTrue);
    const long allocations = g_allocations.load() - before;
    if (allocations != 0)
        state.SkipWithError("the animation step allocated");
    state.counters["allocs"] = static_cast<double>(allocations);
    // Seconds per flake and step; printed with an SI suffix, so "5.1n" reads 5.1 ns.
    state.counters["per_flake_step"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Step)->Arg(2000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void Restart(benchmark::State &state) {
    Scene scene;
    scene.snow.FlakeCount = 2000;
    for (auto _ : state)
        scene.snow.CommandFallSnowClick();
}
BENCHMARK(Restart)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
