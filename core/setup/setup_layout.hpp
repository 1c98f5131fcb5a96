// The configuration dialog's controls as data: every platform layer builds its dialog from this one
// table, so the layout, captions, colours, fonts, ranges and bindings live here and nowhere else.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_schema.hpp"

namespace glimmer::setup {

enum class ControlKind {
    Window,     // the dialog itself; its size is the client area
    Panel,      // a borderless panel (the bottom bar)
    Button,     // a push button
    TabControl, // the tab control; its tabs are controls of kind Tab inside it
    Tab,        // one tab: its caption, and the controls it shows
    Frame,      // a frame with a caption
    Label,      // static text
    CheckBox,   // a check box bound to a flag
    ScrollBar,  // a horizontal scroll bar bound to an integer, with an echo box
    EchoBox,    // the text box beside a scroll bar that shows the bar's value; stores nothing
    TextBox,    // a text box bound to a text that is stored as typed
    ComboBox,   // a combo box with an edit field and a list
    PictureBox, // a sunken box holding a scene thumbnail
    Line,       // a horizontal separator line
};

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

struct FontSpec {
    std::string_view family;
    double points = 8.25;
    bool bold = false;
    friend bool operator==(const FontSpec &, const FontSpec &) = default;
};

enum class TextAlign { Left, Center };

// Where a control's value lives in the settings store, and what the dialog reads when the key is
// absent, from the settings table.
struct Binding {
    Setting setting;
    std::string_view section;
    std::string_view key;
    std::string_view dialog_default;
};
Binding BindingOf(Setting setting);

inline constexpr Rgb kNavy{0, 0, 128};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kBarColor{192, 192, 255};
inline constexpr Rgb kTextBoxText{255, 192, 255};
// The classic system face colour of tab pages, frames, labels, check boxes and buttons.
inline constexpr Rgb kFaceColor{212, 208, 200};

inline constexpr FontSpec kDialogFont{"MS Sans Serif", 8.25, false};
inline constexpr FontSpec kTabFont{"Tahoma", 8.25, false};

// 15 twips are one pixel at 96 dots per inch.
inline constexpr int kTwipsPerPixel = 15;

struct ControlSpec {
    std::string name; // as the program names it; control arrays as "chkBG(0)"
    ControlKind kind = ControlKind::Label;
    std::string container; // the window, panel, tab or frame that holds it; empty for the window
    std::string caption;   // caption, label text, tab caption or window title
    // Twips relative to the container; a control on a tab is placed relative to the tab control.
    // A width or height of 0 means the control fits its caption.
    int left = 0, top = 0, width = 0, height = 0;
    int minimum = 0, maximum = 0; // scroll bars
    std::optional<Binding> binding;
    std::string echo; // a scroll bar's echo box
    FontSpec font = kDialogFont;
    Rgb back = kFaceColor;
    Rgb fore = kBlack;
    bool transparent = false; // a label that shows what lies behind it
    bool word_wrap = false;   // a label with a fixed size wraps its text
    TextAlign align = TextAlign::Left;
    std::string tooltip;
    std::vector<std::string> items; // a combo box's list
    int scene = 0;                  // a picture box's scene, 1..10
    // The sibling this control is laid over on purpose (the combo box over the gap in its label);
    // any other two siblings keep apart.
    std::string laid_over;
};

// Every control, containers before what they hold, in the order of the dialog's tab stops.
const std::vector<ControlSpec> &DialogControls();
const ControlSpec *FindControl(std::string_view name);
// The controls whose container is the given one, in table order.
std::vector<const ControlSpec *> ControlsIn(std::string_view container);

// Whether two controls of one container may cover each other: one is laid over the other, or
// both are tabs, whose pages take turns in the same place.
bool MayOverlap(const ControlSpec &a, const ControlSpec &b);

// The names of the bound controls in the order the dialog reads them when it opens.
const std::vector<std::string> &LoadOrder();

// The window caption: the product's title, then a notice with the year and the maker's domain.
std::string WindowCaption();

// The tab page that Ctrl+Tab (or Ctrl+Shift+Tab, `backwards`) shows after the one at `current` of
// `count` pages: the next one (the one before), round from the last to the first and back.
int PageAfter(int current, int count, bool backwards);

// Twips to pixels at 96 dots per inch, to the nearest pixel.
int TwipsToPixels(int twips);

// The width in pixels of a text set in the font of the control it is for, as the platform
// measures it.
using TextWidth = std::function<int(std::string_view text)>;

// Twips in pixels at the scale a platform lays the dialog out at.
using TwipsToPx = std::function<int(int twips)>;

struct PixelSize {
    int width = 0, height = 0;
    friend bool operator==(const PixelSize &, const PixelSize &) = default;
};

// A control that the table gives no width (or no height) fits its caption: the text's width
// (height); a check box adds its box and a gap of 150 twips from its left edge to its text, and
// 60 twips to the height of its text's lines. `table` is the control's size from its twips, `text`
// its caption's, `box` the system's check box, in pixels.
PixelSize FittedToCaption(const ControlSpec &control, PixelSize table, PixelSize text, int box,
                          const TwipsToPx &px);
int CheckBoxHeight(int text_height, const TwipsToPx &px);
// A label that must show its whole caption on one line is never narrower than it.
int WidenedToText(int width, int text_width);

// How a label is fitted where the platform's font is wider than the twips the table gives it
// (above 96 dots per inch): nothing for one laid over on purpose, else one sized to its caption
// keeps clear of its neighbours, a word-wrapped one widens until its lines fit, and any other
// one widens to its text.
enum class LabelFit { AsTheTableSays, KeepClear, WidenForLines, WidenToText };
LabelFit LabelFitOf(const ControlSpec &label);

// A label sized to its caption, whose text is wider at this scale than its twips, ends where the
// control beside it on its row starts: it moves left, as far as its container allows. `left`,
// `top`, `width` and `height` are its pixels in its container, whose children are placed from
// (`dx`, `dy`). At 96 dots per inch every caption fits its place and nothing moves.
int LeftKeptClear(const ControlSpec &label, int left, int top, int width, int height,
                  const TwipsToPx &px, int dx, int dy);

// A word-wrapped label whose caption needs more lines than its height holds is widened, up to its
// container's inner edge (`inner_width`, less its border), until they fit; where no width does,
// it keeps its own. `lines_height` is the height of the caption broken into lines of a width.
int WidthForLines(int left, int width, int height, int inner_width,
                  const std::function<int(int width)> &lines_height);

// A one-line label that another control is laid over keeps a run of blanks in its caption as the
// room for that control. A font's blanks are whole pixels wide, so at some sizes the run comes out
// narrower than the control's twips and the control would cover the text after it; the run then
// gets the blanks it needs to reach past the control. Where the text before the run is wider than
// the room the table leaves it before the control, the label moves left by the difference.
struct RoomyCaption {
    std::string caption;
    int shift = 0; // pixels the label moves left of its place
};
RoomyCaption CaptionWithRoom(const ControlSpec &label, const TwipsToPx &px,
                             const TextWidth &text_width);

// How a check box sized to its caption fits its container: a caption that would run past the
// container's inner edge (a frame's etched edge lies inside it) breaks at blanks onto further
// lines, each as long as the room beside the box allows, as the classic multi-line check box
// does; a word longer than that room keeps a line of its own.
struct CheckCaption {
    std::vector<std::string> lines; // the caption's lines; one when it fits as it is
    int room = 0;                   // pixels from the check box's left edge to the inner edge
    bool Wrapped() const { return lines.size() > 1; }
};
// `container_width` and `left` are the container's inside width and the check box's left edge in
// it, in pixels; `one_line_width` is the check box's width with its caption on one line: the box,
// the gaps beside the text and the text.
CheckCaption FitCheckCaption(std::string_view caption, int container_width, int left,
                             int one_line_width, const TextWidth &text_width);
// How far a wrapped check box's top rises above its place in the table so that its box stays
// where one line would have put it: the lines grow up and down around that line's middle.
int CheckCaptionRise(int wrapped_height, int one_line_height);

} // namespace glimmer::setup
