// Seeded pseudo-random numbers and value noise so every painted picture is reproducible.
#pragma once

#include <cmath>
#include <cstdint>

namespace picgen {

// SplitMix64: tiny, fast and identical on every platform, unlike std:: distributions.
class Rng {
  public:
    // The seed fixes the whole sequence, so drawing one number more or fewer shifts everything
    // drawn after it.
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    // The state moves on by a fixed odd step and the shifts and multiplications scramble a copy of
    // it. A seed of 0 therefore works, and unsigned overflow simply wraps.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Gives 0 to n - 1: with n = 10 a draw of 0.37 becomes 3. With n = 0 the result is 0.
    int below(int n) { return static_cast<int>(uniform() * n); }
    bool chance(double p) { return uniform() < p; }
    // Sum of uniforms: a cheap bell shape centred on 0 with roughly unit spread.
    double bell() { return (uniform() + uniform() + uniform() - 1.5) * 2.0; }
    // Takes one number from this generator, so forks with the same salt still differ, and the
    // order of forks matters.
    Rng fork(std::uint64_t salt) { return Rng(next() ^ (salt * 0xD1B54A32D192ED03ULL)); }

  private:
    std::uint64_t state_;
};

// Lattice value noise with smooth interpolation; enough for drifts, clouds and ridges.
class Noise {
  public:
    explicit Noise(std::uint64_t seed) : seed_(seed) {}

    // floor, unlike a plain cast, keeps negative positions right: -0.25 lies in cell -1 at 0.75 of
    // its width.
    double at(double x) const {
        const double fx = std::floor(x);
        const double t = smooth(x - fx);
        const auto ix = static_cast<std::int64_t>(fx);
        return lerp(lattice(ix, 0), lattice(ix + 1, 0), t);
    }
    // Blends the four corners of the cell, first along x on both edges and then along y.
    double at(double x, double y) const {
        const double fx = std::floor(x), fy = std::floor(y);
        const double tx = smooth(x - fx), ty = smooth(y - fy);
        const auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
        const double a = lerp(lattice(ix, iy), lattice(ix + 1, iy), tx);
        const double b = lerp(lattice(ix, iy + 1), lattice(ix + 1, iy + 1), tx);
        return lerp(a, b, ty);
    }
    // Fractal sums, normalised to roughly [-1, 1].
    double fbm(double x, int octaves, double gain = 0.5) const {
        double sum = 0, amp = 1, norm = 0;
        for (int i = 0; i < octaves; ++i) {
            // Each octave doubles the frequency and is shifted, so the octaves' lattice points do
            // not all coincide at the origin. Dividing by norm undoes the summed weights: three
            // octaves at gain 0.5 weigh 1.75.
            sum += amp * at(x + i * 17.31);
            norm += amp;
            amp *= gain;
            x *= 2.0;
        }
        return sum / norm;
    }
    double fbm(double x, double y, int octaves, double gain = 0.5) const {
        double sum = 0, amp = 1, norm = 0;
        for (int i = 0; i < octaves; ++i) {
            sum += amp * at(x + i * 17.31, y - i * 9.73);
            norm += amp;
            amp *= gain;
            x *= 2.0;
            y *= 2.0;
        }
        return sum / norm;
    }

  private:
    // Its slope is zero at both 0 and 1, so neighbouring cells join without a crease.
    static double smooth(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
    static double lerp(double a, double b, double t) { return a + (b - a) * t; }
    // A pure hash of seed and position: the order of calls has no influence. The low 24 bits map 0
    // to -1 and the largest value to about 1.
    double lattice(std::int64_t x, std::int64_t y) const {
        std::uint64_t h = seed_ ^ (static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ULL) ^
                          (static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4FULL);
        h = (h ^ (h >> 31)) * 0xBF58476D1CE4E5B9ULL;
        h = (h ^ (h >> 29)) * 0x94D049BB133111EBULL;
        h ^= h >> 32;
        return static_cast<double>(h & 0xFFFFFF) / static_cast<double>(0x7FFFFF) - 1.0;
    }
    std::uint64_t seed_;
};

} // namespace picgen
