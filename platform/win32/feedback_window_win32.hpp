// The feedback prompt's form and the connection state on Win32.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "common/ports.hpp"
#include "feedback/feedback.hpp"

namespace glimmer::win32 {

// Whether the machine is online, as InternetGetConnectedState (wininet) says.
class Win32ConnectionState final : public ConnectionState {
  public:
    bool Connected() override;
};

// Form1 of the feedback prompt, built with CreateWindowEx from the core's layout: white, centred,
// its icon in the caption, the labels and the two buttons.
class FeedbackWindowWin32 final : public FeedbackWindow {
  public:
    FeedbackWindowWin32(HINSTANCE instance, int icon, const FeedbackLayout &layout);
    ~FeedbackWindowWin32() override;
    FeedbackWindowWin32(const FeedbackWindowWin32 &) = delete;
    FeedbackWindowWin32 &operator=(const FeedbackWindowWin32 &) = delete;

    // Routes the buttons and a close from the title bar to the form.
    void Attach(FeedbackForm &form) { form_ = &form; }
    HWND Handle() const { return window_; }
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

    const FeedbackLayout &layout_;
    int dpi_ = 96;
    HWND window_ = nullptr;
    HWND status_ = nullptr;
    HBRUSH background_ = nullptr;
    std::map<std::string, HFONT> fonts_;
    std::map<int, std::string_view> buttons_; // control id to its name
    FeedbackForm *form_ = nullptr;
    bool ended_ = false;
};

} // namespace glimmer::win32
