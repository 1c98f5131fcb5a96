// Runs the benchmarks' scene for a given number of animation steps and prints a hash of the image
// and the field: snow_instructions.sh counts the instructions of the steps under callgrind, and
// two builds that print the same hash drew exactly the same snow.
#include <cstdio>
#include <cstdlib>

#include "snow_scene.hpp"

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: snow_steps FLAKES STEPS\n");
        return 2;
    }
    const long flakes = std::strtol(argv[1], nullptr, 10),
               steps = std::strtol(argv[2], nullptr, 10);
    if (flakes < 1 || flakes > 10'000'000 || steps < 0) {
        std::fprintf(stderr, "snow_steps: FLAKES 1..10000000, STEPS 0 or more\n");
        return 2;
    }
    static glimmer::bench::Scene scene; // static: 1.9 MB of image is too much for some stacks
    scene.Settle(static_cast<std::int32_t>(flakes));
    for (long i = 0; i < steps; ++i)
        scene.snow.AnimateSnow(glimmer::kTrue);
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    auto mix = [&](const void *data, std::size_t bytes) {
        const auto *p = static_cast<const unsigned char *>(data);
        for (std::size_t i = 0; i < bytes; ++i)
            hash = (hash ^ p[i]) * 0x100000001B3ULL;
    };
    mix(scene.image.data(), scene.image.size() * sizeof(scene.image[0]));
    for (std::int32_t k = 1; k <= scene.snow.ParticleCount; ++k) {
        const glimmer::Snowfall::Flake flake = scene.snow.FlakeAt(k);
        const float f[2] = {flake.x, flake.y};
        const glimmer::ColorValue back = flake.back;
        mix(f, sizeof f);
        mix(&back, sizeof back);
    }
    std::printf("%016llx\n", static_cast<unsigned long long>(hash));
    return 0;
}
