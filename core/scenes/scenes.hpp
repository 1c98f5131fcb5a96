// The background scenes and their rotation, and the three text overlays laid over them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/trace.hpp"
#include "ports/settings.hpp"
#include "ports/system.hpp"
#include "ports/window.hpp"
#include "snow/snowfall.hpp"
#include "startup/mode_rules.hpp"

namespace glimmer {

class Scenes {
  public:
    Scenes(SaverView &view, Snowfall &snow, Timer &timer2, const Trace &trace);

    std::string AppPath;
    std::array<std::int16_t, 11> SceneEnabled{}; // 1..10; entry 0 unused
    std::int16_t CurrentScene = 0;
    std::int16_t RotateEnabled = 0;
    std::int16_t RotateInterval = 0; // minutes as read; seconds once rotation has started
    std::int16_t RotateTicks = 0;

    void ReadSceneFlags(SettingsStore &store);
    // Shows the first enabled scene; with none, the built-in picture stays.
    void ChooseFirstScene();
    // Starts Timer2 when rotation is on, and turns the period into seconds.
    void StartRotation();
    // One tick of Timer2's rotation half.
    void RotationStep();
    // Moves CurrentScene past a switched-off scene: one step, scenes 1 to 8 only.
    void NextPict();
    // Shows scene BGPic (1..10; any other number changes no picture), then restarts the snow.
    void LoadBG(std::int16_t BGPic);

    static std::string ScenePath(std::string_view app_path, int scene);

  private:
    SaverView &view_;
    Snowfall &snow_;
    Timer &timer2_;
    const Trace &trace_;
};

// Where and how each overlay label is drawn: places in twips from the window's top-left corner
// (15 twips make a pixel at 96 dots per inch); colour -1 is the system's label text colour.
struct OverlayLayout {
    LabelId id;
    std::int32_t left, top, width, height;
    ColorValue color;
    double font_points;
    bool bold;
    bool centred;
    bool front; // drawn above the shadows
};
const std::array<OverlayLayout, kLabelCount> &OverlayLayouts();
const OverlayLayout &OverlayLayoutOf(LabelId id);

// The saver window's back colour, where no picture covers it: dark blue.
inline constexpr ColorValue kWindowBackColor = MakeColor(0, 0, 128);

// The screen the scenes and the overlays' places are made for.
inline constexpr Size kSceneFrame{800, 600};

// Where a picture of the given size lies on the window; with Cover it may reach past the window's
// edges (negative left or top), and the part outside is cropped.
PixelRect PicturePlacement(Size picture, Size window, PictureFit fit);

// How the overlays' places map onto a window: with Cover the 800 x 600 frame is stretched over
// the whole window, so that each overlay keeps its place in it (the message across the top, the
// countdown at the bottom left, the clock at the bottom right), and the text grows by the smaller
// of the two stretches so that it still fits its place.
struct OverlayScale {
    double x = 1, y = 1, font = 1;
    friend bool operator==(const OverlayScale &, const OverlayScale &) = default;
};
OverlayScale OverlayScaleFor(Size window, PictureFit fit);
// A label's place in window pixels.
PixelRect OverlayRect(const OverlayLayout &layout, const OverlayScale &scale);

// One label as a platform draws it: its place in window pixels, its text, the size of its font in
// points (as at 96 dots per inch) and its colour, both decided, and how its text lies there.
struct OverlayDraw {
    LabelId id;
    PixelRect rect;
    std::string_view text;
    double font_points;
    bool bold;
    bool centred;
    ColorValue color; // never -1: the system's label text colour is already put in
    friend bool operator==(const OverlayDraw &, const OverlayDraw &) = default;
};
// Beyond this a label's font shows nothing useful anyway; a stored size above it is drawn at it.
inline constexpr double kLargestFontPoints = 720;
// The labels to draw, in the order to draw them (the shadows, then the fronts over them): those
// shown with some text. A label's own size stands where none was set (0); the system's label text
// colour where its layout says -1. The texts are those of labels, valid while they are.
std::vector<OverlayDraw> OverlayDrawList(const std::array<LabelState, kLabelCount> &labels,
                                         const OverlayScale &scale, ColorValue system_text_color);

// A label's text as the system's label draws it: a line break (CR LF, CR or LF) breaks the line,
// a tab is a blank, and no other control character (0x00 to 0x1F, 0x7F) shows at all.
std::string LabelText(std::string_view text);

class Overlays {
  public:
    Overlays(SaverView &view, Clock &clock, const Trace &trace);

    std::int16_t ShowMessage = 0;
    std::int16_t MessageFontSize = 0;
    std::string MessageText;
    std::int16_t ShowCalendar = 0;
    std::int16_t ShowCountdown = 0;
    std::int16_t CountdownFontSize = 0;

    // Once, after every setting has been read: calendar, then message, then countdown.
    void SetUp();
    // After each rotation step: the date and time, read afresh for each label.
    void ClockStep();

    // Calendar days from today to 25 December of today's year: negative after Christmas.
    static std::int32_t DaysUntilChristmas(CivilDate today);
    static std::string CountdownText(std::int32_t days);

  private:
    void Set(LabelId id, LabelState state);
    // Tells the view of a label only when it changes: a label that stays as it was is not laid
    // out and drawn again (the clock's labels are set every second).
    void Show(LabelId id, const LabelState &state);

    SaverView &view_;
    Clock &clock_;
    const Trace &trace_;
    std::array<LabelState, kLabelCount> shown_{}; // as the view was last told
};

} // namespace glimmer
