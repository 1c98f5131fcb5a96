// Speed of the snowfall: one animation step at several field sizes and a whole restart, on an
// in-memory 800 x 600 screen image, with a count of heap allocations inside the measured loop.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "snow_scene.hpp"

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

using bench::Scene;

void Step(benchmark::State &state) {
    Scene scene;
    scene.Settle(static_cast<std::int32_t>(state.range(0)));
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
