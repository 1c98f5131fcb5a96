// The feedback prompt's form and the connection state on Win32.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "feedback/feedback.hpp"
#include "fonts_win32.hpp"
#include "ports/system.hpp"

namespace glimmer::win32 {

// The id of the form's control i in the core's layout is this plus i.
inline constexpr int kFeedbackFirstControlId = 100;

// Whether the machine is online, as InternetGetConnectedState (wininet) says.
class Win32ConnectionState final : public ConnectionState {
  public:
    bool Connected() override;
};

// Form1 of the feedback prompt, built with CreateWindowEx from the core's layout: white, centred,
// its icon in the caption, the labels and the two buttons.
class Win32FeedbackWindow final : public FeedbackWindow {
  public:
    Win32FeedbackWindow(HINSTANCE instance, int icon, const FeedbackLayout &layout);
    ~Win32FeedbackWindow() override;
    Win32FeedbackWindow(const Win32FeedbackWindow &) = delete;
    Win32FeedbackWindow &operator=(const Win32FeedbackWindow &) = delete;

    // Routes the buttons and a close from the title bar to the form.
    void Attach(FeedbackForm &form) { form_ = &form; }
    HWND Handle() const { return window_; }
    int Dpi() const { return dpi_; }
    // The message loop; returns once the program has ended.
    int Run();

    void SetStatusText(std::string_view text) override;
    void Show() override;
    void EndProgram() override;

  private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
    int Px(int twips) const;
    HFONT Font(std::string_view face, double points, bool bold);
    // Sizes the form and places its controls at dpi_ with their fonts there; the form takes the
    // window rectangle given, or keeps its place when there is none.
    void Layout(const RECT *window_rect);

    const FeedbackLayout &layout_;
    int dpi_ = 96;
    HWND window_ = nullptr;
    HWND status_ = nullptr;
    HBRUSH background_ = nullptr;
    std::vector<HWND> controls_; // in the layout's order
    Win32FontCache fonts_;
    std::map<int, std::string_view> buttons_; // control id to its name
    FeedbackForm *form_ = nullptr;
    bool ended_ = false;
};

} // namespace glimmer::win32
