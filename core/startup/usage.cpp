// The usage and version texts of the program started from a shell.
#include "startup/usage.hpp"

#include "common/maker.hpp"

namespace glimmer {

// Builds the fixed texts the program shows its user; each function returns a new string and reads
// no changing state, so they may be called in any order. Main hands the usage and version texts to
// the shell's Print as they are, so their line breaks must already be in them. The usage text is a
// raw string: blanks and line breaks come out as typed, and a closing parenthesis followed by a
// double quote would end it early. Its options, keys and exit statuses are written by hand, so a
// change to the behaviour has to be repeated here.
std::string UsageText() {
    return R"(Usage: glimmerfall [/s | /c | /p ID | /a]
       glimmerfall --root [--music] | --window-id ID [--music]
       glimmerfall --window [--music] | --add-to-xscreensaver | --help | --version

Glimmerfall, a seasonal snowfall screen saver: snow drifts over winter scenes, with a message,
the date and time and the days until Christmas, and a playlist of songs.

Modes:
  /s, or nothing        full screen over every monitor; the display switches to 800 x 600 for
                        the run and back at its end (on Wayland no mode is switched)
  /c                    the settings dialog
  /p ID                 the small preview inside the window ID
  /a                    the screen-saver password: on Linux, lock with your desktop's locker
  --root                as a hack of a screen-saver daemon: in the window the daemon names in
                        XSCREENSAVER_WINDOW, else in a window covering the root window
  --window-id ID        inside the window ID, as a settings tool's preview
  --music               with --root, --window-id or --window: the songs chosen in the settings
                        play; never while the daemon reports the screen locked, and with
                        several monitors on one of them only
  --window              in an ordinary window, to try it; it ends when the window is closed
  --add-to-xscreensaver adds Glimmerfall to the programs of ~/.xscreensaver (the file is made
                        from the daemon's defaults when missing; the old one is kept as
                        ~/.xscreensaver.bak)
  -h, --help            this text
  --version             the version

Keys while it runs full screen:
  Up, Down              100 flakes more or fewer (100 at the least)
  N                     the next song
  Q                     no songs until S
  S                     the songs again, as the settings choose them
  any other key, a mouse button, or moving the mouse after the first seconds ends it

Files:
  $XDG_CONFIG_HOME/Glimmerfall/GlimmerQ.ini   the settings (~/.config/ when the variable is unset)
  DATA/BMP/scene1.jpg ... scene10.jpg         the scenes
  DATA/Music/midi1.mid ... midi30.mid         the songs, and DATA/midi1.mid
  where DATA is GLIMMERFALL_DATA_DIR, else ../share/glimmerfall beside the program, else the
  installed data folder

Environment:
  GLIMMERFALL_DATA_DIR  the folder of the scenes and songs
  GLIMMERFALL_SOUNDFONT the General MIDI SoundFont (.sf2) to play the songs with
  GLIMMERFALL_TRACE     a file to which one line is added for each thing the program does
  XSCREENSAVER_WINDOW   the daemon's window, for --root
  XDG_CONFIG_HOME, XDG_RUNTIME_DIR, DISPLAY, WAYLAND_DISPLAY

Exit status: 0 when the program ran and ended; 1 when it could not start (no display, a file
that could not be written); 2 for an option it does not know.
)";
}

// The explicit std::string makes the first + a string concatenation, since a literal is only a
// character array. The line break belongs to the text because Main adds none.
std::string VersionText() { return "glimmerfall " + std::string(ProgramVersion) + "\n"; }

// Ends without a line break, unlike the other texts here, so a caller writing it to a stream has
// to add one. The two literals join with nothing between them, hence the blank after "are".
std::string NoPasswordText() {
    return "Glimmerfall has no password of its own on Linux. To keep others out while you are "
           "away, lock the screen with your desktop's screen locker.";
}

// Takes no argument, so it names the variable and not its value; the line break is included.
std::string WaylandRefusedText() {
    return "Glimmerfall could not cover the screen: the Wayland compositor named by "
           "WAYLAND_DISPLAY did not let it.\n";
}

} // namespace glimmer
