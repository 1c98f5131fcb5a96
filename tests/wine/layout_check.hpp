// Checks a window's layout as a user would see it, from the windows themselves: every control lies
// inside its parent's client area, sibling controls keep apart unless the core's table lays one
// over the other (and then within the gap of the label's caption), every caption fits its control
// in the control's own font, and that font has the table's point size at the window's DPI. Shared
// by window_probe (another process's window) and the Windows unit tests (a window of their own).
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "feedback/feedback.hpp"
#include "feedback_window_win32.hpp"
#include "setup/setup_layout.hpp"
#include "setup_dialog_win32.hpp"
#include "text_win32.hpp"

namespace glimmer::test {

// What the table says of a control, found by its window's id.
struct TableControl {
    std::string name;
    bool known = false;
    // The font: a frame draws its caption itself in it; every other control holds it.
    std::string family;
    double points = 0;
    bool bold = false;
    bool frame = false;
};

struct LayoutRules {
    std::function<TableControl(HWND)> control;
    std::function<bool(const std::string &, const std::string &)> may_overlap;
    // The name of the control that the named one is laid over; empty for none.
    std::function<std::string(const std::string &)> laid_over;
};

// A single-line caption where the screen shows it, and the width its text needs in the font the
// table names: what a screenshot can hold the drawn text against.
struct InkBox {
    std::string name;
    RECT screen;
    int text_width;
};

struct LayoutReport {
    int controls = 0; // controls looked at
    int texts = 0;    // captions measured
    // Captions measured in the table's font, the control's own being out of reach: under Wine
    // another process's control answers WM_GETFONT with no font.
    int table_fonts = 0;
    std::vector<std::string> problems;
    std::vector<InkBox> ink;
};

inline LayoutRules SetupDialogRules() {
    const auto spec_of = [](HWND hwnd) -> const setup::ControlSpec * {
        const int id = GetDlgCtrlID(hwnd);
        if (id == IDOK)
            return setup::FindControl("cmdOK");
        const auto &table = setup::DialogControls();
        const int index = id - win32::kSetupFirstControlId;
        return index >= 0 && index < static_cast<int>(table.size()) ? &table[index] : nullptr;
    };
    LayoutRules rules;
    rules.control = [spec_of](HWND hwnd) {
        const setup::ControlSpec *spec = spec_of(hwnd);
        if (!spec)
            return TableControl{};
        return TableControl{spec->name,
                            true,
                            std::string(spec->font.family),
                            spec->font.points,
                            spec->font.bold,
                            spec->kind == setup::ControlKind::Frame};
    };
    rules.may_overlap = [](const std::string &a, const std::string &b) {
        return setup::MayOverlap(*setup::FindControl(a), *setup::FindControl(b));
    };
    rules.laid_over = [](const std::string &name) { return setup::FindControl(name)->laid_over; };
    return rules;
}

inline LayoutRules FeedbackRules() {
    LayoutRules rules;
    rules.control = [](HWND hwnd) {
        const FeedbackLayout &layout = FeedbackFormLayout();
        const int index = GetDlgCtrlID(hwnd) - win32::kFeedbackFirstControlId;
        if (index < 0 || index >= static_cast<int>(layout.controls.size()))
            return TableControl{};
        const FeedbackControl &c = layout.controls[static_cast<std::size_t>(index)];
        return TableControl{std::string(c.name), true,
                            std::string(c.font_face.empty() ? layout.font_face : c.font_face),
                            c.font_points != 0 ? c.font_points : layout.font_points, c.bold};
    };
    rules.laid_over = [](const std::string &name) {
        for (const FeedbackControl &c : FeedbackFormLayout().controls)
            if (c.name == name)
                return std::string(c.laid_over);
        return std::string();
    };
    rules.may_overlap = [laid_over = rules.laid_over](const std::string &a, const std::string &b) {
        return laid_over(a) == b || laid_over(b) == a;
    };
    return rules;
}

namespace detail {

inline std::string ClassOf(HWND hwnd) {
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

// Asked of the window itself: another process's edit control keeps its text to itself.
inline std::string TextOf(HWND hwnd) {
    char text[2048] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 2000, &copied);
    return text;
}

// The control's rectangle in its parent's client area.
inline RECT PlaceOf(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT *>(&r), 2);
    if (ClassOf(hwnd) == WC_COMBOBOXA) {
        // A drop-down combo box's window is as high as its open list; closed, it is its edit
        // field with the same margin below as above.
        if (HWND field = FindWindowExA(hwnd, nullptr, WC_EDITA, nullptr)) {
            RECT box{}, edit{};
            GetWindowRect(hwnd, &box);
            GetWindowRect(field, &edit);
            r.bottom = r.top + (edit.bottom - box.top) + (edit.top - box.top);
        }
    }
    return r;
}

inline bool Overlap(const RECT &a, const RECT &b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

inline std::string Rect(const RECT &r) {
    char text[80];
    std::snprintf(text, sizeof text, "%ld,%ld %ldx%ld", r.left, r.top, r.right - r.left,
                  r.bottom - r.top);
    return text;
}

struct Walk {
    const LayoutRules &rules;
    int dpi;
    LayoutReport report;

    void Problem(const std::string &name, const std::string &what) {
        report.problems.push_back(name + ": " + what);
    }

    // The caption measured in the control's font: DrawText's own rectangle for the text, on a
    // line of its own or broken at blanks within `wrap_width` when that is positive.
    SIZE Measure(HFONT font, const std::string &text, UINT flags, int wrap_width) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        RECT r{0, 0, wrap_width > 0 ? wrap_width : 0, 0};
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r,
                  DT_CALCRECT | flags | (wrap_width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
        SelectObject(dc, old);
        DeleteDC(dc);
        return {r.right - r.left, r.bottom - r.top};
    }

    int ZeroWidth(HFONT font) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        INT width = 0;
        GetCharWidth32A(dc, '0', '0', &width);
        SelectObject(dc, old);
        DeleteDC(dc);
        return width;
    }

    // Where the longest run of blanks of a single-line caption starts and ends, in pixels from
    // the caption's left edge: the gap that a control laid over the label fills.
    std::map<HWND, std::pair<int, int>> blank_runs;

    std::pair<int, int> BlankRun(HFONT font, const std::string &text) {
        std::size_t best = 0, best_length = 0;
        for (std::size_t i = 0; i < text.size();) {
            std::size_t j = i;
            while (j < text.size() && text[j] == ' ')
                ++j;
            if (j - i > best_length)
                best = i, best_length = j - i;
            i = j > i ? j : i + 1;
        }
        if (best_length < 2)
            return {0, -1}; // no gap: nothing may lie over the text
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        SIZE start{}, end{};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(best), &start);
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(best + best_length), &end);
        SelectObject(dc, old);
        DeleteDC(dc);
        return {start.cx, end.cx};
    }

    void CheckText(HWND hwnd, const TableControl &c, const std::string &cls) {
        const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
        const bool picture = cls == WC_STATICA && (style & SS_TYPEMASK) == SS_BITMAP;
        const bool holds_font =
            (cls == WC_STATICA && !picture) || cls == WC_BUTTONA || cls == WC_EDITA;
        const std::string text = TextOf(hwnd);
        if (!holds_font && !(c.frame && !text.empty()))
            return;
        const int wanted = static_cast<int>(std::nearbyint(c.points * dpi / 72.0));
        LOGFONTA logical{};
        auto font =
            holds_font ? reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0)) : nullptr;
        DWORD process = 0;
        GetWindowThreadProcessId(hwnd, &process);
        if (holds_font && !font && process == GetCurrentProcessId()) {
            Problem(c.name, "it has no font");
            return;
        }
        if (font && GetObjectA(font, sizeof logical, &logical)) {
            if (std::abs(logical.lfHeight) != wanted)
                Problem(c.name, "its font is " + std::to_string(std::abs(logical.lfHeight)) +
                                    " pixels high, not " + std::to_string(wanted) + " at " +
                                    std::to_string(dpi) + " dpi");
        } else {
            report.table_fonts += holds_font;
            logical.lfHeight = -wanted;
            logical.lfWeight = c.bold ? FW_BOLD : FW_NORMAL;
            logical.lfCharSet = DEFAULT_CHARSET;
            lstrcpynA(logical.lfFaceName, win32::FaceAtDpi(c.family, dpi).c_str(), LF_FACESIZE);
        }
        // The font, made again here: a font is an object of the process that made it.
        HFONT own = CreateFontIndirectA(&logical);
        RECT client{};
        GetClientRect(hwnd, &client);
        const int width = client.right, height = client.bottom;
        SIZE need{0, 0};
        int room = width;
        bool measured = !text.empty();
        const auto scaled = [this](int pixels) { return MulDiv(pixels, dpi, 96); };
        if (cls == WC_STATICA) {
            const LONG type = style & SS_TYPEMASK;
            const UINT flags = (style & SS_NOPREFIX ? DT_NOPREFIX : 0) | DT_EXPANDTABS;
            if (measured)
                need = Measure(own, text, flags, type == SS_LEFTNOWORDWRAP ? 0 : width);
            if (measured && type == SS_LEFTNOWORDWRAP)
                blank_runs[hwnd] = BlankRun(own, text);
            if (measured && type == SS_LEFTNOWORDWRAP && IsWindowVisible(hwnd)) {
                RECT screen{};
                GetWindowRect(hwnd, &screen);
                report.ink.push_back({c.name, screen, need.cx});
            }
        } else if (cls == WC_BUTTONA) {
            const LONG type = style & BS_TYPEMASK;
            if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) {
                // The box, then half a digit's width, then the caption.
                room = width - (12 * dpi / 96 + 1) - ZeroWidth(own) / 2;
                need = Measure(own, text, 0, style & BS_MULTILINE ? room : 0);
            } else {
                // A push button's caption keeps clear of its raised edge and focus rectangle.
                room = width - 2 * scaled(3);
                need = Measure(own, text, 0, 0);
            }
        } else if (cls == WC_EDITA) {
            room = width - 2 * scaled(2); // the field's inner margins
            need = Measure(own, text.empty() ? std::string("0") : text, DT_NOPREFIX, 0);
            measured = true;
        } else {
            // A frame draws its caption from 105 twips in, on a filled band 4 pixels wider,
            // inside its etched edge.
            room = width - MulDiv(105, dpi, 1440) - 4 - 2;
            need = Measure(own, text, DT_NOPREFIX, 0);
        }
        DeleteObject(own);
        if (!measured)
            return;
        ++report.texts;
        if (need.cx > room || need.cy > height)
            Problem(c.name, "\"" + text + "\" needs " + std::to_string(need.cx) + " x " +
                                std::to_string(need.cy) + " pixels, has " + std::to_string(room) +
                                " x " + std::to_string(height));
    }

    void Children(HWND parent) {
        struct Child {
            HWND hwnd;
            TableControl control;
            RECT place;
        };
        std::vector<Child> children;
        for (HWND child = GetWindow(parent, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            // Hidden parts of a control (a tab row's scroll arrows) are nobody's concern; the
            // pages of the tabs not shown, hidden with their controls, are checked all the same.
            if (!(GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) && GetDlgCtrlID(child) == 0)
                continue;
            const TableControl c = rules.control(child);
            if (!c.known) {
                Problem(ClassOf(child) + " \"" + TextOf(child) + "\"", "not in the table");
                continue;
            }
            ++report.controls;
            children.push_back({child, c, PlaceOf(child)});
        }
        for (const Child &a : children)
            CheckText(a.hwnd, a.control, ClassOf(a.hwnd));
        RECT client{};
        GetClientRect(parent, &client);
        for (std::size_t i = 0; i < children.size(); ++i) {
            const Child &a = children[i];
            const RECT &r = a.place;
            if (r.left < 0 || r.top < 0 || r.right > client.right || r.bottom > client.bottom)
                Problem(a.control.name, "at " + Rect(r) + ", outside its parent's " + Rect(client));
            for (std::size_t j = i + 1; j < children.size(); ++j) {
                const Child &b = children[j];
                if (!Overlap(r, b.place))
                    continue;
                if (!rules.may_overlap(a.control.name, b.control.name)) {
                    Problem(a.control.name, "at " + Rect(r) + " overlaps " + b.control.name +
                                                " at " + Rect(b.place));
                    continue;
                }
                // A control laid over a one-line label fills the gap in its caption and covers
                // none of its text.
                for (const auto &[label, over] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
                    const auto run = blank_runs.find(label->hwnd);
                    if (run == blank_runs.end() ||
                        rules.laid_over(over->control.name) != label->control.name)
                        continue;
                    const int gap_left = label->place.left + run->second.first;
                    const int gap_right = label->place.left + run->second.second;
                    if (over->place.left < gap_left || over->place.right > gap_right)
                        Problem(over->control.name,
                                "at " + Rect(over->place) + " covers text of " +
                                    label->control.name + ", whose gap runs from " +
                                    std::to_string(gap_left) + " to " + std::to_string(gap_right));
                }
            }
            // A combo box's field and list are its own business.
            if (ClassOf(a.hwnd) != WC_COMBOBOXA)
                Children(a.hwnd);
        }
    }
};

} // namespace detail

// Looks at every control under `top`, laid out at `dpi`.
inline LayoutReport CheckLayout(HWND top, int dpi, const LayoutRules &rules) {
    detail::Walk walk{rules, dpi, {}, {}};
    walk.Children(top);
    return walk.report;
}

} // namespace glimmer::test
