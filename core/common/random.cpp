// Seeding of the saver's random source.
#include "common/random.hpp"

#include <chrono>
#include <random>

namespace glimmer {

namespace {

std::uint64_t SplitMix64(std::uint64_t &state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

} // namespace

FastRandom::FastRandom(std::uint64_t seed) {
    // SplitMix64 spreads any seed, 0 included, over a state that is never all zero.
    for (std::size_t i = 0; i < s_.size(); i += 2) {
        const std::uint64_t v = SplitMix64(seed);
        s_[i] = static_cast<std::uint32_t>(v);
        s_[i + 1] = static_cast<std::uint32_t>(v >> 32);
    }
}

std::uint64_t FastRandom::FreshSeed() {
    std::random_device device;
    const auto now =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return (static_cast<std::uint64_t>(device()) << 32) ^ device() ^ now;
}

} // namespace glimmer
