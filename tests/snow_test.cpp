// The snowflake field and its animation, on fake surfaces with controlled random draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

#include "fakes.hpp"
#include "snow/changed_area.hpp"
#include "snow/raster_surface.hpp"
#include "snow/snowfall.hpp"

namespace glimmer {
namespace {

using test::FakeSurface;
using test::FakeTimer;
using test::FakeWindow;
using test::ScriptedRandom;

// The three channels differ from one another, while flakes are grey with equal channels, so a
// background pixel can never be mistaken for a flake.
constexpr ColorValue kBackground = 0x00402010;

struct Rig {
    explicit Rig(int w = 800, int h = 600, std::vector<float> script = {})
        : surface(w, h, kBackground), window({w, h}, &surface), random(std::move(script)),
          snow(window, timer, random, trace) {
        snow.Wind = 3, snow.Weight = 5, snow.RandomDirections = 5;
        surface.notes = &snow.Unpresented();
    }
    FakeSurface surface;
    FakeWindow window;
    FakeTimer timer;
    ScriptedRandom random;
    Trace trace;
    Snowfall snow;

    // A field of given flakes with no speed wander, so each step moves them by exactly vx, vy.
    void PlaceStill(std::vector<std::tuple<float, float, float, float>> flakes) {
        snow.MaxX = surface.width() - 1;
        snow.MaxY = surface.height() - 1;
        snow.SnowDC = &surface;
        snow.ParticleCount = static_cast<std::int32_t>(flakes.size());
        snow.SetInitialSnowPositions(kFalse);
        snow.MinXSpeed = -1000, snow.MaxXSpeed = 1000, snow.MinYSpeed = -1000,
        snow.MaxYSpeed = 1000;
        snow.MinXJitter = snow.MaxXJitter = snow.MinYJitter = snow.MaxYJitter = 0;
        for (std::size_t i = 0; i < flakes.size(); ++i) {
            const auto [x, y, vx, vy] = flakes[i];
            snow.SetFlake(static_cast<std::int32_t>(i) + 1,
                          {x, y, vx, vy, 0x00FFFFFF, kInvalidColor});
        }
    }
};

TEST(SnowSetSpeed, BoundsFromWindWeightAndRandomness) {
    const struct {
        std::int16_t wind, weight, random;
        float min_x, max_x, min_y, max_y;
    } cases[] = {
        {3, 5, 5, 0.875f, 2.125f, 1.875f, 3.125f},
        {3, 5, 0, 1.5f, 1.5f, 2.5f, 2.5f},
        {-4, -6, 4, -2.5f, -1.5f, -3.5f, -2.5f},
        {0, 0, -4, 0.5f, -0.5f, 0.5f, -0.5f}, // lower above upper
        {32767, -32768, 20, 16381, 16386, -16386.5f, -16381.5f},
    };
    for (const auto &c : cases) {
        Rig rig;
        rig.snow.Wind = c.wind, rig.snow.Weight = c.weight, rig.snow.RandomDirections = c.random;
        rig.snow.SetSpeed();
        EXPECT_EQ(rig.snow.MinXSpeed, c.min_x);
        EXPECT_EQ(rig.snow.MaxXSpeed, c.max_x);
        EXPECT_EQ(rig.snow.MinYSpeed, c.min_y);
        EXPECT_EQ(rig.snow.MaxYSpeed, c.max_y);
        EXPECT_EQ(rig.snow.MinXJitter, -0.1f);
        EXPECT_EQ(rig.snow.MaxYJitter, 0.1f);
    }
}

TEST(SnowSetValueInRange, ClampAndWrap) {
    const struct {
        float value;
        double lo, hi;
        Bool16 wrap;
        float out;
    } cases[] = {
        {3.2f, 1.875, 3.125, kFalse, 3.125f},
        {1.875f, 1.875, 3.125, kFalse, 1.875f},
        {1.0f, 1.875, 3.125, kFalse, 1.875f},
        {3.125f, 1.875, 3.125, kFalse, 3.125f},
        {-0.5f, 0, 799, kTrue, 799.0f},
        {799.5f, 0, 799, kTrue, 0.0f},
        {799.0f, 0, 799, kTrue, 799.0f},
        {0.0f, 0, 799, kTrue, 0.0f},
        // Lower bound above upper: below the lower gives it, anything else the upper.
        {0.2f, 0.5, -0.5, kFalse, 0.5f},
        {0.7f, 0.5, -0.5, kFalse, -0.5f},
        {0.5f, 0.5, -0.5, kFalse, -0.5f},
    };
    for (const auto &c : cases) {
        float v = c.value;
        Snowfall::SetValueInRange(v, c.lo, c.hi, c.wrap);
        EXPECT_EQ(v, c.out) << c.value << " in " << c.lo << ".." << c.hi;
    }
    float v = -0.5f; // integer bounds, as for positions
    Snowfall::SetValueInRange(v, 0, 799, kTrue);
    EXPECT_EQ(v, 799.0f);
}

TEST(SnowPlacement, DrawOrderTiesAndColours) {
    // A white flake takes five draws (x, y, colour choice, vx, vy); a grey one a sixth, its level.
    const float just_below_one = 1.0f - 0x1.0p-24f;
    Rig rig(8, 6,
            {0.5f, 0.5f, 0.29f, 0.0f, 0.5f,                  // x 3.5 -> 4, y 2.5 -> 2, white
             0.5f, 0.0f, 0.3f, 0.95f, just_below_one, 0.25f, // grey 254.49... -> 254
             0.0f, 0.0f, 0.9f, 0.999f, 0.0f, 0.0f});         // grey 259.9 -> 255
    rig.snow.SetSpeed();
    rig.snow.MaxX = 7, rig.snow.MaxY = 5, rig.snow.SnowDC = &rig.surface;
    rig.snow.ParticleCount = 3;
    rig.surface.At(4, 2) = 0x123456;
    rig.surface.At(1, 1) = 0x0A0B0C;
    rig.snow.SetInitialSnowPositions(kFalse);

    EXPECT_EQ(rig.random.draws, 17);
    ASSERT_EQ(rig.snow.FieldEntries(), 4u);
    const struct {
        float x, y;
        ColorValue color, back;
        float vx, vy;
    } want[] = {
        {4, 2, 0xFFFFFF, 0x123456, 0.875f, 2.5f},
        {4, 0, 0xFEFEFE, kBackground, static_cast<float>(0.875 + 1.25 * (1.0 - 0x1.0p-24)),
         static_cast<float>(1.875 + 1.25 * 0.25)},
        {0, 0, 0xFFFFFF, kBackground, 0.875f, 1.875f},
    };
    for (int k = 1; k <= 3; ++k) {
        const auto &w = want[k - 1];
        EXPECT_EQ(rig.snow.FlakeAt(k).x, w.x) << k;
        EXPECT_EQ(rig.snow.FlakeAt(k).y, w.y) << k;
        EXPECT_EQ(rig.snow.FlakeAt(k).color, w.color) << k;
        EXPECT_EQ(rig.snow.FlakeAt(k).back, w.back) << k;
        EXPECT_EQ(rig.snow.FlakeAt(k).vx, w.vx) << k;
        EXPECT_EQ(rig.snow.FlakeAt(k).vy, w.vy) << k;
    }
    // Unpainted placement leaves the surface as it was, the probe pixel included.
    EXPECT_EQ(rig.surface.At(1, 1), 0x0A0B0C);
    EXPECT_EQ(rig.surface.At(4, 2), 0x123456);
    EXPECT_EQ(rig.surface.At(0, 0), kBackground);
}

TEST(SnowPlacement, EmptyFieldAndSingleColumn) {
    Rig rig;
    rig.snow.SnowDC = &rig.surface;
    rig.snow.ParticleCount = 0;
    rig.snow.SetInitialSnowPositions(kTrue);
    EXPECT_EQ(rig.snow.FieldEntries(), 1u);
    EXPECT_EQ(rig.snow.FieldEntries(), 1u);
    EXPECT_EQ(rig.random.draws, 0);
    EXPECT_EQ(rig.surface.writes, 0);
    EXPECT_EQ(rig.surface.presents, 0);

    rig.snow.MaxX = 0, rig.snow.MaxY = 599, rig.snow.ParticleCount = 200;
    rig.snow.SetInitialSnowPositions(kTrue);
    for (int k = 1; k <= 200; ++k)
        ASSERT_EQ(rig.snow.FlakeAt(k).x, 0.0f);
}

TEST(SnowPlacement, PaintedPlacementAndSpeedsWithoutSpread) {
    Rig rig;
    rig.snow.RandomDirections = 0;
    rig.snow.SetSpeed();
    rig.snow.MaxX = 799, rig.snow.MaxY = 599, rig.snow.SnowDC = &rig.surface;
    rig.snow.ParticleCount = 300;
    rig.snow.SetInitialSnowPositions(kTrue);
    for (int k = 1; k <= 300; ++k) {
        ASSERT_EQ(rig.snow.FlakeAt(k).vx, 1.5f);
        ASSERT_EQ(rig.snow.FlakeAt(k).vy, 2.5f);
        ASSERT_EQ(rig.surface.At(static_cast<int>(rig.snow.FlakeAt(k).x),
                                 static_cast<int>(rig.snow.FlakeAt(k).y)) &
                      0xFF,
                  rig.snow.FlakeAt(k).color & 0xFF);
        const int level = rig.snow.FlakeAt(k).color & 0xFF;
        ASSERT_GE(level, 150);
        ASSERT_EQ(rig.snow.FlakeAt(k).color, level * 0x010101);
    }
}

TEST(SnowGetRealNearestColor, ProbesPixelOneOneAndPutsItBack) {
    // A 16-bit display shows the highest 5, 6 and 5 bits of red, green and blue.
    std::vector<std::uint16_t> shown(16, ToRgb565(0x00112233));
    MemorySurface surface(WholeImage(shown.data(), 4, {4, 4}, PixelFormat::Rgb565));
    EXPECT_EQ(Snowfall::GetRealNearestColor(&surface, 0x00CDCDCD), 0x00C8CCC8);
    EXPECT_EQ(FromRgb565(shown[1 * 4 + 1]), 0x00112233 & 0xF8FCF8);
    // A true-colour image shows the colour asked for.
    FakeSurface full(4, 4, 0x00112233);
    EXPECT_EQ(Snowfall::GetRealNearestColor(&full, 0x00CDCDCD), 0x00CDCDCD);
    EXPECT_EQ(full.At(1, 1), 0x00112233);

    FakeSurface hidden(4, 4, 0x00112233);
    hidden.SetClip(2, 2, 4, 4); // pixel (1, 1) cannot be read
    EXPECT_EQ(Snowfall::GetRealNearestColor(&hidden, 0x00CDCDCD), 0x00CDCDCD);
    EXPECT_TRUE(std::all_of(hidden.Image().begin(), hidden.Image().end(),
                            [](ColorValue c) { return c == 0x00112233; }));
    EXPECT_EQ(Snowfall::GetRealNearestColor(nullptr, 0x00969696), 0x00969696);
}

TEST(SnowAnimate, StackedFlakesRestoreTheBackground) {
    Rig rig;
    rig.PlaceStill({{10, 10, 1, 1}, {10, 10, 1, 1}});
    rig.snow.AnimateSnow(kTrue); // both land on (11, 11); the second samples the first's colour
    EXPECT_EQ(rig.surface.At(11, 11), 0x00FFFFFF);
    EXPECT_EQ(rig.snow.FlakeAt(1).back, kBackground);
    EXPECT_EQ(rig.snow.FlakeAt(2).back, 0x00FFFFFF);
    rig.snow.AnimateSnow(kTrue);
    EXPECT_EQ(rig.surface.At(11, 11), kBackground);
    EXPECT_EQ(rig.surface.At(12, 12), 0x00FFFFFF);
    rig.snow.ClearSnowParticles();
    EXPECT_TRUE(std::all_of(rig.surface.Image().begin(), rig.surface.Image().end(),
                            [](ColorValue c) { return c == kBackground; }));
}

TEST(SnowAnimate, VerticalReEntryAndHorizontalWrap) {
    constexpr float kStays = -12345; // the moved position is kept
    const struct {
        float x, y, vx, vy; // after the move
        float want_x, want_y;
    } cases[] = {
        {5, 599 + 1.5f, 0, 1.2f, 5, 0}, {5, 599 + 1.5f, 0, -0.1f, 5, kStays},
        {5, -1.5f, 0, -1, 5, 599},      {5, -1.5f, 0, 2, 5, kStays},
        {5, 700, 0, 0, 5, 0},           {5, -3, 0, 0, 5, 599},
        {5, -0.4f, 0, 0.5f, 5, kStays}, {799.3f, 5, 0.5f, 0, 0, 5},
        {-0.2f, 5, -0.5f, 0, 799, 5},   {799, 5, 0.5f, 0, 799, 5},
    };
    for (const auto &c : cases) {
        Rig rig;
        rig.PlaceStill({{c.x - c.vx, c.y - c.vy, c.vx, c.vy}});
        const float moved_y = (c.y - c.vy) + c.vy;
        rig.snow.AnimateSnow(kTrue);
        EXPECT_EQ(rig.snow.FlakeAt(1).x, c.want_x) << c.x << "," << c.y;
        EXPECT_EQ(rig.snow.FlakeAt(1).y, c.want_y == kStays ? moved_y : c.want_y)
            << c.x << "," << c.y;
    }
    Rig rig; // a flake just above the top edge, falling, is painted in row 0
    rig.PlaceStill({{5, -0.9f, 0, 0.5f}});
    rig.snow.AnimateSnow(kTrue);
    EXPECT_EQ(rig.surface.At(5, 0), 0x00FFFFFF);
}

TEST(SnowAnimate, UnpaintedStepMovesAndSamplesButWritesNothing) {
    Rig rig;
    rig.PlaceStill({{10, 10, 2, 3}, {20, 700, 0, -1}});
    rig.surface.At(12, 13) = 0x00ABCDEF;
    rig.surface.writes = 0;
    rig.snow.AnimateSnow(kFalse);
    EXPECT_EQ(rig.surface.writes, 0);
    EXPECT_EQ(rig.snow.FlakeAt(1).x, 12);
    EXPECT_EQ(rig.snow.FlakeAt(1).back, 0x00ABCDEF);
    EXPECT_EQ(rig.snow.FlakeAt(2).back, kInvalidColor); // still below the surface
}

TEST(SnowAnimate, OneReadAndAtMostTwoWritesPerFlakeAndTwoDraws) {
    Rig rig;
    rig.snow.SetSpeed();
    rig.snow.Option1Click();
    rig.snow.FlakeCount = 1000;
    rig.snow.CommandFallSnowClick();
    for (int i = 0; i < 400; ++i) // long enough for every flake to have entered the surface
        rig.snow.AnimateSnow(kTrue);
    rig.surface.writes = rig.surface.presents = 0;
    const long draws = rig.random.draws;
    rig.snow.AnimateSnow(kTrue);
    EXPECT_EQ(rig.surface.writes, 2000); // one restore and one paint each
    EXPECT_EQ(rig.surface.presents, 1);  // what the step wrote, once, at its end
    EXPECT_EQ(rig.random.draws - draws, 2000);
}

TEST(SnowAnimate, ReEntryIsDropped) {
    Rig rig;
    rig.PlaceStill({{10, 10, 1, 1}});
    rig.surface.writes = rig.surface.presents = 0;
    rig.snow.Animating = kTrue;
    rig.snow.AnimateSnow(kTrue);
    EXPECT_EQ(rig.snow.FlakeAt(1).x, 10);
    EXPECT_EQ(rig.snow.FlakeAt(1).back, kInvalidColor); // nothing sampled
    EXPECT_EQ(rig.surface.writes, 0);
    EXPECT_EQ(rig.surface.presents, 0);
}

TEST(SnowRestart, FlakeCounts) {
    const struct {
        std::int16_t flakes;
        std::int32_t particles;
    } cases[] = {{2000, 2000}, {0, 0}, {-5, 500}, {-32768, 500}, {1, 1}};
    for (const auto &c : cases) {
        Rig rig;
        rig.snow.SetSpeed();
        rig.snow.Option1Click();
        rig.snow.FlakeCount = c.flakes;
        rig.snow.CommandFallSnowClick();
        EXPECT_EQ(rig.snow.ParticleCount, c.particles);
        EXPECT_EQ(rig.snow.FieldEntries(), static_cast<std::size_t>(c.particles) + 1);
        EXPECT_TRUE(rig.timer.enabled);
        EXPECT_EQ(rig.window.process_calls, 50);
        EXPECT_EQ(rig.snow.Restarting, kFalse);
    }
}

// Rows in which painted flakes lie after the first painted step of a restart.
std::pair<int, int> PaintedRows(const Snowfall &snow) {
    int lo = 1 << 30, hi = -1;
    for (int k = 1; k <= snow.ParticleCount; ++k)
        if (snow.FlakeAt(k).back != kInvalidColor) {
            const int row = static_cast<int>(std::lrint(snow.FlakeAt(k).y));
            lo = std::min(lo, row), hi = std::max(hi, row);
        }
    return {lo, hi};
}

TEST(SnowRestart, SnowEntersAcrossTheEdgeItFallsFrom) {
    const struct {
        std::int16_t weight, random;
        int min_row, max_row; // where the first painted step may show flakes
        bool all_visible;
    } cases[] = {
        {5, 5, 0, 4, false},      // falling: top rows only
        {-5, 5, 595, 599, false}, // rising: bottom rows only
        {0, 0, 0, 599, true},     // no vertical speed: nothing shifted, all visible
    };
    for (const auto &c : cases) {
        Rig rig;
        rig.snow.Weight = c.weight, rig.snow.RandomDirections = c.random;
        rig.snow.SetSpeed();
        rig.snow.Option1Click();
        rig.snow.FlakeCount = 2000;
        rig.snow.CommandFallSnowClick();
        const auto [lo, hi] = PaintedRows(rig.snow);
        ASSERT_GE(hi, 0) << "nothing painted, weight " << c.weight;
        EXPECT_GE(lo, c.min_row) << c.weight;
        EXPECT_LE(hi, c.max_row) << c.weight;
        if (c.all_visible) {
            for (int k = 1; k <= 2000; ++k)
                ASSERT_NE(rig.snow.FlakeAt(k).back, kInvalidColor);
        }
    }
}

TEST(SnowRestart, RequestDuringWarmUpChangesNothing) {
    Rig rig;
    rig.snow.SetSpeed();
    rig.snow.Option1Click();
    rig.snow.FlakeCount = 300;
    bool ran = false;
    rig.window.queue.push_back([&] {
        rig.snow.FlakeCount = 900; // as the Up key would
        rig.snow.CommandFallSnowClick();
        ran = true;
    });
    rig.snow.CommandFallSnowClick();
    EXPECT_TRUE(ran);
    EXPECT_EQ(rig.snow.ParticleCount, 300);
    EXPECT_EQ(rig.window.process_calls, 50);
    rig.snow.CommandFallSnowClick(); // the next restart takes the new count
    EXPECT_EQ(rig.snow.ParticleCount, 900);
}

TEST(SnowRestart, TraceRecordsTheFlakeCount) {
    Rig rig;
    test::MemoryTraceSink sink;
    rig.trace = Trace(&sink, "glimmerfall");
    rig.snow.FlakeCount = -5;
    rig.snow.CommandFallSnowClick();
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_NE(sink.lines[0].find("snow.restart flakes=500"), std::string::npos);
}

TEST(SnowSurface, ReleaseAndHiddenField) {
    Rig rig;
    rig.snow.DeleteUsedSnowDC(); // nothing taken yet
    EXPECT_EQ(rig.snow.SnowDC, nullptr);
    EXPECT_EQ(rig.surface.writes, 0);

    rig.snow.SetSpeed();
    rig.snow.Option1Click();
    EXPECT_EQ(rig.snow.MaxX, 799);
    EXPECT_EQ(rig.snow.MaxY, 599);
    EXPECT_EQ(rig.snow.SnowHidden, kTrue);
    EXPECT_EQ(rig.snow.SnowDC, &rig.surface);
    EXPECT_FALSE(rig.timer.enabled); // no restart yet
    rig.snow.ClearSnowParticles();
    EXPECT_EQ(rig.surface.writes, 0);

    rig.snow.FlakeCount = 500;
    rig.snow.CommandFallSnowClick();
    for (int i = 0; i < 60; ++i)
        rig.snow.OnTimer1();
    // A second Option1Click while falling erases the flakes, takes a new surface and restarts.
    rig.snow.Option1Click();
    EXPECT_EQ(rig.window.acquired, 2);
    EXPECT_EQ(rig.snow.SnowDC, &rig.surface);
    EXPECT_EQ(rig.snow.SnowHidden, kFalse);
    rig.snow.DeleteUsedSnowDC();
    EXPECT_EQ(rig.snow.SnowDC, nullptr);
    EXPECT_TRUE(std::all_of(rig.surface.Image().begin(), rig.surface.Image().end(),
                            [](ColorValue c) { return c == kBackground; }));
}

TEST(SnowSurface, NoSurfaceMeansNothingPaintedAndTimerStillRuns) {
    FakeWindow window({800, 600}, nullptr);
    FakeTimer timer;
    ScriptedRandom random;
    Trace trace;
    Snowfall snow(window, timer, random, trace);
    snow.Wind = 3, snow.Weight = 5, snow.RandomDirections = 5;
    snow.SetSpeed();
    snow.Option1Click();
    snow.FlakeCount = 100;
    snow.CommandFallSnowClick();
    snow.OnTimer1();
    EXPECT_TRUE(timer.enabled);
    for (int k = 1; k <= 100; ++k)
        ASSERT_EQ(snow.FlakeAt(k).back, kInvalidColor);
}

// An image of 32-bit words in either layout, whose presented rectangles are kept.
class ImageSurface : public PixelSurface {
  public:
    ImageSurface(std::vector<std::uint32_t> &image, PixelBuffer buffer)
        : buffer_(buffer), image_(image) {}
    PixelBuffer Pixels() override {
        buffer_.pixels = image_.data();
        return buffer_;
    }
    void Present(const std::vector<PixelRect> &rects) override {
        presented.insert(presented.end(), rects.begin(), rects.end());
        if (on_present)
            on_present();
    }
    PresentCover Cover() const override { return PresentCover::Cells; }
    std::vector<PixelRect> presented;
    std::function<void()> on_present;

  private:
    PixelBuffer buffer_;
    std::vector<std::uint32_t> &image_;
};

// The direct path over 0xFFRRGGBB words and the pixel-by-pixel path over any other format must
// be the same algorithm: the same flakes, the same pixels written and the same rectangles
// presented.
TEST(SnowSurface, DirectImageAndPixelByPixelPathsAgree) {
    auto run = [](bool direct) {
        const int w = 320, h = 200;
        std::vector<std::uint32_t> image(w * h);
        for (int i = 0; i < w * h; ++i) {
            const std::uint32_t rgb = static_cast<std::uint32_t>(i * 2654435761u >> 8);
            image[i] = direct ? 0xFF000000u | rgb : SwapRedBlue(rgb);
        }
        // A clip that hides a band, so unreadable pixels are exercised too.
        PixelBuffer buffer = WholeImage(image.data(), w, {w, h},
                                        direct ? PixelFormat::Xrgb8888 : PixelFormat::Xbgr8888);
        buffer.clip_bottom = h - 30;
        ImageSurface surface(image, buffer);
        FakeWindow window({w, h}, &surface);
        FakeTimer timer;
        FastRandom random(99);
        Trace trace;
        Snowfall snow(window, timer, random, trace);
        snow.Wind = -2, snow.Weight = 3, snow.RandomDirections = 12;
        snow.SetSpeed();
        snow.Option1Click();
        snow.FlakeCount = 3000;
        snow.CommandFallSnowClick();
        for (int i = 0; i < 40; ++i)
            snow.OnTimer1();
        std::vector<std::tuple<float, float, ColorValue>> field;
        for (std::int32_t k = 1; k <= snow.ParticleCount; ++k) {
            const Snowfall::Flake f = snow.FlakeAt(k);
            field.emplace_back(f.x, f.y, f.back);
        }
        if (!direct)
            for (std::uint32_t &pixel : image)
                pixel = ToPixel(static_cast<ColorValue>(pixel));
        EXPECT_FALSE(surface.presented.empty());
        return std::make_tuple(image, field, surface.presented);
    };
    EXPECT_TRUE(run(true) == run(false));
}

// A long run on the real random source, hashed: any change to the hot loop must leave the flakes,
// their colours, what lies under them and every pixel written (and noted) exactly as before.
TEST(Snowfall, LongRunsKeepTheirExactOutput) {
    auto fnv = [](std::uint64_t h, const void *data, std::size_t bytes) {
        const auto *p = static_cast<const unsigned char *>(data);
        for (std::size_t i = 0; i < bytes; ++i)
            h = (h ^ p[i]) * 0x100000001B3ULL;
        return h;
    };
    const struct {
        int flakes, steps;
        std::int16_t wind, weight, randomness;
        std::uint64_t want;
    } cases[] = {
        {2000, 400, 3, 5, 5, 16833234023121419911ULL},
        {100000, 40, 3, 5, 5, 16722914530604677416ULL},
        {5000, 300, -7, -4, 30,
         5653722090668249019ULL}, // rising and drifting left, across both edges
    };
    for (const auto &c : cases) {
        const int w = 800, h = 600;
        std::vector<std::uint32_t> image(w * h);
        for (int i = 0; i < w * h; ++i)
            image[i] = 0xFF000000u | static_cast<std::uint32_t>(i / w / 5) << 16 |
                       static_cast<std::uint32_t>(i % w / 8);
        // A clip that hides a band at the top, as a covering overlay does.
        PixelBuffer buffer = WholeImage(image.data(), w, {w, h});
        buffer.clip_top = 20;
        ImageSurface surface(image, buffer);
        FakeWindow window({w, h}, &surface);
        FakeTimer timer;
        FastRandom random(2026);
        Trace trace;
        Snowfall snow(window, timer, random, trace);
        std::uint64_t hash = 0xCBF29CE484222325ULL;
        bool hashing = false; // every pixel written in the steps below, in order
        surface.on_present = [&] {
            const PixelJournal &notes = snow.Unpresented();
            ASSERT_FALSE(notes.overflowed);
            if (hashing)
                hash = fnv(hash, notes.offsets, notes.count * sizeof(notes.offsets[0]));
        };
        snow.Wind = c.wind, snow.Weight = c.weight, snow.RandomDirections = c.randomness;
        snow.SetSpeed();
        snow.Option1Click();
        snow.FlakeCount = static_cast<std::int16_t>(std::min(c.flakes, 32767));
        snow.CommandFallSnowClick();
        snow.ParticleCount = c.flakes;
        snow.SetInitialSnowPositions(kTrue);
        hashing = true;
        for (int i = 0; i < c.steps; ++i) {
            snow.OnTimer1();
            if (i == c.steps / 2) // a restart mid-run: erase, a fresh field, warm-up, first step
                snow.CommandFallSnowClick();
        }
        hashing = false;
        hash = fnv(hash, image.data(), image.size() * sizeof(image[0]));
        for (std::int32_t k = 1; k <= snow.ParticleCount; ++k) {
            const float f[4] = {snow.FlakeAt(k).x, snow.FlakeAt(k).y, snow.FlakeAt(k).vx,
                                snow.FlakeAt(k).vy};
            const ColorValue colours[2] = {snow.FlakeAt(k).color, snow.FlakeAt(k).back};
            hash = fnv(hash, f, sizeof f);
            hash = fnv(hash, colours, sizeof colours);
        }
        EXPECT_EQ(hash, c.want) << c.flakes << " flakes";
    }
}

// What a window shows when only the covered parts of the screen image are presented must be the
// screen image itself: every noted pixel is covered, and the cover stays inside the image.
TEST(SnowChangedArea, CoversEveryWrittenPixelWithDisjointRectangles) {
    const Size size{803, 597}; // not a whole number of cells either way
    const std::int32_t stride = 810;
    std::vector<std::uint32_t> space(size.width * size.height);
    PixelJournal journal{space.data(), space.size()};
    ChangedArea area;
    area.Resize(size, stride);
    FastRandom random(7);
    auto inside = [](const PixelRect &r, std::int32_t x, std::int32_t y) {
        return x >= r.left && x < r.left + r.width && y >= r.top && y < r.top + r.height;
    };
    for (const int writes : {0, 1, 40, 4000, 64000}) {
        journal.Clear();
        std::vector<std::pair<std::int32_t, std::int32_t>> noted;
        for (int i = 0; i < writes; ++i) {
            const auto x = static_cast<std::int32_t>(random.Next() * size.width);
            const auto y = static_cast<std::int32_t>(random.Next() * size.height);
            journal.Note(static_cast<std::ptrdiff_t>(y) * stride + x);
            noted.emplace_back(x, y);
        }
        noted.emplace_back(size.width - 1, size.height - 1); // the last pixel, in a cut cell
        journal.Note(static_cast<std::ptrdiff_t>(size.height - 1) * stride + size.width - 1);
        const std::vector<PixelRect> rects = area.Cover(journal);
        std::vector<std::uint8_t> covered(space.size(), 0);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const PixelRect &r = rects[i];
            ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.width > 0 && r.height > 0 &&
                        r.left + r.width <= size.width && r.top + r.height <= size.height)
                << writes;
            if (i > 0) { // ordered by rows, then columns
                const PixelRect &q = rects[i - 1];
                ASSERT_TRUE(std::make_pair(q.top, q.left) < std::make_pair(r.top, r.left));
                // In bands: a rectangle starts the next band below the last one ends, or shares
                // the band's top and height.
                ASSERT_TRUE(r.top >= q.top + q.height || (r.top == q.top && r.height == q.height))
                    << writes << ": " << r.left << "," << r.top << " after " << q.left << ","
                    << q.top;
            }
            for (std::int32_t y = r.top; y < r.top + r.height; ++y)
                for (std::int32_t x = r.left; x < r.left + r.width; ++x)
                    ASSERT_EQ(covered[y * size.width + x]++, 0) << "overlap at " << x << "," << y;
        }
        for (const auto &[x, y] : noted)
            ASSERT_TRUE(covered[y * size.width + x]) << writes << ": " << x << "," << y;
        if (writes == 0) { // one pixel: its cell alone, nothing left over from earlier calls
            ASSERT_EQ(rects.size(), 1u);
            EXPECT_TRUE(inside(rects[0], size.width - 1, size.height - 1));
            EXPECT_LE(rects[0].width * rects[0].height,
                      ChangedArea::kCellWidth * ChangedArea::kCellHeight);
        }
        if (writes == 64000) { // nearly every cell: runs join, and rows merge into fewer
            EXPECT_LT(rects.size(),
                      static_cast<std::size_t>(size.height / ChangedArea::kCellHeight / 2));
        }
    }
    journal.Clear();
    EXPECT_TRUE(area.Cover(journal).empty());
    // Every pixel written: the whole image in one rectangle.
    for (std::int32_t y = 0; y < size.height; ++y)
        for (std::int32_t x = 0; x < size.width; ++x)
            journal.Note(static_cast<std::ptrdiff_t>(y) * stride + x);
    const std::vector<PixelRect> whole{PixelRect{0, 0, 803, 597}};
    EXPECT_EQ(area.Cover(journal), whole);
}

// Bands of eight rows, each from its leftmost to its rightmost noted pixel; the last band as high
// as the image leaves it; pixels outside the image (a stride wider than it) are left out.
TEST(SnowBandCover, OneSpanPerBandOfRows) {
    const Size size{100, 20}; // two whole bands and one of four rows
    const std::int32_t stride = 104;
    const struct {
        std::vector<std::pair<std::int32_t, std::int32_t>> written; // x, y
        std::vector<PixelRect> want;
    } cases[] = {
        {{}, {}},
        {{{5, 3}}, {{5, 0, 1, 8}}},
        {{{50, 0}, {10, 7}, {70, 4}}, {{10, 0, 61, 8}}},
        {{{0, 8}, {99, 19}}, {{0, 8, 1, 8}, {99, 16, 1, 4}}},
        {{{3, 0}, {2, 17}, {101, 5}}, {{3, 0, 1, 8}, {2, 16, 1, 4}}}, // 101: past the width
        {{{0, 0}, {99, 0}, {0, 19}}, {{0, 0, 100, 8}, {0, 16, 1, 4}}},
    };
    std::vector<std::uint32_t> space(64);
    PixelJournal journal{space.data(), space.size()};
    BandCover bands;
    bands.Resize(size, stride);
    for (const auto &c : cases) {
        journal.Clear();
        for (const auto &[x, y] : c.written)
            journal.Note(static_cast<std::ptrdiff_t>(y) * stride + x);
        EXPECT_EQ(bands.Cover(journal), c.want) << c.written.size() << " written";
    }
    journal.Clear(); // nothing is left over from the calls before
    EXPECT_TRUE(bands.Cover(journal).empty());
    BandCover empty; // no image yet
    journal.Note(0);
    EXPECT_TRUE(empty.Cover(journal).empty());
}

// Each format's words for a colour, and the clip: outside it nothing is read or written.
TEST(SnowBufferPixels, FormatsAndClip) {
    const struct {
        PixelFormat format;
        std::uint32_t word;  // the colour 0x00AABBCC as the format holds it
        ColorValue realised; // what reading it back gives
    } cases[] = {
        {PixelFormat::Xrgb8888, 0xFFCCBBAA, 0x00AABBCC},
        {PixelFormat::Xbgr8888, 0x00AABBCC, 0x00AABBCC},
        {PixelFormat::Rgb565, (0xCC >> 3) << 11 | (0xBB >> 2) << 5 | 0xAA >> 3, 0x00A8B8C8},
    };
    for (const auto &c : cases) {
        std::uint32_t words[4] = {};
        std::uint16_t halves[4] = {};
        const bool wide = c.format != PixelFormat::Rgb565;
        PixelBuffer buffer =
            WholeImage(wide ? static_cast<void *>(words) : halves, 2, {2, 2}, c.format);
        buffer.clip_bottom = 1; // the second row is hidden
        std::uint32_t notes[4];
        PixelJournal journal{notes, 4};
        const BufferPixels pixels{buffer, &journal};
        pixels.Set(1, 0, 0x00AABBCC);
        EXPECT_EQ(wide ? words[1] : halves[1], c.word);
        EXPECT_EQ(pixels.Get(1, 0), c.realised);
        pixels.Set(0, 1, 0x00AABBCC);
        pixels.Set(-1, 0, 0x00AABBCC);
        pixels.Set(2, 0, 0x00AABBCC);
        EXPECT_EQ(wide ? words[2] : halves[2], 0u);
        EXPECT_EQ(pixels.Get(0, 1), kInvalidColor);
        EXPECT_EQ(pixels.Get(2, 0), kInvalidColor);
        ASSERT_EQ(journal.count, 1u); // only the write that landed
        EXPECT_EQ(notes[0], 1u);
    }
    // The direct path's layout: 0xFFRRGGBB words read as 0x00BBGGRR.
    EXPECT_EQ(FromPixel(0xFF112233), 0x00332211);
    EXPECT_EQ(ToPixel(0x00AABBCC), 0xFFCCBBAA);
}

// What the snow writes reaches the window through the surface's cover: cells, bands, or nothing
// for an image no window shows; the whole image when more was written than the journal holds.
TEST(SnowWrittenPixels, PresentsInTheSurfacesCover) {
    class Surface : public PixelSurface {
      public:
        explicit Surface(PresentCover cover) : cover_(cover) {}
        PixelBuffer Pixels() override { return {}; }
        void Present(const std::vector<PixelRect> &rects) override { presented.push_back(rects); }
        PresentCover Cover() const override { return cover_; }
        std::vector<std::vector<PixelRect>> presented;

      private:
        PresentCover cover_;
    };
    const PixelBuffer image = WholeImage(nullptr, 40, {40, 20});
    const std::ptrdiff_t written[] = {0, 17 * 40 + 35};
    const struct {
        PresentCover cover;
        std::vector<std::vector<PixelRect>> want;
    } cases[] = {
        {PresentCover::None, {}},
        {PresentCover::Cells, {{{0, 0, 16, 4}, {32, 16, 8, 4}}}},
        {PresentCover::Bands, {{{0, 0, 1, 8}, {35, 16, 1, 4}}}},
    };
    for (const auto &c : cases) {
        Surface surface(c.cover);
        WrittenPixels written_pixels;
        PixelJournal *journal = written_pixels.JournalFor(surface, image);
        ASSERT_EQ(journal == nullptr, c.cover == PresentCover::None);
        if (journal)
            for (const std::ptrdiff_t offset : written)
                journal->Note(offset);
        written_pixels.Present(surface);
        written_pixels.Present(surface); // nothing new: nothing presented
        EXPECT_EQ(surface.presented, c.want);
        if (!journal)
            continue;
        for (std::size_t i = 0; i <= WrittenPixels::kCapacity; ++i)
            journal->Note(0);
        written_pixels.Present(surface);
        EXPECT_EQ(surface.presented.back(), (std::vector<PixelRect>{{0, 0, 40, 20}}));
    }
}

} // namespace
} // namespace glimmer
