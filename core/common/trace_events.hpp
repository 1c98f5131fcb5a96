// The trace's vocabulary: every event the programs write, its fields and what they mean, declared
// once. Trace::Event takes only a name declared here and, for it, only the fields declared on the
// system being built; docs/trace.md's tables are made from this list (tests/trace_doc.cpp).
//
// A field's `values` is the closed set of what it may hold, for the programs and the reader alike:
// each value in backticks, values that share a meaning listed together before it in parentheses
// ("`key`, `button` (the user); `closed` (...)"). A value the programs pass that is not there fails
// the test build (see trace.hpp). Text inside parentheses is for the reader only.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace glimmer::trace {

// Where an event or a field is written.
enum class System : unsigned char { Both, Linux, Windows };
using enum System;

#ifdef _WIN32
inline constexpr System kThisSystem = Windows;
#else
// Each target that does not define _WIN32 counts as Linux here. The constant decides, while the
// program is compiled, which events and fields its code may name.
inline constexpr System kThisSystem = Linux;
#endif

// Plain pointers rather than string views: GCC 12 cannot read an array of aggregates holding
// default-made string views in a constant expression.
struct FieldSpec {
    // A null key marks an unused slot. The declared fields fill the slots from the first without a
    // gap, which DeclarationFault enforces, and FieldIndex skips the null ones.
    const char *key = nullptr;
    const char *note = "";   // what the value means ("" when the name says it)
    // Never null: ValueDeclared's callers and DeclarationFault read its first character, or make a
    // string view of it, without a test. A field with a set takes text only, since CheckField
    // refuses a number there.
    const char *values = ""; // the closed set, or "" for any value
    // Both here does not widen the event: a field of a Linux event left at Both is still written
    // on Linux only, because the event itself does not compile elsewhere.
    System system = Both;
};

// The size of each event's field array. One more initialiser than this is a compile error, so an
// event that needs more fields needs a larger number here; the loops below follow it. Declarations
// for different systems each take a slot, as with the seven of settings.damaged.
inline constexpr std::size_t kMaxFields = 8;

// The rows of kEvents are filled by position, so a member added or moved in here shifts the
// meaning of each row. A new member belongs at the end, with a default, as pair has.
struct EventSpec {
    const char *name;
    const char *table; // the heading of its table in docs/trace.md
    // Naming an event that belongs to the other system is a compile error, raised by Row in
    // trace.hpp. Code that writes a Linux or Windows event therefore has to be compiled on that
    // system only.
    System system;
    // Prose for the reader of the document. The code only requires that it is there:
    // DeclarationFault rejects a null or empty one.
    const char *when;
    // An event written with empty braces gets null keys in all slots and so accepts no field.
    FieldSpec fields[kMaxFields];
    // EventRow gives both names the same row, so snow.resumed is checked against the fields of
    // snow.paused. A pair also counts as a name of its own: DeclarationFault refuses it if another
    // event, or its own row, already uses it.
    const char *pair = nullptr; // a second event of the same fields and moment, in one row
};

// These headings are compared by their text, and the rows that share one have to stand next to
// each other in kEvents. A new event goes among the rows of its table, not at the end of the list,
// or the static_assert below fails.
inline constexpr const char *kStartAndEnd = "Start and end";
inline constexpr const char *kSaverWindow = "The saver window";
inline constexpr const char *kScenes = "Scenes, overlays and pictures";
inline constexpr const char *kMusic = "Music and sound";
inline constexpr const char *kSettings = "Settings and the dialog";
inline constexpr const char *kDisplay = "The display";
inline constexpr const char *kPreview = "The preview";
inline constexpr const char *kFeedback = "The feedback program";

// Shared by settings.not_stored, dialog.write and dialog.message, so a word added here is at once
// allowed in all three. Each name stands in backticks outside parentheses, which is what
// ValueDeclared looks for.
inline constexpr const char *kStoreFaults = "`disk-full`, `read-only`, `damaged`, `other`";

// clang-format off
inline constexpr EventSpec kEvents[] = {
    // Start and end
    {"main.mode", kStartAndEnd, Both, "the command line was read",
     {{"mode", "", "`fullscreen`, `preview`, `configure`, `password`, `hack`, `window`, `help`, "
                   "`version`, `add-to-xscreensaver`, `none`"},
      {"switch", "the normalised switch"},
      {"host", "the window id or handle"},
      {"music", "hack mode's `--music`"}}},
    {"main.second_instance", kStartAndEnd, Both, "a second `/s` ends at once", {}},
    {"hack.nohost", kStartAndEnd, Both,
     "the window hack mode was given is no window: the program ends", {{"host"}}},
    {"session.platform", kStartAndEnd, Linux,
     "Linux: a Wayland session with XWayland, where the programs use Qt's X11 platform; or the "
     "full-screen saver of a Wayland session",
     {{"platform", "the Qt platform chosen, `xcb`; `wayland-client` for the full-screen saver of a "
                   "Wayland session, which is a Wayland client of its own and leaves Qt offscreen"},
      {"wayland"}}},
    {"session.unusable", kStartAndEnd, Linux,
     "Linux: no X server to run on; the program says why on standard error and ends with status 1",
     {{"wayland"}, {"x11", "0"}}},
    {"end", kStartAndEnd, Both, "a mode that shows no saver ended",
     {{"cause", "",
       "`mode-done` (a mode that shows no saver ended: the dialog, `--help`, `none`); `failed` "
       "(what was asked for could not be done, exit status 1); `bad-usage` (an unknown `--` "
       "option, exit status 2)"}}},
    {"daemon.programs", kStartAndEnd, Both,
     "`--add-to-xscreensaver` added the programs line, found it there already, or could not",
     {{"ok"},
      {"changed", "with `ok=1`: 0 when the line was there already"},
      {"created", "a new `~/.xscreensaver`"},
      {"why", "with `ok=0`"}}},
    {"signal", kStartAndEnd, Linux,
     "Linux: SIGTERM, SIGINT or SIGHUP arrived, or SIGTSTP (Ctrl+Z) in a full-screen run; the saver "
     "ends with cause `signal`",
     {{"number"}}},
    {"saver.end", kStartAndEnd, Both, "the saver ends, having given everything back",
     {{"cause", "",
       "`key`, `button`, `click`, `mouse` (the user); `closed` (the window closed from outside); "
       "`signal` (Linux: SIGTERM, SIGINT, SIGHUP, and SIGTSTP in a full-screen run); `host-gone` "
       "(hack mode: the daemon's window went away); `compositor-gone` (a Wayland session's saver: "
       "the connection to the compositor broke); `supervisor-gone` (Windows: the supervisor was "
       "ended from outside); `no-input` (Linux: another client kept the keyboard or pointer grab "
       "for a second)"}}},

    // The saver window
    {"saver.load", kSaverWindow, Both, "the saver window's load sequence begins",
     {{"data", "the data folder"}}},
    {"saver.keyboard", kSaverWindow, Linux, "Linux: the saver window was made",
     {{"held_keys_as_presses", "0 when the X server cannot repeat held keys without releases"}}},
    {"saver.placed", kSaverWindow, Both, "the window covers the screen, or fills its host",
     {{"width"},
      {"height"},
      {"host", "hack mode: the window it draws in, 0 for one of its own", "", Linux},
      {"x", "", "", Windows},
      {"y", "the window's top left corner on the desktop", "", Windows}}},
    {"saver.cover", kSaverWindow, Both,
     "a black cover window was put over another monitor (again wherever the desktop moves it)",
     {{"monitor", "the output or display device"}, {"x"}, {"y"}, {"width"}, {"height"}}},
    {"saver.resized", kSaverWindow, Both,
     "hack mode: the window changed size; the snow starts afresh over it",
     {{"width"}, {"height"}}},
    {"saver.grab", kSaverWindow, Both,
     "Linux: the saver took the input (X11's \"screen saver running\"), or gave up; giving up ends "
     "the saver with cause `no-input`",
     {{"keyboard"},
      {"pointer", "1: the X server granted the grab; in a Wayland session `keyboard` is "
                  "`exclusive` on the layer shell, `focus` for full-screen windows"},
      {"why", "when not both",
       "`held-by-another` (another client holds it, tried for one second); `not-viewable` (the "
       "window was not mapped within five seconds); `failed`"}}},
    {"wayland.shell", kSaverWindow, Linux, "a Wayland session's saver reached the compositor",
     {{"shell", "",
       "`layer-shell` (overlay-layer surfaces); `xdg-shell` (full-screen windows)"},
      {"outputs"}}},
    {"wayland.surface", kSaverWindow, Linux,
     "the compositor gave a surface its size: at the start, for an output added later, and "
     "whenever an output changes size or scale",
     {{"output", "its name, `HEADLESS-1`"},
      {"role", "", "`saver` (the scene and the snow); `cover` (black)"},
      {"width"},
      {"height", "buffer pixels"},
      {"scale"}}},
    {"wayland.shown", kSaverWindow, Linux, "the surfaces were put on the screen", {{"surfaces"}}},
    {"wayland.seat", kSaverWindow, Linux, "the seat's pointer or keyboard came or went",
     {{"pointer"}, {"keyboard", "1 present"}}},
    {"wayland.keyboard", kSaverWindow, Linux, "the compositor moved the keyboard focus",
     {{"focus", "1 the first time the saver got the keyboard, 0 when it lost it"}}},
    {"wayland.closed", kSaverWindow, Linux,
     "the compositor closed a surface (its output went): the saver's own ends the saver with cause "
     "`closed`, a cover just goes",
     {{"output"}, {"saver"}}},
    {"wayland.lost", kSaverWindow, Linux,
     "the connection to the compositor broke: the saver ends with cause `compositor-gone`",
     {{"error"}}},
    {"wayland.unavailable", kSaverWindow, Linux,
     "the saver could not cover the screen of a Wayland session; it says so on standard error and "
     "ends with status 1",
     {{"reason", "",
       "`no-compositor`, `connection-lost`, `no-shared-memory-buffers`, `no-shell`, `no-output`, "
       "`not-configured`"}}},
    {"saver.flag", kSaverWindow, Windows,
     "Windows: the system's screen-saver-running flag was set or cleared "
     "(`SPI_SETSCREENSAVERRUNNING`)",
     {{"running"}, {"ok"}}},
    {"saver.running", kSaverWindow, Both, "the load sequence ended: snow is falling",
     {{"flakes"}, {"scene"}}},
    {"mouse.armed", kSaverWindow, Both, "mouse moves count from now on", {{"ticks"}}},
    {"input.first_move", kSaverWindow, Windows,
     "Windows: the first mouse-move message reached the saver window", {{"x"}, {"y"}}},
    {"snow.restart", kSaverWindow, Both, "the snowfall restarts with a fresh field",
     {{"flakes", "the field's size"}}},
    {"snow.paused", kSaverWindow, Both,
     "the monitors went into a DPMS power-saving level, or came back: the snow's steps are left "
     "out meanwhile",
     {{"cause", "", "`screen-power`"}}, "snow.resumed"},
    {"password.dialog", kSaverWindow, Windows,
     "Windows `/a`: the system's password-change dialog opened, and closed", {}, "password.closed"},
    {"password.unavailable", kSaverWindow, Windows,
     "Windows `/a`: `mpr.dll` or its `PwdChangePasswordA` is missing", {{"why"}}},

    // Scenes, overlays and pictures
    {"scene.loaded", kScenes, Both,
     "a scene picture was shown, or could not be and the previous one stays",
     {{"scene"}, {"file"}}, "scene.kept"},
    {"scene.builtin", kScenes, Both, "no scene is enabled: the built-in picture stays", {}},
    {"picture.failed", kScenes, Windows,
     "Windows: WIC could not decode a scene picture, or it was refused unread",
     {{"file"}, {"why", "the decoder's or the size limits' words"}}},
    {"overlay.text", kScenes, Both, "an overlay was set up",
     {{"label", "0-5: message, date, countdown; shadow and front"}, {"text"}, {"points"}}},

    // Music and sound
    {"song.started", kMusic, Both,
     "the playlist started a song: within a second of the end of the file before",
     {{"song"}, {"file"}}},
    {"song.stopped", kMusic, Both, "the playlist stopped a song",
     {{"song"}, {"why", "", "`next` (N); `quiet` (Q)"}}},
    {"sound.off_reached", kMusic, Both, "the sound-off limit stopped the music", {{"ticks"}}},
    {"music.silenced", kMusic, Both, "hack mode with `--music`",
     {{"cause", "",
       "`other-saver` (a daemon's saver that does not hold the music: another monitor's saver "
       "plays); `locked` (the daemon reported the screen locked: the song stops, and the run "
       "stays silent)"}}},
    {"sound.ready", kMusic, Both, "the sound player is ready (traced when it is first used)",
     {{"soundfont", "", "", Linux},
      {"driver", "", "", Linux},
      {"devices", "MIDI outputs", "", Windows}}},
    {"sound.unavailable", kMusic, Both,
     "no sound can be made (no audio output, no SoundFont; Windows: `no MIDI output device`); "
     "once per run. From then on no song counts as playing, so `song.started` comes about once a "
     "second, for each song of the playlist in turn",
     {{"why"}}},
    {"sound.failed", kMusic, Both,
     "a song file cannot play (missing, unreadable, damaged); once per file",
     {{"file"},
      {"why"},
      {"command", "the MCI command", "", Windows},
      {"error", "its error number", "", Windows}}},

    // Settings and the dialog
    {"settings.initialised", kSettings, Both,
     "the first-run defaults were written, every one of them stored, the marker last (by the "
     "saver, or by the dialog opened first)",
     {{"keys", "how many were written"}}},
    {"settings.not_stored", kSettings, Both,
     "the first-run defaults could not all be stored: the marker is not written, the run goes on "
     "with the defaults in memory",
     {{"keys"},
      {"stored", "how many of them were"},
      {"why", "", kStoreFaults},
      {"detail", "the system's words"}}},
    {"settings.damaged", kSettings, Both,
     "Linux: the settings file cannot be read as the saver's own and reads as empty (at the first "
     "write it, or the link, is moved aside); Windows: a registry value of another type, "
     "unreadable or longer than 32 KB reads as its default",
     {{"bytes", "the size of the file, when it could be opened; on Windows of the value"},
      {"file", "", "", Linux},
      {"why", "",
       "`unreadable` (no regular file can be opened there, such as a folder, a FIFO, a link that "
       "loops or points nowhere, or a file it may not read); `too-large` (over 1 MiB, not read at "
       "all); `not-ini`; `not-ours` (a link to a file that holds none of the sections "
       "`Settings`, `Music1`, `Music2`, `System`)",
       Linux},
      {"section", "", "", Windows},
      {"key", "", "", Windows},
      {"type", "", "", Windows},
      {"why", "what is wrong with the value", "", Windows}}},
    {"settings.set_aside", kSettings, Both,
     "Linux: before the first write, the damaged file was moved aside",
     {{"file"}, {"copy", "where the damaged file now lies, whole"}}},
    {"settings.kept", kSettings, Both,
     "Linux: the damaged file could not be moved aside: it is left alone and every write of this "
     "run fails",
     {{"file"}, {"why"}}},
    {"dialog.write", kSettings, Both,
     "the configuration dialog wrote a value. The values its opening writes back are stored "
     "together, in one replace of the settings file, and each is traced once that is done, in the "
     "order of the load",
     {{"section"},
      {"key"},
      {"value"},
      {"ok", "1 stored, 0 not"},
      {"why", "with `ok=0`", kStoreFaults},
      {"detail", "with `ok=0`"}}},
    {"dialog.not_written", kSettings, Both,
     "the dialog's opening did not write back a value the store could read only in part, because "
     "what it would write is shorter than what the store holds (no store of this build reads a "
     "value in part today; the rule guards any that will)",
     {{"section"},
      {"key"},
      {"value", "the text read and shown"},
      {"held", "the bytes the store holds for the key"}}},
    {"dialog.message", kSettings, Both,
     "the configuration dialog shows a message box (Help, About, a failed write)",
     {{"title"}, {"why", "for \"Settings not saved\"", kStoreFaults}}},
    {"setup.failed", kSettings, Windows,
     "Windows: the dialog's window could not be made; the program ends with status 1",
     {{"why"}}},
    {"address.opened", kSettings, Both, "a web address was handed to the browser",
     {{"url"}, {"ok", "0 when no browser could be started"}}},

    // The display
    {"display.catalogue", kDisplay, Both, "the display's modes were listed",
     {{"count", "modes listed"}, {"current", "index of the mode in force, -1 unknown"}}},
    {"display.chosen", kDisplay, Both, "the saver picked its mode",
     {{"index", "-1 when no preferred mode exists"}, {"description"}}},
    {"display.switch", kDisplay, Both,
     "the saver asked for its mode (`index=-1 ok=0`: no switch)",
     {{"index"}, {"description"}, {"ok"}}},
    {"display.restore", kDisplay, Both,
     "the saver switched back to the mode in force before it", {{"index"}, {"ok"}}},
    {"display.layout", kDisplay, Windows,
     "Windows: a monitor that a switch moved or changed was set back to its record",
     {{"monitor"},
      {"was", "its recorded place and mode"},
      {"found"},
      {"result", "the system's answer"},
      {"now"},
      {"ok"}}},
    {"display.guard", kDisplay, Both,
     "the supervisor saw the saver's reports end. Linux has no `status`: the supervisor is not the "
     "saver's parent (the shell or daemon gets the exit status directly)",
     {{"status", "first, on Windows, where the supervisor learns it: the saver's exit code, -1 "
                 "when it could not be learnt"},
      {"restore"},
      {"ok", "with `restore=1`"},
      {"mode", "with `ok`: the mode put back"},
      {"why", "with `restore=0`",
       "`no-switch`, `in-force` (nothing to put back); `changed` (the user chose another mode); "
       "`newer-run` (a newer run has written its record since and owns the display); "
       "`no-screen`"},
      {"now", "after `in-force` and `changed`: the mode in force"}}},
    {"display.supervisor", kDisplay, Both,
     "the supervisor runs beside a full-screen saver (written by the supervisor itself); "
     "`started=0` by the saver, which then runs with the record alone",
     {{"started", "1 the supervisor runs, 0 it could not be started"},
      {"pid", "with `started=1`: the supervisor's process id"},
      {"why", "with `started=0`, when the channel to the supervisor could not be made; none when "
              "the go-between or supervisor could not be started",
       "`socketpair` (Linux); `pipe` (Windows)"},
      {"saver", "the saver's process id", "", Windows}}},
    {"display.record", kDisplay, Both,
     "the record of the switches cannot be kept; the supervisor works all the same",
     {{"ok", "0"},
      {"why", "no `XDG_RUNTIME_DIR`, a runtime folder that is not the user's own private one, no "
              "local application-data folder"},
      {"name", "for a write that failed, said once per run", "", Linux},
      {"path", "for a write that failed, said once per run", "", Windows}}},
    {"display.repair", kDisplay, Both,
     "a full-screen start found the record of a run that died with its supervisor; written before "
     "`display.catalogue`",
     {{"restore"},
      {"ok", "with `restore=1`"},
      {"from", "with `restore=1`: the mode key seen"},
      {"to", "with `restore=1`: the mode key put back"},
      {"why", "with `restore=0`", "`in-force`, `changed`, `no-switch`, `no-screen`"}}},
    {"display.fixed", kDisplay, Linux,
     "a Wayland session: a client cannot switch display modes, so none is listed or switched, and "
     "the scene is scaled to cover each output",
     {{"reason", "", "`wayland`"}, {"fit", "", "`cover`"}}},

    // The preview
    {"preview.shown", kPreview, Both, "the preview picture was put into its host window",
     {{"host"}, {"width"}, {"height"}}},
    {"preview.painted", kPreview, Windows, "Windows: the preview's picture was first painted",
     {{"width"}, {"height"}}},
    {"preview.nohost", kPreview, Both, "the id names no window: the program ends at once",
     {{"host"}}},
    {"preview.end", kPreview, Both, "the preview ends",
     {{"cause", "",
       "`host-gone` (the host window went away); `destroyed` (Windows: the preview window itself "
       "was destroyed)"}}},

    // The feedback program
    {"feedback.connection", kFeedback, Both, "the feedback program checked the connection",
     {{"connected", "1 or 0"}}},
    {"feedback.end", kFeedback, Both, "the feedback program ends",
     {{"by", "", "`online`, `yes`, `no`, `closed`"}}},
};
// clang-format on

inline constexpr std::size_t kEventCount = std::size(kEvents);

// Whether `values` (a field's closed set, as above) names `value`: a value in backticks outside
// parentheses.
constexpr bool ValueDeclared(std::string_view values, std::string_view value) {
    // Counts the parentheses open at the current character. Values are only looked for at depth 0,
    // so that an explanation may quote other words in backticks without declaring them.
    int depth = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const char c = values[i];
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (c == '`') {
            // Looks for the closing backtick from i + 1, past the opening one. In "`key`, `button`
            // (the user)" the first opens at 0 and closes at 4, and the three characters from 1
            // are "key".
            const std::size_t end = values.find('`', i + 1);
            // A backtick without a partner ends the search with no match, since nothing after it
            // can be told apart as a value. ValueCount reports the same text as -1, which stops
            // the build for a set in kEvents.
            if (end == std::string_view::npos)
                return false;
            // The whole text between the backticks has to match, case included. For the cause of
            // the event "end", `mode-done` is found at depth 0, while the `none` in the
            // parentheses after it is passed over, so "none" is not a declared cause.
            if (depth == 0 && values.substr(i + 1, end - i - 1) == value)
                return true;
            // Moves to the closing backtick, and the loop's own step goes past it. Without this
            // the closing backtick would be taken for the opening of the next value. Parentheses
            // inside a value are skipped as well and do not change the depth.
            i = end;
        }
    }
    // An empty set ends here too, so it names no value at all rather than allowing any. CheckField
    // therefore tests for an empty set before it asks.
    return false;
}

constexpr bool WrittenOn(System declared, System system) {
    // The order of the two arguments makes no difference, and Both on either side matches. This
    // lets DeclarationFault use it to ask whether two fields share a system: Both and Linux do,
    // Linux and Windows do not.
    return declared == Both || system == Both || declared == system;
}

// The row of an event, or -1.
constexpr int EventRow(std::string_view name) {
    // Compares texts, not pointers, and looks at a pair only when there is one, since a string
    // view cannot be compared with a null pointer. The search is linear, but Row runs it while
    // compiling, so writing an event does not pay for it.
    for (std::size_t i = 0; i < kEventCount; ++i)
        if (name == kEvents[i].name || (kEvents[i].pair && name == kEvents[i].pair))
            return static_cast<int>(i);
    // Row checks for this before it uses the number as an index into kEvents.
    return -1;
}

// The place of a field's declaration among its event's fields on a system, or -1. (An index, not
// a pointer: GCC 12 cannot compare the address of an inline variable's part in a constant
// expression.)
constexpr int FieldIndex(const EventSpec &event, std::string_view key, System system) {
    // Goes through all the slots instead of stopping at the first unused one; the test for a null
    // key passes over those.
    for (std::size_t i = 0; i < kMaxFields; ++i) {
        const FieldSpec &field = event.fields[i];
        // The system takes part in the match because one key may be declared twice, once for each
        // system. In settings.damaged, "why" is at place 2 on Linux and at place 6 on Windows,
        // each with its own note and set. On Linux "section" gives -1 there, as only Windows
        // declares it.
        if (field.key && key == field.key && WrittenOn(field.system, system))
            return static_cast<int>(i);
    }
    // Key and Value in trace.hpp turn this into a compile error, while CheckField reports it when
    // the program runs.
    return -1;
}

// How many values a closed set names (see ValueDeclared).
constexpr int ValueCount(std::string_view values) {
    // The same walk as in ValueDeclared, and the two have to agree on what a value is. A change to
    // how sets are written needs both, or the check of the declarations would pass sets that are
    // read differently later.
    int depth = 0, count = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == '(')
            ++depth;
        else if (values[i] == ')')
            --depth;
        else if (values[i] == '`') {
            const std::size_t end = values.find('`', i + 1);
            // Text that cannot be read as a set gives -1, apart from 0 for text that reads well
            // but names nothing. DeclarationFault treats both as a fault.
            if (end == std::string_view::npos)
                return -1;
            // Adds 1 or 0. An empty pair of backticks has its end at i + 1 and does not count, nor
            // does a value inside parentheses. kStoreFaults gives 4.
            count += depth == 0 && end > i + 1;
            i = end;
        }
    }
    // A parenthesis left open would hide the values after it from ValueDeclared, so the count is
    // given up: "`a` (x, `b`" has counted 1 by the end but returns -1.
    return depth == 0 ? count : -1;
}

// What is wrong with a list of declarations, or "" when nothing is: each event named once, each
// key once on each system, a field only where its event is written, a closed set that names its
// values, each table's events together (the document shows them in that order).
constexpr std::string_view DeclarationFault(std::span<const EventSpec> events) {
    // Returns at the first fault, so a list with several shows them one at a time. The rows are
    // taken in order, and each is compared with the rows before it only, which covers each two
    // rows once.
    for (std::size_t i = 0; i < events.size(); ++i) {
        const EventSpec &event = events[i];
        // The pointers are tested before what they point to, here and below. Reading through a
        // null pointer in a constant expression would stop the compiler with an error of its own
        // instead of this text.
        if (!event.name || !*event.name || !event.table || !*event.table || !event.when ||
            !*event.when)
            return "an event has no name, table or moment";
        for (std::size_t j = 0; j < i; ++j) {
            const EventSpec &other = events[j];
            // Both names of this row are held against both names of the earlier one, so a pair
            // cannot repeat another row's name either. A null pair on either side is skipped.
            for (const char *name : {event.name, event.pair})
                if (name && (std::string_view(name) == other.name ||
                             (other.pair && std::string_view(name) == other.pair)))
                    return "an event is declared twice";
            // True when an earlier row has this table but the row just before does not, which
            // means that the table was left and taken up again. Tables A, B, A fail at the third
            // row: row 0 matches and row 1 does not. The index i - 1 is valid because this loop
            // only runs when i is at least 1.
            if (std::string_view(other.table) == event.table &&
                std::string_view(events[i - 1].table) != event.table)
                return "a table's events are not together";
        }
        // The loop above looks at other rows only, so a row whose two names are the same needs a
        // test of its own.
        if (event.pair && std::string_view(event.pair) == event.name)
            return "an event is declared twice";
        // Set at the first unused slot. From then on a slot with a key is a fault, which keeps the
        // declared fields together at the front of the array.
        bool ended = false;
        for (std::size_t f = 0; f < kMaxFields; ++f) {
            const FieldSpec &field = event.fields[f];
            if (!field.key) {
                ended = true;
                // The remaining slots are still visited, so that a key after the gap is noticed.
                continue;
            }
            // Catches two cases under one text: a key that follows an unused slot, and a key that
            // is an empty string. The pointer itself is not null at this point.
            if (ended || !*field.key)
                return "a field has no key";
            // Only Linux against Windows is a fault. A Linux field in saver.flag, which is a
            // Windows event, could never be written and is refused; a field marked Both is
            // accepted in any event.
            if (event.system != Both && field.system != Both && field.system != event.system)
                return "a field is declared where its event is not written";
            // The earlier keys can be compared without a null test, because a null one would have
            // set ended and this field would have been refused above. Two declarations of a key
            // are accepted only when no system sees both, so "why" marked Linux beside "why"
            // marked Both is a fault.
            for (std::size_t g = 0; g < f; ++g)
                if (std::string_view(field.key) == event.fields[g].key &&
                    WrittenOn(field.system, event.fields[g].system))
                    return "a key is declared twice for one system";
            // Catches a set with no value as well as one that cannot be read. It also finds a note
            // put in the place of the set by mistake: plain words without backticks count 0.
            if (*field.values && ValueCount(field.values) <= 0)
                return "a closed set names no value";
        }
    }
    // The empty text stands for no fault, and the static_assert below tests for just that.
    return "";
}

// Runs the whole check in each source file that includes this header, so a faulty row stops the
// build and costs the running program nothing. The functions above rely on the rules it proves,
// such as a set that ValueDeclared can read and one row for each name.
static_assert(DeclarationFault(kEvents).empty(),
              "a fault in the declarations above: DeclarationFault says which");

} // namespace glimmer::trace
