// The configuration dialog on Win32, built with CreateWindowEx from the core's control table.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "common/trace.hpp"
#include "fonts_win32.hpp"
#include "ports/settings.hpp"
#include "ports/window.hpp"
#include "setup/setup_dialog.hpp"
#include "system_win32.hpp"

namespace glimmer::win32 {

// A control's id is this plus its index in the core's control table (OK keeps IDOK), so that a
// control can be told by its id, from inside the program or from outside.
inline constexpr int kSetupFirstControlId = 1000;

// The built-in resources the dialog shows: the window icon and the ten scene thumbnails, whose
// bitmap ids run from first_thumbnail (scene 1) to first_thumbnail + 9 (scene 10).
struct SetupResources {
    int icon = 0;
    int first_thumbnail = 0;
};

// The dialog's window over the core's dialog model: every control made from the control table and
// placed at the window's DPI, laid out afresh when the DPI changes.
class Win32SetupWindow final : public setup::SetupView {
  public:
    Win32SetupWindow(HINSTANCE instance, const SetupResources &resources, setup::SetupDialog &model)
        : instance_(instance), resources_(resources), model_(model) {}
    ~Win32SetupWindow() override;
    Win32SetupWindow(const Win32SetupWindow &) = delete;
    Win32SetupWindow &operator=(const Win32SetupWindow &) = delete;

    // Creates the dialog and every control, hidden; false when the window cannot be made.
    bool Build();
    void Show();
    // The dialog's own message loop; returns once the window is gone.
    void Run();
    HWND Handle() const { return dialog_; }
    // The window of the control of that name in the control table; nullptr when there is none.
    HWND Control(std::string_view name) const;
    int Dpi() const { return dpi_; }

    void ShowCheck(const setup::ControlSpec &control, int state) override;
    void ShowBarValue(const setup::ControlSpec &control, int value) override;
    void ShowText(const setup::ControlSpec &control, std::string_view text) override;

  private:
    struct Made {
        const setup::ControlSpec *spec = nullptr;
        HWND hwnd = nullptr;
        // Where the control's children are placed from, in the control's client pixels: a tab
        // page starts below the tab captions, while its controls count from the tab control.
        int child_dx = 0, child_dy = 0;
    };

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT Handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

    int Px(int twips) const;
    HFONT Font(const setup::FontSpec &spec);
    HBRUSH Brush(setup::Rgb color);
    SIZE TextExtent(const setup::ControlSpec &spec, const std::string &text);

    void Make(const setup::ControlSpec &spec);
    HWND CreateControl(const setup::ControlSpec &spec, const wchar_t *window_class, DWORD style,
                       DWORD extended, const std::string &text);
    void MakeTabPage(const setup::ControlSpec &spec);
    // Places and sizes every window at dpi_ and gives it its font there: the dialog itself in the
    // rectangle given, or centred on its monitor when there is none.
    void Layout(const RECT *window_rect);
    void PlaceDialog(const setup::ControlSpec &spec, const RECT *window_rect);
    void PlaceControl(const setup::ControlSpec &spec, Made &made);
    void PlaceTabPage(Made &made);
    void ShowPage(int index);
    void AddTooltip(HWND control, const std::string &text);

    void Command(HWND control, int id, int code);
    void Outcome(setup::DialogOutcome outcome); // closes the dialog when the core says so
    void Scrolled(HWND bar, int code);
    LRESULT ControlColor(HWND control, HDC dc);
    void PaintPart(HWND hwnd);
    const setup::ControlSpec *SpecOf(HWND hwnd) const;
    std::string TextOf(HWND hwnd) const;

    HINSTANCE instance_;
    SetupResources resources_;
    setup::SetupDialog &model_;
    int dpi_ = 96;
    HWND dialog_ = nullptr;
    HWND tabs_ = nullptr;
    HWND tooltip_ = nullptr;
    HWND focus_ = nullptr; // the control that had the focus when the dialog was last deactivated
    std::vector<HWND> pages_;
    std::map<std::string, Made, std::less<>> made_;
    std::map<HWND, const setup::ControlSpec *> specs_;
    Win32FontCache fonts_;
    std::map<COLORREF, HBRUSH> brushes_;
    std::vector<HBITMAP> thumbnails_;
    // Set while the model's values are put into controls, whose change notifications are then
    // not the user's.
    bool showing_ = false;
    // The "Stop sound after" list: whether the user moved its selection since it opened.
    bool list_moved_ = false;
    // The last entry chosen, and the time of the input that chose it.
    LRESULT chosen_index_ = -1;
    LONG chosen_time_ = 0;
};

// Shows the configuration dialog with no owner window and returns when it closes (OK, the
// window's close button or Escape). Every change is written to the store at once; nothing is
// pending when it returns. The message boxes and the shell's open act for the dialog while it is
// up.
int RunSetupDialog(HINSTANCE instance, const SetupResources &resources, SettingsStore &store,
                   Win32MessageBoxes &boxes, Win32ShellOpen &shell, const Trace &trace);

} // namespace glimmer::win32
