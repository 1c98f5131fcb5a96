// Scene rotation and the text overlays.
#include "scenes/scenes.hpp"

#include <algorithm>

#include "common/convert.hpp"
#include "common/paths.hpp"
#include "settings/settings_schema.hpp"

namespace glimmer {

Scenes::Scenes(SaverView &view, Snowfall &snow, Timer &timer2, const Trace &trace)
    : view_(view), snow_(snow), timer2_(timer2), trace_(trace) {}

std::string Scenes::ScenePath(std::string_view app_path, int scene) {
    return DataPath(app_path, {"BMP", "scene" + std::to_string(scene) + ".jpg"});
}

void Scenes::ReadSceneFlags(SettingsStore &store) {
    for (int n = 1; n <= 10; ++n)
        SceneEnabled[n] = ReadSaverInt16(store, SceneSetting(n));
}

// Only a flag of exactly 1 counts as enabled here. With none, LoadBG is not called, so
// CurrentScene stays as it was and the snow is not restarted from here.
void Scenes::ChooseFirstScene() {
    for (std::int16_t n = 1; n <= 10; ++n) {
        if (SceneEnabled[n] == 1) {
            CurrentScene = n;
            LoadBG(n);
            return;
        }
    }
    trace_.Event<"scene.builtin">();
}

// The interval is converted in place, so this must run once, after the setting is read: 5 minutes
// becomes 300 ticks of the one-second timer, and a second call would multiply by 60 again.
void Scenes::StartRotation() {
    if (RotateEnabled != 1)
        return;
    timer2_.SetEnabled(true);
    RotateInterval = Wrap16(RotateInterval * 60);
}

// With an interval of 300, the 300th tick changes the scene and the count starts again from 0.
void Scenes::RotationStep() {
    RotateTicks = Wrap16(RotateTicks + 1);
    if (RotateTicks != RotateInterval)
        return;
    // Scene 10 steps to 11, which becomes 1; from 0, where no scene was chosen at the start, the
    // first step also gives 1.
    CurrentScene = Wrap16(CurrentScene + 1);
    if (CurrentScene == 11)
        CurrentScene = 1;
    // This must come before LoadBG, since it may still change CurrentScene.
    NextPict();
    LoadBG(CurrentScene);
    RotateTicks = 0;
}

// A flag of 0 alone means switched off here; any other value keeps the scene. If scene 3 is off
// the result is 4, whose own flag is not looked at, and 8 leads back to 1.
void Scenes::NextPict() {
    if (CurrentScene < 1 || CurrentScene > 8 || SceneEnabled[CurrentScene] != 0)
        return;
    CurrentScene = CurrentScene == 8 ? 1 : Wrap16(CurrentScene + 1);
}

// CurrentScene is left to the caller. Where SetPicture returns false only the trace differs: the
// snow restarts either way.
void Scenes::LoadBG(std::int16_t BGPic) {
    if (BGPic >= 1 && BGPic <= 10) {
        const std::string path = ScenePath(AppPath, BGPic);
        if (view_.SetPicture(path))
            trace_.Event<"scene.loaded">({{"scene", BGPic}, {"file", path}});
        else
            trace_.Event<"scene.kept">({{"scene", BGPic}, {"file", path}});
    }
    snow_.CommandFallSnowClick();
}

namespace {

// Red is the lowest byte of a colour and green the next, so this is full red plus full green.
constexpr ColorValue kYellow = 0x0000FFFF;
constexpr ColorValue kBlack = 0x00000000;
// Negative, so it can't be mistaken for a real colour; OverlayDrawList replaces it with the
// system's text colour.
constexpr ColorValue kLabelText = -1;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    y -= m <= 2;
    // Rounds down for negative years too, which keeps the year within the era in 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year from 1 March: 25 December has month index 9, so (153 * 9 + 2) / 5 = 275,
    // plus 25 - 1, gives 299.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 days lie between 1 March of year 0 and 1 January
    // 1970.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

} // namespace

// Each text has two rows, a front and a shadow lying lower and to the right: 15 twips, one pixel,
// for message and calendar, 30 for the countdown. Which of the two is the front is told by the
// last field, not by the number in the id: it is Cal0, but Msg1 and Days1.
const std::array<OverlayLayout, kLabelCount> &OverlayLayouts() {
    static const std::array<OverlayLayout, kLabelCount> layouts = {{
        {LabelId::Msg0, 165, 90, 11745, 600, kBlack, 8.25, true, true, false},
        {LabelId::Msg1, 150, 75, 11745, 600, kYellow, 8.25, true, true, true},
        {LabelId::Cal0, 8700, 8655, 3090, 240, kYellow, 12, true, false, true},
        {LabelId::Cal1, 8715, 8670, 3090, 240, kLabelText, 12, true, false, false},
        {LabelId::Days0, 60, 8460, 5100, 480, kLabelText, 20.25, false, false, false},
        {LabelId::Days1, 30, 8430, 5100, 480, kYellow, 20.25, false, false, true},
    }};
    return layouts;
}

const OverlayLayout &OverlayLayoutOf(LabelId id) {
    for (const OverlayLayout &layout : OverlayLayouts())
        if (layout.id == id)
            return layout;
    return OverlayLayouts().front(); // every id has its row; this is never reached
}

PixelRect PicturePlacement(Size picture, Size window, PictureFit fit) {
    if (fit == PictureFit::OwnSize || picture.width <= 0 || picture.height <= 0 ||
        window.width <= 0 || window.height <= 0)
        return {0, 0, picture.width, picture.height};
    // The larger ratio covers the window: an 800 x 600 picture on 1920 x 1080 has ratios 2.4 and
    // 1.8, so it becomes 1920 x 1440 and lies at top -180.
    const double scale = std::max(static_cast<double>(window.width) / picture.width,
                                  static_cast<double>(window.height) / picture.height);
    // The covering side is the window's own size exactly, whatever the rounding of the other.
    const std::int32_t width = std::max(window.width, NearestInt(picture.width * scale));
    const std::int32_t height = std::max(window.height, NearestInt(picture.height * scale));
    return {(window.width - width) / 2, (window.height - height) / 2, width, height};
}

OverlayScale OverlayScaleFor(Size window, PictureFit fit) {
    if (fit == PictureFit::OwnSize || window.width <= 0 || window.height <= 0)
        return {};
    const double x = static_cast<double>(window.width) / kSceneFrame.width;
    const double y = static_cast<double>(window.height) / kSceneFrame.height;
    return {x, y, std::min(x, y)};
}

// The edges are rounded and the size is taken from them, so places that share an edge still meet
// after scaling. Days1 at 2.4 x 1.8 runs from 1011.6 to 1069.2, drawn as 1012 to 1069: 57 high,
// not the 58 that rounding 32 * 1.8 would give.
PixelRect OverlayRect(const OverlayLayout &layout, const OverlayScale &scale) {
    constexpr std::int32_t kTwipsPerPixel = 15; // at 96 dots per inch
    const std::int32_t left = layout.left / kTwipsPerPixel, top = layout.top / kTwipsPerPixel;
    const std::int32_t right = left + layout.width / kTwipsPerPixel;
    const std::int32_t bottom = top + layout.height / kTwipsPerPixel;
    const std::int32_t x0 = NearestInt(left * scale.x), y0 = NearestInt(top * scale.y);
    return {x0, y0, NearestInt(right * scale.x) - x0, NearestInt(bottom * scale.y) - y0};
}

std::vector<OverlayDraw> OverlayDrawList(const std::array<LabelState, kLabelCount> &labels,
                                         const OverlayScale &scale, ColorValue system_text_color) {
    std::vector<OverlayDraw> list;
    // Two passes over the same table put every shadow before every front, whatever the order of
    // the rows.
    for (const bool front : {false, true}) {
        for (const OverlayLayout &layout : OverlayLayouts()) {
            const LabelState &label = labels[static_cast<std::size_t>(layout.id)];
            if (layout.front != front || !label.visible || label.text.empty())
                continue;
            // The cap applies to the stored size before scaling, so the drawn size can exceed it
            // on a large window.
            const double points = label.font_points > 0
                                      ? std::min(label.font_points, kLargestFontPoints)
                                      : layout.font_points;
            list.push_back({layout.id, OverlayRect(layout, scale), label.text, points * scale.font,
                            layout.bold, layout.centred,
                            layout.color < 0 ? system_text_color : layout.color});
        }
    }
    return list;
}

std::string LabelText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += '\n';
        } else if (c == '\t') {
            out += ' ';
        } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
            out += c;
        }
    }
    return out;
}

Overlays::Overlays(SaverView &view, Clock &clock, const Trace &trace)
    : view_(view), clock_(clock), trace_(trace) {}

std::int32_t Overlays::DaysUntilChristmas(CivilDate today) {
    const auto month = static_cast<unsigned>(today.month), day = static_cast<unsigned>(today.day);
    return static_cast<std::int32_t>(DaysFromCivil(today.year, 12, 25) -
                                     DaysFromCivil(today.year, month, day));
}

std::string Overlays::CountdownText(std::int32_t days) {
    return std::to_string(days) + " Days Until Christmas";
}

// shown_ must match what the view was told, so label changes have to go through here; a direct
// SetLabel would make a later comparison wrong.
void Overlays::Show(LabelId id, const LabelState &state) {
    LabelState &shown = shown_[static_cast<std::size_t>(id)];
    if (shown == state)
        return;
    shown = state;
    view_.SetLabel(id, state);
}

// The text is cleaned before Show, so comparison, view and trace all get the same form. The event
// is written even when the label did not change.
void Overlays::Set(LabelId id, LabelState state) {
    state.text = LabelText(state.text);
    Show(id, state);
    trace_.Event<"overlay.text">({{"label", static_cast<int>(id)},
                                  {"text", state.text},
                                  {"points", static_cast<long long>(state.font_points)}});
}

void Overlays::SetUp() {
    // The calendar labels start visible but empty, and OverlayDrawList leaves them out until
    // ClockStep gives them text.
    if (ShowCalendar == 1) {
        Set(LabelId::Cal0, {true, "", 0});
        Set(LabelId::Cal1, {true, "", 0});
    }
    if (ShowMessage == 1) {
        Set(LabelId::Msg0, {true, MessageText, static_cast<double>(MessageFontSize)});
        Set(LabelId::Msg1, {true, MessageText, static_cast<double>(MessageFontSize)});
    }
    if (ShowCountdown == 1) {
        // The day count is taken once here; ClockStep touches the calendar labels alone.
        const std::string text = CountdownText(DaysUntilChristmas(clock_.Today()));
        Set(LabelId::Days0, {true, text, static_cast<double>(CountdownFontSize)});
        Set(LabelId::Days1, {true, text, static_cast<double>(CountdownFontSize)});
    }
}

void Overlays::ClockStep() {
    if (ShowCalendar != 1)
        return;
    // Uses Show rather than Set, so the passing seconds write no trace events.
    for (LabelId id : {LabelId::Cal0, LabelId::Cal1})
        Show(id, {true, clock_.ShortDateText() + "---" + clock_.LongTimeText(), 0});
}

} // namespace glimmer
