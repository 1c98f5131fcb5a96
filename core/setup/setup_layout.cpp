// The configuration dialog's control table.
#include "setup/setup_layout.hpp"

#include <algorithm>

#include "common/convert.hpp"
#include "common/maker.hpp"
#include "settings/settings_schema.hpp"

namespace glimmer::setup {

// Describes the dialog as one flat table of controls, each naming its container, with positions in
// twips, and works out the adjustments needed when real fonts measure differently. The table is
// filled tab by tab through a builder, on first use, and stays unchanged afterwards, so pointers
// into it can be handed out. Settings are joined to controls by bindings, which take an empty text
// where the schema has no dialog default. The load order is a separate list of the same control
// names. The fitting functions further down hold no state and get pixel conversion and text
// measuring from the caller.
Binding BindingOf(Setting setting) {
    const SettingSpec &spec = Spec(setting);
    return {setting, spec.section, spec.key, spec.missing_dialog.value_or("")};
}

namespace {

constexpr FontSpec kFrameSans{"MS Sans Serif", 8.25, true};
constexpr FontSpec kFrameArial{"Arial", 8.25, true};
constexpr FontSpec kBoldSans{"MS Sans Serif", 8.25, true};
constexpr FontSpec kBoldArial{"Arial", 8.25, true};
constexpr FontSpec kSmallArial{"Arial", 6.75, false};

// The window's inner size in twips. The button bar is placed from its bottom edge: 6270 - 525 puts
// the bar at 5745, just below the tab control, which ends at 90 + 5595 = 5685.
constexpr int kClientWidth = 8205;
constexpr int kClientHeight = 6270;
constexpr int kBarHeight = 525;
constexpr int kNoticeYear = 2026;

// Song titles, as the song check boxes show them (song i+1 for index i).
constexpr std::string_view kSongTitles[30] = {
    "Winter",
    "Tranquil ",
    "Ambiant",
    "Orfeo",
    "Rocky's",
    "Mystic",
    "Evergreen",
    "Good King Wencesles",
    "Jingle Bells Rock",
    "Deck the Halls",
    "Joy to the World",
    "Slient Night",
    "Greensleeves",
    "Nut Cracker",
    "Hark the Herald Angel",
    "Holy Night",
    "Rudolph",
    "Santa's Comin' to Town",
    "Feliz Navidad",
    "O Tannenbaum",
    "Jingle Bells",
    "Away in the Manger",
    "Lit'l Town of Bethlehem",
    "O Come all ye Faithful",
    "Little Drummer Boy",
    "God Rest ye Merry Gents",
    "Home for the Holidays",
    "Let it Snow",
    "12 Days of Christmas",
    "Frosty the Snowman",
};

// Positions are kept on the pixel grid, as a form designer stores them.
int SnapToPixel(int twips) { return TwipsToPixels(twips) * kTwipsPerPixel; }

// Collects the rows of the table. The methods return a reference into the growing vector so that
// the caller can set further fields, but the next added control may move the storage. Finish with
// one reference before adding another control.
class TableBuilder {
  public:
    // A width or height left at 0 does not mean an invisible control: for check boxes and labels
    // it asks FittedToCaption to take that size from the measured caption.
    ControlSpec &Add(std::string name, ControlKind kind, std::string container, std::string caption,
                     int left, int top, int width = 0, int height = 0) {
        ControlSpec c;
        c.name = std::move(name);
        c.kind = kind;
        c.container = std::move(container);
        c.caption = std::move(caption);
        c.left = left, c.top = top, c.width = width, c.height = height;
        return table.emplace_back(std::move(c));
    }
    ControlSpec &Frame(std::string name, std::string container, std::string caption, FontSpec font,
                       int left, int top, int width, int height) {
        ControlSpec &c = Add(std::move(name), ControlKind::Frame, std::move(container),
                             std::move(caption), left, top, width, height);
        c.font = font;
        c.fore = kNavy;
        return c;
    }
    // Gives no size, so both width and height stay 0 and follow from the caption and the font in
    // use.
    ControlSpec &Check(std::string name, std::string container, std::string caption, int left,
                       int top, Setting setting) {
        ControlSpec &c = Add(std::move(name), ControlKind::CheckBox, std::move(container),
                             std::move(caption), left, top);
        c.binding = BindingOf(setting);
        return c;
    }
    // `echo` is the name of the box belonging to the bar, not a pointer, so the bar can be added
    // before its echo box. The two names must match exactly.
    ControlSpec &Bar(std::string name, std::string container, int left, int top, int width,
                     int height, int minimum, int maximum, Setting setting, std::string echo) {
        ControlSpec &c = Add(std::move(name), ControlKind::ScrollBar, std::move(container), "",
                             left, top, width, height);
        c.minimum = minimum, c.maximum = maximum;
        c.binding = BindingOf(setting);
        c.echo = std::move(echo);
        return c;
    }
    // Gets no binding: the setting belongs to the bar that names this box, so the value is not
    // loaded or stored a second time.
    ControlSpec &Echo(std::string name, std::string container, int left, int top, int width,
                      int height) {
        ControlSpec &c = Add(std::move(name), ControlKind::EchoBox, std::move(container), "", left,
                             top, width, height);
        TextBoxLook(c);
        c.align = TextAlign::Center;
        return c;
    }
    // The look set here is only a start. Callers change single fields through the returned
    // reference, as `txtMessage` does with its font.
    ControlSpec &Text(std::string name, std::string container, int left, int top, int width,
                      int height, Setting setting) {
        ControlSpec &c = Add(std::move(name), ControlKind::TextBox, std::move(container), "", left,
                             top, width, height);
        TextBoxLook(c);
        c.binding = BindingOf(setting);
        return c;
    }
    ControlSpec &Label(std::string name, std::string container, std::string caption, int left,
                       int top, int width = 0, int height = 0) {
        return Add(std::move(name), ControlKind::Label, std::move(container), std::move(caption),
                   left, top, width, height);
    }

    std::vector<ControlSpec> table;

  private:
    static void TextBoxLook(ControlSpec &c) {
        c.font = kBoldSans;
        c.back = kNavy;
        c.fore = kTextBoxText;
    }
};

// Positions inside a frame count from that frame, not from the tab: `Label3` at 120 lies inside
// `Frame3`, which itself starts at 225. Moving a frame therefore moves its contents with it.
void AddSettingsTab(TableBuilder &b) {
    const std::string tab = "tabSettings";
    b.Add(tab, ControlKind::Tab, "SSTab1", "Settings", 0, 0);

    b.Frame("Frame3", tab, "Snow Settings", kFrameSans, 225, 465, 3555, 4605);
    b.Label("Label3", "Frame3", "Wind Direction", 120, 225);
    b.Bar("hsbWind", "Frame3", 120, 450, 3270, 240, -10, 10, Setting::Wind, "txtWind");
    b.Echo("txtWind", "Frame3", 1545, 735, 450, 285);
    b.Label("Label4", "Frame3", "Weight of Snow Flakes", 135, 1200);
    b.Bar("hsbWeight", "Frame3", 120, 1425, 3270, 240, -10, 10, Setting::Weight, "txtWeight");
    b.Echo("txtWeight", "Frame3", 1575, 1710, 450, 285);
    b.Label("Label5", "Frame3", "Storm Intensity", 135, 2175);
    b.Bar("hsbIntensity", "Frame3", 135, 2385, 3270, 240, 1, 100, Setting::Intense, "txtIntensity");
    b.Echo("txtIntensity", "Frame3", 1575, 2685, 450, 285);
    b.Label("Label6", "Frame3", "Random Directions", 150, 3165);
    b.Bar("hsbRandom", "Frame3", 120, 3375, 3270, 240, 0, 20, Setting::Random, "txtRandom");
    b.Echo("txtRandom", "Frame3", 1590, 3675, 450, 285);
    b.Text("txtNumFlakes", "Frame3", 585, 4140, 540, 330, Setting::Flakes);
    b.Label("Label7", "Frame3", "Number of Snow Flakes", 1260, 4200);
    // Each separator lies in the gap between two groups. The first, at 1080, falls between the end
    // of `txtWind` (735 + 285 = 1020) and `Label4` at 1200, so moving a group means checking these
    // values too.
    const int line_tops[] = {1080, 2055, 3030, 4050};
    for (int i = 0; i < 4; ++i)
        b.Add("Line" + std::to_string(i + 1), ControlKind::Line, "Frame3", "", 165, line_tops[i],
              3330 - 165, kTwipsPerPixel);

    b.Frame("Frame25", tab, "Show Message", kFrameArial, 4110, 450, 3510, 1620);
    b.Check("chkShowMessage", "Frame25", "Show Message", 105, 240, Setting::ShowMsg);
    b.Label("Label38", "Frame25", "Font Size:", 2085, 255);
    b.Text("txtFontSizeMsg", "Frame25", 2835, 225, 495, 285, Setting::FontSize).align =
        TextAlign::Center;
    b.Label("Label39", "Frame25", "Type your message below:", 90, 615);
    b.Text("txtMessage", "Frame25", 90, 825, 3270, 540, Setting::Message).font = kDialogFont;

    b.Frame("Frame23", tab, "Mouse Sensitivity", kFrameArial, 4125, 2220, 3495, 855).tooltip =
        "Change the sensitivity of the mouse";
    b.Bar("hsbMouseS", "Frame23", 75, 300, 2730, 255, 2, 20, Setting::MouseSen, "txtMouseS");
    b.Echo("txtMouseS", "Frame23", 2850, 285, 495, 285);
    b.Label("Label32", "Frame23", "Light Touch", 300, 555).font = kSmallArial;
    b.Label("Label33", "Frame23", "HeavyTouch", 2040, 585).font = kSmallArial;

    b.Frame("Frame7", tab, "Christmas Countdown", kFrameSans, 3990, 3465, 2085, 1230);
    b.Check("chkCount", "Frame7", "Yes, show countdown", 405, 360, Setting::CountD);
    b.Label("Label9", "Frame7", "Font Size", 435, 795);
    b.Text("txtFSCD", "Frame7", 1155, 750, 480, 285, Setting::FontCD).align = TextAlign::Center;

    b.Frame("Frame6", tab, "Calendar/Clock", kFrameArial, 6255, 3720, 1530, 735);
    b.Check("chkCalendar", "Frame6", "Show", 405, 315, Setting::Calendar);

    // With a fixed width and word wrap, this label falls under LabelFit::WidenForLines: it may
    // grow wider when its lines need more than the 420 twips of height.
    ControlSpec &hint = b.Label("Label10", tab,
                                "Press the UP or DOWN arrows to increase or decrease the number of "
                                "flakes while the screensaver is running",
                                225, 5100, 4050, 420);
    hint.transparent = true;
    hint.word_wrap = true;
}

void AddPicturesTab(TableBuilder &b) {
    const std::string tab = "tabPics";
    b.Add(tab, ControlKind::Tab, "SSTab1", "Backgound Pics", 0, 0);

    b.Frame("Frame1", tab, "Background Pictures", kFrameSans, 555, 420, 6750, 3960);
    const int check_tops[] = {345, 1083, 1821, 2559, 3300};
    const int thumb_tops[] = {240, 975, 1725, 2460, 3210};
    // Scenes count from 1, check box names from 0 and picture box names from 2. Scene 7 gives
    // `chkBG(6)`, the caption "Picture 7" and the box `Picture8`, in the right column at row (7 -
    // 1) % 5 = 1.
    for (int scene = 1; scene <= 10; ++scene) {
        const int row = (scene - 1) % 5;
        const bool right = scene > 5;
        const std::string n = std::to_string(scene);
        b.Check("chkBG(" + std::to_string(scene - 1) + ")", "Frame1", "Picture " + n,
                right ? 4410 : 105, check_tops[row], SceneSetting(scene));
        // Starting at `Picture2` keeps clear of `Picture1`, the name of the button bar's panel.
        // FindControl returns the first match, so a repeated name would hide one of the two.
        b.Add("Picture" + std::to_string(scene + 1), ControlKind::PictureBox, "Frame1", "",
              right ? 5535 : 1170, thumb_tops[row], 810, 630)
            .scene = scene;
    }

    b.Frame("Frame2", tab, "Rotate Background", kFrameSans, 600, 4560, 6750, 885);
    b.Check("chkRotate", "Frame2", "Rotate the Background Pictures", 90, 435, Setting::CkRotate);
    b.Label("Label1", "Frame2", "Rotate background every:", 3930, 210);
    b.Bar("hsbRotate", "Frame2", 3375, 540, 2100, 270, 1, 60, Setting::RotateBG, "txtRotate");
    b.Echo("txtRotate", "Frame2", 5550, 540, 345, 285);
    b.Label("Label2", "Frame2", "minute(s)", 5970, 555);
}

void AddMusicTab(TableBuilder &b) {
    const std::string tab = "tabMusic";
    b.Add(tab, ControlKind::Tab, "SSTab1", "Music", 0, 0);

    b.Frame("Frame4", tab, "Winter Music", kFrameSans, 165, 465, 1785, 2805);
    const int winter_tops[] = {315, 660, 1005, 1350, 1710, 2085, 2445};
    b.Frame("Frame5", tab, "Christmas Music ", kFrameSans, 2175, 465, 5580, 3990);
    // Songs 0 to 6 go into the winter frame by the listed tops. Songs 7 to 18 fill the left
    // Christmas column and 19 to 29 the right one, each starting again at 255 and stepping by 312,
    // so index 20 stands at 567 before snapping to a pixel.
    for (int i = 0; i < 30; ++i) {
        std::string container;
        int left = 0, top = 0;
        if (i < 7) {
            container = "Frame4", left = 135, top = winter_tops[i];
        } else if (i < 19) {
            container = "Frame5", left = 120, top = SnapToPixel(255 + 312 * (i - 7));
        } else {
            container = "Frame5", left = 3030, top = SnapToPixel(255 + 312 * (i - 19));
        }
        // The control's name keeps the index from 0 while the setting counts from 1: `chkMidi(0)`
        // shows "Winter" and is bound to SongSetting(1).
        b.Check("chkMidi(" + std::to_string(i) + ")", container, std::string(kSongTitles[i]), left,
                top, SongSetting(i + 1));
    }

    // One label carries the words on both sides of the combo box, and the run of blanks leaves the
    // place for it. CaptionWithRoom looks for that run and lengthens it where the font makes it
    // too narrow.
    ControlSpec &stop =
        b.Label("Label46", tab, "Stop sound after:" + std::string(28, ' ') + "minute(s)", 3285,
                4620, 3240, 255);
    stop.transparent = true;
    ControlSpec &combo =
        b.Add("cboSoundOff", ControlKind::ComboBox, tab, "", 4560, 4590, 1185, 315);
    combo.binding = BindingOf(Setting::SoundOff);
    combo.items = {"Never", "1",  "2",  "3",   "4",   "5",   "10",  "15",  "20",  "30",
                   "45",    "60", "90", "120", "180", "240", "300", "360", "420", "480"};
    combo.back = {255, 255, 255};
    // This link does two jobs: MayOverlap accepts the overlap with the label, and CaptionWithRoom
    // finds by it which control the gap must hold.
    combo.laid_over = "Label46";
    b.Label("Label8", tab,
            "While the screensaver is running you can press the \"N\" key to advance the song, "
            "press the \"Q\" key to stop the music and press the \"S\" key to start the music",
            195, 5085, 7545, 420)
        .word_wrap = true;
    // Its rectangle lies over the key hint's second line, which ends before it.
    ControlSpec &delay = b.Label("Label11", tab, "There will be a delay while the song changes",
                                 4140, 5280, 3750, 210);
    delay.font = kBoldArial;
    // Also makes LabelFitOf keep this label's rectangle as it stands. `Label8` underneath is
    // word-wrapped, so CaptionWithRoom does not touch its text.
    delay.laid_over = "Label8";
}

// The window comes first and is the only control with an empty container. Panels, tabs and frames
// are added before what they hold, and ControlsIn keeps this order.
std::vector<ControlSpec> BuildTable() {
    TableBuilder b;
    ControlSpec &window =
        b.Add("Setup", ControlKind::Window, "", WindowCaption(), 0, 0, kClientWidth, kClientHeight);
    window.back = kNavy;

    b.Add("SSTab1", ControlKind::TabControl, "Setup", "", 105, 90, 7995, 5595).font = kTabFont;
    AddSettingsTab(b);
    AddPicturesTab(b);
    AddMusicTab(b);

    ControlSpec &bar = b.Add("Picture1", ControlKind::Panel, "Setup", "", 0,
                             kClientHeight - kBarHeight, kClientWidth, kBarHeight);
    bar.back = kBarColor;
    b.Add("Command2", ControlKind::Button, "Picture1", "&Help", 1800, 90, 750, 375).font =
        kBoldArial;
    b.Add("cmdWebsite", ControlKind::Button, "Picture1", "&Our website", 5175, 90, 1200, 375);
    b.Add("cmdAbout", ControlKind::Button, "Picture1", "&About", 6465, 90, 795, 375);
    // The name must stay equal to kDefaultButton, which Enter presses when no other button has the
    // focus.
    ControlSpec &ok = b.Add("cmdOK", ControlKind::Button, "Picture1", "&OK", 7335, 90, 765, 375);
    ok.font = kBoldArial;
    ok.tooltip = "Exit";
    // The table is a member of a local object, so a plain return would copy the whole vector; the
    // explicit move hands over its storage.
    return std::move(b.table);
}

// The names are spelled out because the order differs from the table's: pictures come first, and
// `txtFSCD` comes last although it stands before `chkCalendar` in the table. A newly bound control
// needs an entry here as well, spelled as in the table, to take part in the load.
std::vector<std::string> BuildLoadOrder() {
    std::vector<std::string> order;
    for (int i = 0; i < 10; ++i)
        order.push_back("chkBG(" + std::to_string(i) + ")");
    for (const char *name : {"chkRotate", "hsbRotate", "hsbWind", "hsbWeight", "hsbIntensity",
                             "hsbRandom", "txtNumFlakes"})
        order.emplace_back(name);
    for (int i = 0; i < 30; ++i)
        order.push_back("chkMidi(" + std::to_string(i) + ")");
    for (const char *name : {"cboSoundOff", "chkShowMessage", "txtFontSizeMsg", "txtMessage",
                             "hsbMouseS", "chkCount", "chkCalendar", "txtFSCD"})
        order.emplace_back(name);
    return order;
}

} // namespace

// Built on the first call and constant from then on, so references and pointers to its elements
// stay valid between calls. LeftKeptClear relies on this when it recognises a label by its
// address.
const std::vector<ControlSpec> &DialogControls() {
    static const std::vector<ControlSpec> table = BuildTable();
    return table;
}

// Compares names exactly, index in brackets included, and returns null when nothing matches, so
// callers must check the result before using it.
const ControlSpec *FindControl(std::string_view name) {
    for (const ControlSpec &c : DialogControls())
        if (c.name == name)
            return &c;
    return nullptr;
}

// Gives direct children only: asking for a tab returns its frames but not the controls inside
// them. An unknown container gives an empty list.
std::vector<const ControlSpec *> ControlsIn(std::string_view container) {
    std::vector<const ControlSpec *> out;
    for (const ControlSpec &c : DialogControls())
        if (c.container == container)
            out.push_back(&c);
    return out;
}

const std::vector<std::string> &LoadOrder() {
    static const std::vector<std::string> order = BuildLoadOrder();
    return order;
}

// Tabs share the same place because they are pages of one control. For other pairs either one may
// name the other, so the order of the arguments does not matter.
bool MayOverlap(const ControlSpec &a, const ControlSpec &b) {
    if (a.kind == ControlKind::Tab && b.kind == ControlKind::Tab)
        return true;
    return a.laid_over == b.name || b.laid_over == a.name;
}

std::string WindowCaption() {
    std::string_view domain = MakerWebHost;
    if (domain.starts_with("www."))
        domain.remove_prefix(4);
    return "Glimmerfall Control Box \xC2\xA9 " + std::to_string(kNoticeYear) + " " +
           std::string(domain);
}

// The `glimmer::` qualifier is needed: without it the name would find this very function and call
// itself without end.
int TwipsToPixels(int twips) { return glimmer::TwipsToPixels(twips); }

// Breaks a check box caption into lines at blanks when it does not fit its container.
// `one_line_width` covers the whole control, box and gaps included, while `text_width` measures
// text alone. In a container 100 wide with left 10 the room is 88; if the control needs 120, of
// which 100 is text, the lines may be 88 - 20 = 68 wide.
CheckCaption FitCheckCaption(std::string_view caption, int container_width, int left,
                             int one_line_width, const TextWidth &text_width) {
    constexpr int kContainerEdge = 2; // a frame's etched edge
    CheckCaption fit;
    fit.room = container_width - kContainerEdge - left;
    if (one_line_width <= fit.room) {
        fit.lines.emplace_back(caption);
        return fit;
    }
    // The box and the gaps beside the text keep their width; the text gets what is left.
    const int text_room = fit.room - (one_line_width - text_width(caption));
    std::string line;
    for (std::size_t start = 0;;) {
        const std::size_t blank = caption.find(' ', start);
        // For the last word `blank` is npos; the length is then far too large and substr cuts it
        // at the end of the caption.
        const std::string_view word = caption.substr(start, blank - start);
        std::string longer = line.empty() ? std::string(word) : line + ' ' + std::string(word);
        // A word starting a line is taken whatever its width, so a single word wider than the room
        // gets a line of its own rather than leaving an empty line before it.
        if (!line.empty() && text_width(longer) > text_room) {
            fit.lines.push_back(std::move(line));
            line = std::string(word);
        } else {
            line = std::move(longer);
        }
        if (blank == std::string_view::npos)
            break;
        start = blank + 1;
    }
    // The loop stores a line only when the next word overflows it, so the last one is still
    // waiting here.
    fit.lines.push_back(std::move(line));
    return fit;
}

// Half of the extra height, by which a wrapped caption moves up to keep its middle where the
// single line had it. Heights 26 and 13 give 6, as the division drops the half.
int CheckCaptionRise(int wrapped_height, int one_line_height) {
    return (wrapped_height - one_line_height) / 2;
}

// Replaces only the sizes the table leaves at 0; a given width or height stays as it is. A check
// box takes its box, its text and a gap of 150 twips: a gap of 10 pixels, a box of 13 and a text
// of 50 make 73.
PixelSize FittedToCaption(const ControlSpec &control, PixelSize table, PixelSize text, int box,
                          const TwipsToPx &px) {
    const bool check = control.kind == ControlKind::CheckBox;
    PixelSize fit = table;
    if (control.width == 0)
        fit.width =
            check ? px(control.left + 150) - px(control.left) + box + text.width : text.width;
    if (control.height == 0)
        fit.height = check ? CheckBoxHeight(text.height, px) : text.height;
    return fit;
}

int CheckBoxHeight(int text_height, const TwipsToPx &px) { return text_height + px(60); }

int WidenedToText(int width, int text_width) { return std::max(width, text_width); }

// The order of the tests matters: a label laid over another control keeps its rectangle even if it
// has no width or wraps. Otherwise width 0 marks a label sized by its text, which must keep clear
// of its neighbours.
LabelFit LabelFitOf(const ControlSpec &label) {
    if (label.kind != ControlKind::Label || !label.laid_over.empty())
        return LabelFit::AsTheTableSays;
    if (label.width == 0)
        return LabelFit::KeepClear;
    return label.word_wrap ? LabelFit::WidenForLines : LabelFit::WidenToText;
}

// Moves a label left until its measured width ends before the controls to its right in the same
// container. With left 29, width 55 and a neighbour at 77 the label would end at 84, so it goes to
// 77 - 55 = 22. `dx` and `dy` are taken off the neighbours' positions to bring them to the same
// origin as `left` and `top`. The label must be the table's own element, since it is skipped by
// address.
int LeftKeptClear(const ControlSpec &label, int left, int top, int width, int height,
                  const TwipsToPx &px, int dx, int dy) {
    int kept = left;
    for (const ControlSpec &other : DialogControls()) {
        // Neighbours with a size of 0 in the table are passed over, as their real extent is not
        // known here.
        if (&other == &label || other.container != label.container || other.width == 0 ||
            other.height == 0 || MayOverlap(label, other))
            continue;
        const int other_left = px(other.left) - dx;
        const int other_top = px(other.top) - dy;
        const int other_bottom = px(other.top + other.height) - dy;
        // Both comparisons are strict, so controls whose edges merely touch do not count as being
        // in one row.
        const bool same_row = top < other_bottom && other_top < top + height;
        // Tests the place reached so far, not the original one, so with several neighbours the
        // nearest decides, whatever their order in the table. At 0 the label stops, even if it
        // still reaches its neighbour.
        if (same_row && other_left >= left && kept + width > other_left)
            kept = std::max(0, other_left - width);
    }
    return kept;
}

// Tries widths one pixel at a time and returns the first at which the wrapped text fits the
// height. With left 15, width 270 and an inner width of 300 it goes up to 300 - 2 - 15 = 283. The
// measuring function runs at each step, so it should be cheap.
int WidthForLines(int left, int width, int height, int inner_width,
                  const std::function<int(int width)> &lines_height) {
    constexpr int kContainerBorder = 2;
    const int widest = std::max(width, inner_width - kContainerBorder - left);
    int fitting = width;
    while (fitting < widest && lines_height(fitting) > height)
        ++fitting;
    // The loop also ends on reaching the widest value, so the height is checked again. If even
    // that does not fit, widening gains nothing and the original width is returned.
    return lines_height(fitting) > height ? width : fitting;
}

// Lengthens the run of blanks in a label so that the control laid over it covers no words, and
// returns how far that control must move right. Labels with nothing over them, with word wrap or
// without two blanks in a row come back unchanged with shift 0.
RoomyCaption CaptionWithRoom(const ControlSpec &label, const TwipsToPx &px,
                             const TextWidth &text_width) {
    RoomyCaption roomy{label.caption, 0};
    std::string &caption = roomy.caption;
    const auto over = std::find_if(DialogControls().begin(), DialogControls().end(),
                                   [&](const ControlSpec &c) { return c.laid_over == label.name; });
    const std::size_t gap = caption.find("  ");
    if (over == DialogControls().end() || label.word_wrap || gap == std::string::npos)
        return roomy;
    // A run of blanks at the very end has no words after it that could be covered, so there is
    // nothing to make room for.
    std::size_t gap_end = caption.find_first_not_of(' ', gap);
    if (gap_end == std::string::npos)
        return roomy;
    const auto extent = [&](std::size_t length) {
        return text_width(std::string_view(caption).substr(0, length));
    };
    // If the words before the gap measure 90 and the control starts 85 from the label's left, it
    // must move by 5. If they end earlier the shift is 0, never negative.
    roomy.shift = std::max(0, extent(gap) - (px(over->left) - px(label.left)));
    const int room_end = px(over->left + over->width) - px(label.left) + roomy.shift;
    // Blanks go in at the end of the gap, and `gap_end` moves along so that it keeps pointing at
    // the first word behind it. The limit of 200 ends the loop even if the measuring function
    // gives blanks no width.
    for (int added = 0; added < 200 && extent(gap_end) < room_end; ++added)
        caption.insert(gap_end++, 1, ' ');
    return roomy;
}

// Steps through the pages in a ring: of 3 pages, forward from 2 gives 0, and backwards from 0
// gives (0 + 2) % 3 = 2. Adding count - 1 instead of subtracting 1 avoids a negative remainder,
// and the early return avoids dividing by zero.
int PageAfter(int current, int count, bool backwards) {
    if (count <= 0)
        return 0;
    return (current + (backwards ? count - 1 : 1)) % count;
}

} // namespace glimmer::setup
