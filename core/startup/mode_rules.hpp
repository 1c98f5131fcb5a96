// What each mode of running takes from the system and how its saver window behaves: one table,
// read by the start-up routine, the saver window and the platform layers alike.
#pragma once

#include <string_view>

#include "startup/command_line.hpp"

namespace glimmer {

// Where the saver window goes.
enum class WindowPlacement {
    CoverScreenOnTop, // above every other window, covering the screen
    CoverScreen,      // covering the screen as an ordinary window, raised when shown
    InsideHost,       // a child of the host window, filling it
    CoverRootBelow,   // a window of its own covering the root window, below the others
    OwnWindow,        // an ordinary window with a frame, which the user may move and resize
};

// How a scene picture lies on the window.
enum class PictureFit {
    OwnSize, // at its own size from the top-left corner; the back colour shows elsewhere
    Cover,   // scaled to cover the window, keeping its proportions, the overflow cropped evenly
};

struct ModeRules {
    WindowPlacement placement = WindowPlacement::CoverScreenOnTop;
    bool switch_display = false; // the 800 x 600 mode for the run, and the mode put back after
    bool take_input = false;     // the keyboard and pointer grabs: X11's screen-saver flag
    bool hide_pointer = false;
    bool input_acts = false; // keys, buttons and moves act on the saver (and may end it)
    bool music = false;
    PictureFit fit = PictureFit::OwnSize;
    bool follow_size = false; // the window may change size while it runs: snow and scene follow
    // Every monitor but the saver's is covered by a black window for the run, and input there
    // acts as on the saver window.
    bool cover_other_monitors = false;
    // The songs answer to the screen-saver daemon that started the run: silent from the moment
    // it reports the screen locked, and, as it runs one saver on each monitor, heard from one.
    bool daemon_music = false;
    friend bool operator==(const ModeRules &, const ModeRules &) = default;
};

// The full-screen saver's: it takes everything a run may take.
inline constexpr ModeRules kFullScreenRules{
    .placement = WindowPlacement::CoverScreenOnTop,
    .switch_display = true,
    .take_input = true,
    .hide_pointer = true,
    .input_acts = true,
    .music = true,
    .fit = PictureFit::OwnSize,
    .follow_size = false,
    .cover_other_monitors = true,
    .daemon_music = false,
};

// The saver window's own name, the title of its windows and of the black covers.
inline constexpr std::string_view kSaverWindowName = "Snow";

// The saver window's title: an ordinary window is the user's, and its title says what it is; the
// others keep the saver window's own name.
std::string_view SaverWindowTitle(WindowPlacement placement);

// Whether clicks and keys pass through the saver window to whoever owns the session (the daemon's
// window, or the desktop): where input does not act on the saver, but never through an ordinary
// window of the user's.
bool InputPassesThrough(const ModeRules &rules);

// The rules of a mode that shows the saver window; the other modes take nothing.
ModeRules RulesFor(const StartRequest &request);

// The full-screen saver as a client of a Wayland compositor: no client may switch the display mode
// there, so the scene is scaled to cover each output as in hack mode, and follows the output's
// size when it changes. Everything else (input, pointer, music, the other outputs covered) stays.
ModeRules ForWaylandSession(ModeRules rules);

} // namespace glimmer
