// The snow engine: the snowflake field, its motion, and drawing it straight onto the saver
// window's screen surface.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "common/trace.hpp"
#include "common/types.hpp"
#include "ports/system.hpp"
#include "ports/window.hpp"
#include "snow/changed_area.hpp"
#include "snow/raster_surface.hpp"

namespace glimmer {

class Snowfall {
  public:
    Snowfall(Window &window, Timer &timer1, RandomSource &random, const Trace &trace);

    // The saver window's snow settings, 16-bit as read from the store. FlakeCount is read afresh
    // by every restart; the others only by SetSpeed.
    std::int16_t Wind = 0;
    std::int16_t Weight = 0;
    std::int16_t RandomDirections = 0;
    std::int16_t FlakeCount = 0;

    // The field. Flakes are numbered 1..ParticleCount; entry 0 of every array is never used.
    std::int32_t ParticleCount = 0;
    float MinXSpeed = 0, MaxXSpeed = 0, MinYSpeed = 0, MaxYSpeed = 0;
    float MinXJitter = 0, MaxXJitter = 0, MinYJitter = 0, MaxYJitter = 0;
    std::int32_t MaxX = 0;
    std::int32_t MaxY = 0;
    PixelSurface *SnowDC = nullptr; // nullptr: no surface, every read gives kInvalidColor
    Window *SnowWnd = nullptr;

    Bool16 SnowHidden = kFalse;
    Bool16 Animating = kFalse;
    Bool16 Restarting = kFalse;

    // Speed and jitter bounds from Wind, Weight and RandomDirections; once per run.
    void SetSpeed();
    // Re-creates and fills the field with ParticleCount flakes.
    void SetInitialSnowPositions(Bool16 DrawInitialParticles);
    // The colour the surface really shows for a requested one, probed at pixel (1, 1).
    static ColorValue GetRealNearestColor(PixelSurface *dc, ColorValue color);

    // Clamp (SwapMaxMin False) or wrap onto the opposite bound (True); both tests strict.
    template <class Lo, class Hi>
    static void SetValueInRange(float &value, Lo RangeMin, Hi RangeMax, Bool16 SwapMaxMin) {
        // Exact comparisons: float against float directly, anything else in double.
        using Common = std::conditional_t<std::is_same_v<Lo, float> && std::is_same_v<Hi, float>,
                                          float, double>;
        const Common v = value;
        const float low = static_cast<float>(RangeMin), high = static_cast<float>(RangeMax);
        // Selects rather than branches: speeds meet their bounds too often, and too
        // unpredictably, for a branch in the hot loop.
        const float above = v > static_cast<Common>(RangeMax) ? (SwapMaxMin ? low : high) : value;
        value = v < static_cast<Common>(RangeMin) ? (SwapMaxMin ? high : low) : above;
    }

    // One animation step; with False nothing is restored or painted.
    void AnimateSnow(Bool16 DrawParticles);
    // Puts back the pixels under all flakes, unless they are hidden.
    void ClearSnowParticles();
    // Lets go of any old surface, measures the window and takes its surface.
    void Option1Click();
    // Erases the flakes and lets go of the surface.
    void DeleteUsedSnowDC();
    // Restarts the fall with a fresh field: 50 unpainted warm-up steps, then the first painted.
    void CommandFallSnowClick();
    void OnTimer1() { AnimateSnow(kTrue); }

    // One flake of the field, as the six arrays hold it.
    struct Flake {
        float x = 0, y = 0, vx = 0, vy = 0;
        ColorValue color = 0, back = kInvalidColor;
    };
    // Entries of every array: ParticleCount + 1 once the field was created.
    std::size_t FieldEntries() const { return PartX.size(); }
    Flake FlakeAt(std::int32_t k) const;
    // Places flake k as given; the next erase pass puts back its `back` where it now lies.
    void SetFlake(std::int32_t k, const Flake &flake);
    // The pixels written and not yet presented: every pass that writes presents them at its end.
    const PixelJournal &Unpresented() const { return written_.Journal(); }

  private:
    // Only the engine moves flakes: the image offsets it keeps for the erase pass stay true.
    std::vector<float> PartX, PartY, PartXSpeed, PartYSpeed;
    std::vector<ColorValue> PartColor, PartBackColor;
    // Where each flake's sample was read in the image of sampled_view_: -1 where nothing could be
    // read. Valid only while sampled_ is set; a step on another kind of surface, a placement or a
    // shift of the flakes clears it, and the erase pass then works from the positions.
    std::vector<std::int32_t> PartOffset;
    RasterView sampled_view_{};
    bool sampled_ = false;

    template <class Pixels> void Step(Pixels pixels, bool draw);
    void StepRaster(const RasterView &view, bool draw);
    template <class Pixels> void Erase(Pixels pixels);
    void EraseRaster(const RasterView &view);
    // Runs fn over the surface's pixels, then presents what it wrote.
    template <class Fn> void WithPixels(Fn fn);
    // New speeds and places of flakes first..last, from two draws each.
    void Move(std::int32_t first, std::int32_t last, const float *draws);

    Window &window_;
    Timer &timer1_;
    RandomSource &random_;
    const Trace &trace_;
    WrittenPixels written_;
    static constexpr std::int32_t kDrawChunk = 512; // flakes per batch of random draws
    std::array<float, 2 * kDrawChunk> draws_{};
    std::array<std::int32_t, kDrawChunk> at_x_{}, at_y_{}; // the pixels of a chunk's new places
};

} // namespace glimmer
