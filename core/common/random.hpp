// The saver's random source: xoshiro128+ giving uniform 32-bit floats in [0, 1).
#pragma once

#include <array>
#include <cstdint>

#include "ports/system.hpp"

namespace glimmer {

class FastRandom final : public RandomSource {
  public:
    explicit FastRandom(std::uint64_t seed);
    // Seeded from the system's entropy and the clock, for a real run.
    static std::uint64_t FreshSeed();

    float Next() override { return ToUnitFloat(NextBits()); }
    // The same numbers as count calls of Next. The generator's steps depend on each other and
    // run one by one; their conversion to floats runs in a loop of its own, which the compiler
    // vectorises.
    void Fill(float *out, std::size_t count) override {
        std::array<std::uint32_t, 256> bits;
        while (count > 0) {
            const std::size_t n = count < bits.size() ? count : bits.size();
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 8
#endif
            for (std::size_t i = 0; i < n; ++i)
                bits[i] = NextBits();
            for (std::size_t i = 0; i < n; ++i)
                out[i] = ToUnitFloat(bits[i]);
            out += n;
            count -= n;
        }
    }

  private:
    static std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
    // The top 24 bits: every float k / 2^24 is exact, and 1.0 is never reached.
    static float ToUnitFloat(std::uint32_t bits) {
        return static_cast<float>(bits >> 8) * 0x1.0p-24f;
    }
    std::uint32_t NextBits() {
        const std::uint32_t result = s_[0] + s_[3];
        const std::uint32_t t = s_[1] << 9;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = Rotl(s_[3], 11);
        return result;
    }

    std::array<std::uint32_t, 4> s_{};
};

} // namespace glimmer
