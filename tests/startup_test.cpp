// The command line: switch, host handle and the single-instance decision.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "startup/command_line.hpp"
#include "startup/daemon_programs.hpp"
#include "startup/main_flow.hpp"
#include "startup/mode_rules.hpp"
#include "startup/usage.hpp"
#include "startup/window_system.hpp"

namespace glimmer {
namespace {

// Each row goes through ParseCommandLine whole. The raw text loses its outer blanks, is lowercased
// and is cut to two characters as switch_text, so "/sx" still means "/s" and "/P:4567" gives "/p".
// A slash is required: "-s" and "s" come back as StartMode::None, while an empty line means full
// screen. A number is kept for /s and /p but dropped for /c and /a. Halves round to the even
// neighbour, so 12.5 gives 12 and 13.5 gives 14, and a number too large for 32 bits is clamped to
// 2147483647.
TEST(StartupCommandLine, SwitchModeAndHostHandle) {
    const struct {
        const char *raw;
        const char *switch_text;
        StartMode mode;
        // Zero doubles as "no host given", which is why "/s" and "/p" without a number expect it.
        std::int32_t host;
    } cases[] = {
        {"  /S  ", "/s", StartMode::FullScreen, 0},
        {"", "", StartMode::FullScreen, 0},
        {"/s", "/s", StartMode::FullScreen, 0},
        {"/s:123", "/s", StartMode::FullScreen, 123},
        {"/sx", "/s", StartMode::FullScreen, 0},
        {"/s 1234", "/s", StartMode::FullScreen, 1234},
        {"/p 1234", "/p", StartMode::Preview, 1234},
        {"/P:4567", "/p", StartMode::Preview, 4567},
        {"/p", "/p", StartMode::Preview, 0},
        {"/p 12.5", "/p", StartMode::Preview, 12},
        {"/p 13.5", "/p", StartMode::Preview, 14},
        {"/p -7", "/p", StartMode::Preview, -7},
        {"/p 99999999999", "/p", StartMode::Preview, 2147483647},
        {"/p12ab3", "/p", StartMode::Preview, 3},
        {"/c:1234", "/c", StartMode::Configure, 0},
        {"/c", "/c", StartMode::Configure, 0},
        {"/a", "/a", StartMode::Password, 0},
        {"/A 99", "/a", StartMode::Password, 0},
        {"/x", "/x", StartMode::None, 0},
        {"-s", "-s", StartMode::None, 0},
        {"s", "s", StartMode::None, 0},
        {"\t/s\t", "/s", StartMode::FullScreen, 0},
    };
    // The raw text is quoted in the failure message because leading blanks and tabs are part of
    // what some rows test.
    for (const auto &c : cases) {
        const StartRequest r = ParseCommandLine(c.raw);
        EXPECT_EQ(r.switch_text, c.switch_text) << '"' << c.raw << '"';
        EXPECT_EQ(r.mode, c.mode) << '"' << c.raw << '"';
        EXPECT_EQ(r.host_handle, c.host) << '"' << c.raw << '"';
    }
}

// The handle is the longest ending of the text that reads as a number from its first character to
// its last. Shorter endings are tried only after longer ones fail, so a digit run interrupted by
// other characters loses its front part.
TEST(StartupCommandLine, LongestNumericTail) {
    EXPECT_EQ(HostHandleOf("/p 1234"), 1234);
    EXPECT_EQ(HostHandleOf("/p +8"), 8);
    EXPECT_EQ(HostHandleOf("/p 1.5.2"), 5); // ".5.2" fails, "5.2" reads as 5
    EXPECT_EQ(HostHandleOf("/s"), std::nullopt);
    EXPECT_EQ(HostHandleOf(""), std::nullopt);
    // The ending "- 5" is no number because a blank parts the sign from the digit. The next one, "
    // 5", is, as leading blanks are accepted. In the row below, "+-5" fails in the same way and
    // "-5" is taken with its sign.
    EXPECT_EQ(HostHandleOf("/p- 5"), 5);
    EXPECT_EQ(HostHandleOf("/p+-5"), -5);
    // "..5" fails and ".5" reads as one half, which rounds to the even neighbour 0. This is a
    // value of zero, not the missing value expected for "/s".
    EXPECT_EQ(HostHandleOf("/p..5"), 0);
    EXPECT_EQ(HostHandleOf("/p 7."), 7);
    // A trailing blank ends the text, so no ending of it is a number. HostHandleOf does not trim;
    // ParseCommandLine takes the outer blanks off first, which is why a caller there does not meet
    // this case.
    EXPECT_EQ(HostHandleOf("/p 5 "), std::nullopt);
    EXPECT_EQ(HostHandleOf("/p 5x"), std::nullopt);

    // The longest command line the system passes (2 MB) is read in one pass, not one per
    // trailing part: blanks or digits that lead nowhere, and a number at the end of them.
    const std::string blanks(2 << 20, ' '), digits(2 << 20, '7');
    // 2 << 20 is 2,097,152 characters. Trying a fresh scan from each starting position would cost
    // about n*n/2, some two million million steps, so a parser that did so would seem to hang here
    // rather than fail an expectation.
    EXPECT_EQ(HostHandleOf("/p" + blanks + "x"), std::nullopt);
    EXPECT_EQ(HostHandleOf("/p" + digits + "x"), std::nullopt);
    // The whole run of blanks belongs to the number's ending, and the sign after it must survive.
    EXPECT_EQ(HostHandleOf("/p" + blanks + "-42"), -42);
    // Two million sevens overflow any integer type, so the clamp has to work on a value that was
    // never held exactly.
    EXPECT_EQ(HostHandleOf("/p" + digits), 2147483647);
    // The number sits in the middle and the text ends in "x", so no ending reads as a number and
    // the missing handle becomes 0 in the request.
    EXPECT_EQ(ParseCommandLine("/p" + blanks + "12.5" + blanks + "x").host_handle, 0);
}

// The same text is parsed under both dialects. Without hexadecimal, "0x1a00003" is just another
// text with a numeric ending: "1a00003" and "a00003" fail, and "00003" gives 3. With it, the whole
// token is read as one number. A bare "0x" or "0xzz" yields 0 in both, and text without the
// prefix, such as "12ab3", is read alike in both.
TEST(StartupCommandLine, HexadecimalHandlesOnlyInTheX11Dialect) {
    const struct {
        const char *raw;
        // The expected handle under the default dialect and under kX11Dialect, from the same raw
        // text.
        std::int32_t classic, x11;
    } cases[] = {
        {"/p 0x1a00003", 3, 0x1a00003},
        {"/P 0X1A00003", 3, 0x1a00003},
        {"/p:0x10", 10, 16},
        {"/p 0x", 0, 0},
        {"/p 0xzz", 0, 0},
        {"/p 1234", 1234, 1234},
        {"/p 0x7fffffffff", 0, 2147483647}, // clamped, as decimal handles are
        {"/p 12ab3", 3, 3},
    };
    for (const auto &c : cases) {
        // With no dialect argument the classic reading applies, so existing callers do not start
        // to understand hexadecimal by accident.
        EXPECT_EQ(ParseCommandLine(c.raw).host_handle, c.classic) << c.raw;
        EXPECT_EQ(ParseCommandLine(c.raw, kX11Dialect).host_handle, c.x11) << c.raw;
        EXPECT_EQ(ParseCommandLine(c.raw, kX11Dialect).mode, StartMode::Preview) << c.raw;
    }
}

// WindowIdOf is stricter than HostHandleOf: the entire text must be the number, with no sign,
// blank or trailing character, and the value must lie between 1 and 0x7fffffff. Out of range means
// no id rather than a clamped one, since a clamped id would name some other window. So 0x7fffffff
// is accepted and 0x80000000, one more, is refused.
TEST(StartupCommandLine, WindowIds) {
    const struct {
        const char *text;
        std::optional<std::int32_t> id;
    } cases[] = {
        {"0x60000C", 0x60000C},
        {"0X1f", 0x1f},
        {"6291468", 6291468},
        {"0x7fffffff", 0x7fffffff},
        {"0x80000000", std::nullopt},
        {"0", std::nullopt},
        {"0x0", std::nullopt},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5x", std::nullopt},
        {"0x5g", std::nullopt},
        {"99999999999999", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WindowIdOf(c.text), c.id) << '"' << c.text << '"';
}

// With the X11 dialect, the daemon's words are tried before the slash switches. They may start
// with one dash or two, but three dashes or capitals do not match. An explicit --window-id wins
// over the variable, and a bad or missing id there gives StartMode::None instead of falling back
// to the variable's 0x10. A bad variable with --root is milder: the mode stays Hack and the host
// is 0. Blanks around the variable's value are tolerated, although WindowIdOf itself refuses them.
TEST(StartupCommandLine, DaemonWordsBeforeTheSwitches) {
    const struct {
        std::vector<const char *> args;
        std::optional<std::string_view> variable; // XSCREENSAVER_WINDOW
        StartMode mode;
        // Hexadecimal and decimal spellings must agree: 0x60000C is 6291468 and 0x2a00005 is
        // 44040197.
        std::int32_t host;
        bool music;
    } cases[] = {
        {{"--root"}, "0x60000C", StartMode::Hack, 0x60000C, false},
        {{"-root"}, "6291468", StartMode::Hack, 6291468, false},
        {{"--root"}, " 0x60000C ", StartMode::Hack, 0x60000C, false},
        {{"--root"}, std::nullopt, StartMode::Hack, 0, false}, // a window covering the root
        {{"--root"}, "garbage", StartMode::Hack, 0, false},
        {{"--root", "--music"}, "0x10", StartMode::Hack, 0x10, true},
        {{"--music", "--root"}, "0x10", StartMode::Hack, 0x10, true},
        {{"--window-id", "0x2a00005"}, "0x10", StartMode::Hack, 0x2a00005, false},
        {{"-window-id", "44040197"}, std::nullopt, StartMode::Hack, 44040197, false},
        {{"--window-id", "0x2a", "--root", "--music"}, "0x10", StartMode::Hack, 0x2a, true},
        // Every other text keeps the switches' meaning.
        {{"--window-id"}, "0x10", StartMode::None, 0, false},
        {{"--window-id", "0xzz"}, "0x10", StartMode::None, 0, false},
        {{"--window-id", "-3"}, "0x10", StartMode::None, 0, false},
        {{"--music"}, "0x10", StartMode::None, 0, false},
        {{"--ROOT"}, "0x10", StartMode::None, 0, false},
        {{"--root", "--fps"}, "0x10", StartMode::None, 0, false},
        {{"---root"}, "0x10", StartMode::None, 0, false},
        {{"/s", "--root"}, "0x10", StartMode::FullScreen, 0, false},
        {{"/p", "0x2a"}, "0x10", StartMode::Preview, 0x2a, false},
        {{}, "0x10", StartMode::FullScreen, 0, false},
    };
    for (const auto &c : cases) {
        const StartRequest r = ParseArguments(c.args, kX11Dialect, c.variable);
        // The joined arguments serve as the row's name in failure messages, since the rows carry
        // none.
        const std::string line = JoinArguments(c.args);
        EXPECT_EQ(r.mode, c.mode) << line;
        EXPECT_EQ(r.host_handle, c.host) << line;
        EXPECT_EQ(r.music, c.music) << line;
    }
}

// These options have to match a whole argument and combine in few ways: --music goes with --window
// or --root in either order, while a repeated option, a second mode or a slash switch beside
// --window is refused.
TEST(StartupCommandLine, ProgramOptionsAreWholeArguments) {
    const struct {
        std::vector<const char *> args;
        StartMode mode;
        // bad_usage separates two kinds of StartMode::None. An unusable long option such as
        // "--HELP" sets it, while "/x" and "-s" leave it clear and simply run nothing.
        bool music, bad_usage;
    } cases[] = {
        {{"--help"}, StartMode::Help, false, false},
        {{"-h"}, StartMode::Help, false, false},
        {{"--version"}, StartMode::Version, false, false},
        {{"--window"}, StartMode::Window, false, false},
        {{"--window", "--music"}, StartMode::Window, true, false},
        {{"--music", "--window"}, StartMode::Window, true, false},
        {{"--add-to-xscreensaver"}, StartMode::AddToDaemon, false, false},
        {{"--HELP"}, StartMode::None, false, true},
        {{"--window", "--window"}, StartMode::None, false, true},
        {{"--window", "/s"}, StartMode::None, false, true},
        {{"--version", "--root"}, StartMode::None, false, true},
        {{"--root", "--window"}, StartMode::None, false, true},
        {{"--music"}, StartMode::None, false, true}, // music alone runs nothing
        {{"/s"}, StartMode::FullScreen, false, false},
        {{"/x"}, StartMode::None, false, false}, // strange, but no option
        {{"-s"}, StartMode::None, false, false},
        {{"--root", "--music"}, StartMode::Hack, true, false},
    };
    for (const auto &c : cases) {
        // The variable is absent here, so the --root row shows that Hack mode does not depend on
        // it.
        const StartRequest r = ParseArguments(c.args, kX11Dialect, std::nullopt);
        const std::string line = JoinArguments(c.args);
        EXPECT_EQ(r.mode, c.mode) << line;
        EXPECT_EQ(r.music, c.music) << line;
        EXPECT_EQ(r.bad_usage, c.bad_usage) << line;
    }
}

TEST(StartupCommandLine, NoDaemonWordsInTheClassicDialect) {
    // The first element spells out its type so that the list's element type can be deduced; the
    // bare braces after it then convert to the same vector type.
    for (const std::vector<const char *> &args :
         {std::vector<const char *>{"--root"}, {"-window-id", "0x2a"}, {"-root", "--music"}}) {
        // A usable window id is passed on purpose: in the classic dialect it must not turn these
        // words into Hack mode.
        const StartRequest r = ParseArguments(args, kClassicDialect, "0x10");
        EXPECT_EQ(r.mode, StartMode::None) << JoinArguments(args);
    }
}

// The daemon's own file, in the layout it writes.
constexpr std::string_view kUserFile = "# XScreenSaver Preferences File\n"
                                       "mode:\t\tone\n"
                                       "selected:\t3\n"
                                       "programs:\t\t\t\t\t\t\t\t      \\\n"
                                       "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                                       "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
                                       "\t\t\t\tattraction --root\t\t\t    \\n\n"
                                       "\n"
                                       "pointerHysteresis: 10\n";
// The defaults use X resource syntax: "!" starts a comment, a setting begins with "*", and a
// dotted name such as Dialog.headingFont belongs to a widget. In the list, each program ends with
// the two characters backslash and n. A further backslash at the end of the physical line
// continues the list, so the last program has none.
constexpr std::string_view kDefaults = "! comments\n"
                                       "*mode:\t\t\trandom\n"
                                       "*timeout:\t\t0:10:00\n"
                                       "*Dialog.headingFont: sans 12\n"
                                       "*manualCommand: xdg-open man:%s || \\\n"
                                       "\t\t\txterm -e man %s\n"
                                       "*programs:\t\t\t\t\t\t\t\t      \\\n"
                                       "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                                       "\t\t\t\tattraction --root\t\t\t    \\n\n"
                                       "*pointerHysteresis: 10\n";
// The entry as it stands in front of other programs. Its last character is the continuation
// backslash and it has no line break of its own, so expectations append "\n", or cut that last
// character off where the entry ends the list.
const std::string kEntryLine = "\t\t\t\t\"Glimmerfall\"  glimmerfall --root\t\t    \\n\\";

// An existing entry is recognised by its command, with or without a folder in front, and not by
// its display name. If it has no name, the name is put right before the command, after a prefix
// such as "- GL:", and its arguments stay. If there is no entry, one is put first in the list. A
// list whose first program shares the "programs:" line has that program moved down a line, because
// the entry takes its place after the new continuation.
TEST(StartupDaemonPrograms, TheEntryIsAddedOnceAndEverythingElseKept) {
    std::string added(kUserFile);
    added.insert(added.find("\t\t\t\tmaze"), kEntryLine + "\n");
    const struct {
        const char *what;
        // The text before the edit and the exact text after it; comparing whole texts also catches
        // a change to unrelated settings, blanks or a missing final line break.
        std::string file, want;
    } cases[] = {
        {"a list without it gets it first", std::string(kUserFile), added},
        {"the old unnamed line gets the name",
         "programs:\t\\\n\t\t\t\tglimmerfall --root --music\t\\n\\\n\t\tmaze --root\t\\n\n",
         "programs:\t\\\n\t\t\t\t\"Glimmerfall\"  glimmerfall --root --music\t\\n\\\n\t\tmaze "
         "--root\t\\n\n"},
        {"a visual and a path stay where they are",
         "programs: \\\n- GL: /usr/libexec/xscreensaver/glimmerfall --root \\n\n",
         "programs: \\\n- GL: \"Glimmerfall\"  /usr/libexec/xscreensaver/glimmerfall --root "
         "\\n\n"},
        {"on the programs line itself", "programs: glimmerfall --root \\n\\\n  maze \\n\n",
         "programs: \"Glimmerfall\"  glimmerfall --root \\n\\\n  maze \\n\n"},
        {"an entry on the programs line moves down", "lock: False\nprograms: maze --root\n",
         "lock: False\nprograms:\t\t\\\n" + kEntryLine + "\n\t\t\t\tmaze --root\n"},
        {"an empty list", "programs:\nlock: False",
         "programs:\t\t\\\n" + kEntryLine.substr(0, kEntryLine.size() - 1) + "\nlock: False"},
        {"no list: the defaults', with the entry first", "lock: False\n",
         "lock: False\nprograms:\t\t\\\n" + kEntryLine +
             "\n\t\t\t\tmaze --root\t\t\t\t    \\n\\\n\t\t\t\tattraction --root\t\t\t    "
             "\\n\n"},
        {"a comment that names it is no entry", "# glimmerfall --root\nprograms: \\\n maze\n",
         "# glimmerfall --root\nprograms: \\\n" + kEntryLine + "\n maze\n"},
    };
    for (const auto &c : cases) {
        // The defaults are passed for each row but matter only where the file has no programs list
        // of its own.
        const DaemonFileEdit edit = AddToDaemonPrograms(c.file, kDefaults);
        EXPECT_TRUE(edit.changed) << c.what;
        EXPECT_EQ(edit.text, c.want) << c.what;
        // Once there, it stays as it is.
        const DaemonFileEdit again = AddToDaemonPrograms(edit.text, kDefaults);
        // Adding twice must equal adding once. Otherwise, running the option again would keep
        // stacking entries or names in the user's list.
        EXPECT_FALSE(again.changed) << c.what;
        EXPECT_EQ(again.text, edit.text) << c.what;
    }
    // A quoted name that is already there is left alone, even when it differs from the default
    // one, as "My snow" does, so a user's renaming survives.
    for (const char *named : {"programs: \\\n \"Glimmerfall\" glimmerfall --root \\n\n",
                              "programs: \\\n- \"My snow\" glimmerfall --root --music \\n\n"}) {
        const DaemonFileEdit edit = AddToDaemonPrograms(std::string_view(named), kDefaults);
        EXPECT_FALSE(edit.changed) << named;
        EXPECT_EQ(edit.text, named);
    }
}

// Without a user file, the text is built from the defaults: the leading "*" is dropped from each
// setting, widget resources are left out, and the entry goes first in the copied list.
TEST(StartupDaemonPrograms, ANewFileStartsFromTheDaemonsDefaults) {
    const DaemonFileEdit edit = AddToDaemonPrograms(std::nullopt, kDefaults);
    EXPECT_TRUE(edit.changed);
    const std::string &t = edit.text;
    EXPECT_NE(t.find("\nmode:\t\t\trandom\n"), std::string::npos) << t;
    EXPECT_NE(t.find("\ntimeout:\t\t0:10:00\n"), std::string::npos) << t;
    // A value continued over two lines has to be carried over with its backslash and second line,
    // or the setting would be cut in the middle.
    EXPECT_NE(t.find("\nmanualCommand: xdg-open man:%s || \\\n\t\t\txterm -e man %s\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("\npointerHysteresis: 10\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("Dialog"), std::string::npos) << t; // a widget's resource is no setting
    // No asterisk may be left anywhere, which also shows that no setting kept its resource prefix.
    EXPECT_EQ(t.find('*'), std::string::npos) << t;
    EXPECT_NE(t.find("programs:\t\t\\\n" + kEntryLine +
                     "\n\t\t\t\tmaze --root\t\t\t\t    \\n\\\n\t\t\t\tattraction --root"),
              std::string::npos)
        << t;
    // The generated text must be readable by the same editing code, so a second run finds the
    // entry and changes nothing.
    EXPECT_FALSE(AddToDaemonPrograms(t, kDefaults).changed);
    // Defaults without a list: the entry is the list.
    const DaemonFileEdit bare = AddToDaemonPrograms(std::nullopt, "*mode: one\n");
    // The entry is the last program here, so its continuation backslash is cut off; with it, the
    // following line would be read as part of the list.
    EXPECT_NE(bare.text.find("mode: one\nprograms:\t\t\\\n" +
                             kEntryLine.substr(0, kEntryLine.size() - 1) + "\n"),
              std::string::npos)
        << bare.text;
}

// The user's files as a map of paths to texts, with what was asked of them in order.
class FakeDaemonFiles : public DaemonFiles {
  public:
    std::string HomeFolder() override { return home; }
    // Three outcomes: no value for the link that leads nowhere, the target for the configured
    // link, and the path itself for anything else.
    std::optional<std::string> ResolvedPath(const std::string &path) override {
        if (path == dangling)
            return std::nullopt;
        return path == link ? link_target : path;
    }
    // A missing file and an unreadable one both return no value and differ only in why: it is
    // empty for the first and holds a reason for the second. Clearing it first keeps a reason left
    // from an earlier call from making a missing file look unreadable. The size limit is ignored.
    std::optional<std::string> ReadText(const std::string &path, std::size_t,
                                        std::string &why) override {
        why.clear();
        if (path == unreadable) {
            why = "Permission denied";
            return std::nullopt;
        }
        const auto it = texts.find(path);
        if (it == texts.end())
            return std::nullopt;
        return it->second;
    }
    // 0600 is 384 in decimal, the number seen in the log for files that existed. A new file is
    // logged with 420, which is 0644, so that value cannot come from here.
    unsigned Permissions(const std::string &, unsigned) override { return 0600; }
    // The attempt is logged before it can be refused, so a failed write still appears in the
    // expected order. A refused write leaves the stored text untouched, as a replacement that
    // fails as a whole would.
    bool ReplaceText(const std::string &path, const std::string &text, unsigned mode,
                     std::string &why) override {
        log.push_back(path + " " + std::to_string(mode));
        if (path == refused) {
            why = "No space left on device";
            return false;
        }
        texts[path] = text;
        return true;
    }
    std::string home = "/home/u";
    // Each of these holds one path that is to behave differently; link and link_target belong
    // together.
    std::string dangling, link, link_target, unreadable, refused;
    std::map<std::string, std::string> texts;
    std::vector<std::string> log; // each replacement: path and permission bits
};

// Every way the addition goes, and what it prints: the old text is on the disk as .bak before the
// file is replaced, and a failure leaves the user's file as it was.
TEST(StartupDaemonPrograms, TheUsersFileIsKeptBeforeItIsReplaced) {
    const std::string user = "/home/u/.xscreensaver";
    const std::string defaults(kDaemonDefaultsFile);
    // A file that already has the entry, made by the same code, so that the "listed already" row
    // expects no write at all.
    const std::string listed = AddToDaemonPrograms(std::nullopt, kDefaults).text;
    const struct {
        const char *name;
        // Prepares the fresh fake for its row, before the function under test runs.
        std::function<void(FakeDaemonFiles &)> set_up;
        bool ok;
        // The expected write attempts in order, each as a path and the permission bits in decimal.
        // An empty list means that nothing was even tried.
        std::vector<std::string> replaced;
        std::string printed; // the start of what is printed
        bool complaint;
    } cases[] = {
        {"no home",
         [](FakeDaemonFiles &f) { f.home.clear(); },
         false,
         {},
         "glimmerfall: no home folder (HOME is not set)\n",
         true},
        {"a link that leads nowhere",
         [&](FakeDaemonFiles &f) { f.dangling = user; },
         false,
         {},
         "glimmerfall: " + user + " is a link that leads nowhere\n",
         true},
        {"unreadable",
         [&](FakeDaemonFiles &f) { f.unreadable = user; },
         false,
         {},
         "glimmerfall: cannot read " + user + ": Permission denied\n",
         true},
        {"no daemon",
         [](FakeDaemonFiles &) {},
         false,
         {},
         "glimmerfall: cannot read XScreenSaver's defaults in " + defaults +
             ": is XScreenSaver installed?\n",
         true},
        {"a new file",
         [&](FakeDaemonFiles &f) { f.texts[defaults] = std::string(kDefaults); },
         true,
         {user + " 420"},
         "Added Glimmerfall to the programs of " + user + ".\n",
         false},
        {"listed already",
         [&](FakeDaemonFiles &f) { f.texts[user] = listed; },
         true,
         {},
         "Glimmerfall is in the programs of " + user + " already.\n",
         false},
        {"an old file",
         [&](FakeDaemonFiles &f) { f.texts[user] = "mode: one\n"; },
         true,
         {user + ".bak 384", user + " 384"},
         "Added Glimmerfall to the programs of " + user + " (the old file is kept as " + user +
             ".bak).\n",
         false},
        {"through a link",
         [&](FakeDaemonFiles &f) {
             // The copy and the new text must both go to the link's target. Writing to the link's
             // own path would replace the link with a plain file and leave the target out of date.
             f.link = user;
             f.link_target = "/home/u/dots/xscreensaver";
             f.texts[f.link_target] = "mode: one\n";
         },
         true,
         {"/home/u/dots/xscreensaver.bak 384", "/home/u/dots/xscreensaver 384"},
         "Added Glimmerfall to the programs of /home/u/dots/xscreensaver (",
         false},
        {"no room for the copy",
         [&](FakeDaemonFiles &f) {
             // The copy is refused, so the log must stop after it: without a copy of the old text,
             // the user's file is not to be touched. This file has no programs list and the fake
             // holds no defaults, which by itself is no failure, as the "an old file" row shows.
             f.texts[user] = "mode: one\n";
             f.refused = user + ".bak";
         },
         false,
         {user + ".bak 384"},
         "glimmerfall: cannot keep a copy of " + user + " as " + user +
             ".bak: No space left on device\n",
         true},
        {"no room for the file",
         [&](FakeDaemonFiles &f) {
             // Here the copy succeeds and the replacement fails, so both attempts are logged while
             // the user's file still holds its old text.
             f.texts[user] = "mode: one\n";
             f.refused = user;
         },
         false,
         {user + ".bak 384", user + " 384"},
         "glimmerfall: cannot write " + user + ": No space left on device\n",
         true},
    };
    for (const auto &c : cases) {
        FakeDaemonFiles files;
        c.set_up(files);
        // Taken after set_up and before the call. The count check avoids operator[], which would
        // insert an empty file and change what the code under test finds.
        const std::string before = files.texts.count(user) ? files.texts[user] : "";
        std::string printed;
        bool complaint = false;
        // Texts are joined over several calls, whereas the flag keeps the value of the last one.
        const auto print = [&](std::string_view text, bool is_complaint) {
            printed += text;
            complaint = is_complaint;
        };
        const Trace trace(nullptr, "t");
        EXPECT_EQ(AddToUserDaemonFile(files, print, trace), c.ok) << c.name;
        EXPECT_EQ(files.log, c.replaced) << c.name;
        // Compared as a prefix, so a row need not spell out everything that is printed; the link
        // row stops at the opening bracket.
        EXPECT_EQ(printed.substr(0, c.printed.size()), c.printed) << c.name;
        EXPECT_EQ(complaint, c.complaint) << c.name;
        if (!c.ok && files.texts.count(user)) {
            EXPECT_EQ(files.texts[user], before) << c.name; // the user's file as it was
        }
        if (c.ok && !c.replaced.empty()) {
            // A log item is a path, a blank and a number. Cutting at the first blank gives back
            // the path, which works because the paths used here have no blanks. The last item is
            // the file itself, since the copy comes first.
            const std::string &last = c.replaced.back();
            EXPECT_NE(files.texts[last.substr(0, last.find(' '))].find(kDaemonProgramEntry),
                      std::string::npos)
                << c.name;
        }
        // Two writes mean that an old file existed, and the first of them must have stored its
        // text before the second replaced it.
        if (c.ok && c.replaced.size() == 2) {
            const std::string &copy = c.replaced.front();
            EXPECT_EQ(files.texts[copy.substr(0, copy.find(' '))], "mode: one\n")
                << c.name; // the copy holds the old text
        }
    }
}

TEST(StartupModeRules, WhatEachModeTakes) {
    // The two hack requests differ in host and music: 0x2a puts the saver inside that window,
    // while 0 means there is none and it covers the root from below.
    StartRequest hack_in_host{"--root", "", StartMode::Hack, 0x2a, false, false};
    StartRequest hack_own{"--root", "", StartMode::Hack, 0, true, false};
    StartRequest window{"--window", "", StartMode::Window, 0, true, false};
    // Both rule sets are filled in by position. Several neighbouring members are plain bools, so
    // reordering them in ModeRules would still compile and quietly change what is expected here.
    const ModeRules window_rules{WindowPlacement::OwnWindow, false, false, false, false, true,
                                 PictureFit::Cover,          true,  false, false};
    const ModeRules hack_rules{WindowPlacement::InsideHost, false, false, false, false, false,
                               PictureFit::Cover,           true,  false, true};
    ModeRules own_rules = hack_rules;
    own_rules.placement = WindowPlacement::CoverRootBelow;
    own_rules.music = true;
    // Starting from the full-screen rules and changing two members states that password mode
    // shares everything else with them.
    ModeRules password = kFullScreenRules;
    password.placement = WindowPlacement::CoverScreen; // not on top of the password dialog
    password.take_input = false;
    EXPECT_EQ(RulesFor(ParseCommandLine("/s")), kFullScreenRules);
    EXPECT_EQ(RulesFor(ParseCommandLine("")), kFullScreenRules);
    EXPECT_EQ(RulesFor(ParseCommandLine("/a")), password);
    EXPECT_EQ(RulesFor(hack_in_host), hack_rules);
    EXPECT_EQ(RulesFor(hack_own), own_rules);
    EXPECT_EQ(RulesFor(window), window_rules);
    // Preview, configuration and an unknown switch must leave the user's display, input, pointer
    // and sound alone. The flags are joined by "or", so a single one that is set fails the check.
    for (const char *other : {"/p 12", "/c", "/x"}) {
        const ModeRules none = RulesFor(ParseCommandLine(other));
        EXPECT_FALSE(none.switch_display || none.take_input || none.hide_pointer || none.music)
            << other;
    }
    // The comparisons above use kFullScreenRules itself, so a wrong value in it would go unnoticed
    // there. This pins its members directly.
    EXPECT_TRUE(kFullScreenRules.switch_display && kFullScreenRules.take_input &&
                kFullScreenRules.hide_pointer && kFullScreenRules.input_acts &&
                kFullScreenRules.music && !kFullScreenRules.follow_size &&
                kFullScreenRules.cover_other_monitors);
}

// The choice depends on what is reachable, not on what is merely named. With a reachable X11
// display, xcb is set explicitly when a Wayland session or a platform name could lead Qt
// elsewhere; in a plain X11 session nothing needs setting. The offscreen platform is usable
// without any display. An empty platform name is treated like an unset one.
TEST(StartupWindowSystem, X11ExplicitlyWhereThereIsOneAndAReasonWhereThereIsNone) {
    const std::string none;
    const struct {
        std::optional<std::string> platform;
        // display tells that one is named and reachable that it answers. They are separate because
        // the message differs: "DISPLAY is not set" against "does not answer".
        bool wayland, display, reachable;
        bool usable;
        // The platform to hand to Qt; empty means that its own choice is left alone.
        std::string set;
        std::string says; // a part of the message
    } cases[] = {
        {std::nullopt, false, true, true, true, none, none},        // plain X11 session
        {std::nullopt, true, true, true, true, "xcb", none},        // Wayland with XWayland
        {"wayland", true, true, true, true, "xcb", none},           // Qt told to use Wayland
        {"wayland-egl", false, true, true, true, "xcb", none},      //
        {"xcb", true, true, true, true, "xcb", none},               //
        {"offscreen", true, false, false, true, none, none},        // no window system needed
        {std::nullopt, true, false, false, false, none, "Wayland"}, // Wayland without XWayland
        {"wayland", false, false, false, false, none, "Wayland"},   //
        {std::nullopt, true, true, false, false, none, "Wayland"},  // XWayland gone
        {std::nullopt, false, false, false, false, none, "DISPLAY is not set"},
        {std::nullopt, false, true, false, false, none, "does not answer"},
        {"", false, true, false, false, none, "does not answer"},
    };
    for (const auto &c : cases) {
        const std::string what = c.platform.value_or("(unset)") + (c.wayland ? " wayland" : "") +
                                 (c.display ? " display" : "") + (c.reachable ? " reachable" : "");
        const WindowSystemChoice got =
            ChooseWindowSystem({c.platform, c.wayland, c.display, c.reachable, std::nullopt});
        EXPECT_EQ(got.usable, c.usable) << what;
        EXPECT_EQ(got.qt_platform, c.set) << what;
        // A usable choice must carry no message, and an unusable one must give both the general
        // need for X11 and the particular reason.
        if (c.usable) {
            EXPECT_EQ(got.message, "") << what;
        } else {
            EXPECT_NE(got.message.find("needs an X11 session"), std::string::npos) << what;
            EXPECT_NE(got.message.find(c.says), std::string::npos) << what << ": " << got.message;
        }
    }
}

// Four things must hold together: the mode is FullScreen, a Wayland compositor is named, the
// session type is not "x11", and the platform is not one of its own such as offscreen. A session
// type of "tty" or none at all does not count against Wayland, and a platform name of xcb does not
// prevent it either.
TEST(StartupWindowSystem, TheFullScreenSaverOfAWaylandSessionIsAWaylandClient) {
    const std::optional<std::string> unset;
    const struct {
        std::optional<std::string> platform;
        bool wayland;
        std::optional<std::string> session_type;
        StartMode mode;
        bool wayland_saver;
    } cases[] = {
        {unset, true, "wayland", StartMode::FullScreen, true},     // a desktop's Wayland login
        {unset, true, "tty", StartMode::FullScreen, true},         // sway started from a console
        {unset, true, unset, StartMode::FullScreen, true},         //
        {"wayland", true, "wayland", StartMode::FullScreen, true}, // Qt told either way
        {"xcb", true, "wayland", StartMode::FullScreen, true},     //
        {"", true, "wayland", StartMode::FullScreen, true},        //
        {unset, true, "x11", StartMode::FullScreen, false}, // an X11 session with a stray variable
        {unset, false, "wayland", StartMode::FullScreen, false},      // no compositor named
        {"offscreen", true, "wayland", StartMode::FullScreen, false}, // a platform of its own
        {unset, true, "wayland", StartMode::Configure, false},        // the dialog: XWayland
        {unset, true, "wayland", StartMode::Preview, false},          //
        {unset, true, "wayland", StartMode::Password, false},         //
        {unset, true, "wayland", StartMode::Hack, false},             // a daemon's X11 window
        {unset, true, "wayland", StartMode::Window, false},           // an ordinary window
        {unset, true, "wayland", StartMode::Help, false},             // no window at all
        {unset, true, "wayland", StartMode::AddToDaemon, false},      //
        {unset, true, "wayland", StartMode::None, false},             //
    };
    for (const auto &c : cases) {
        // The facts about the X11 display are left at their defaults, since this decision is
        // expected to follow from the three set below and the mode.
        SessionFacts facts;
        facts.qt_platform = c.platform;
        facts.wayland = c.wayland;
        facts.session_type = c.session_type;
        EXPECT_EQ(WantsWaylandSaver(facts, c.mode), c.wayland_saver)
            << c.platform.value_or("(unset)") << " " << c.wayland << " "
            << c.session_type.value_or("(unset)") << " " << ModeName(c.mode);
    }
}

// The layer shell is preferred when offered, with xdg-shell as the fallback. Forcing is one-sided:
// "xdg-shell" is binding, so without it the result is kNone even though the layer shell is there,
// while "layer-shell" without a layer shell still falls back to xdg-shell. Any other text,
// including different case, counts as not forced.
TEST(StartupWindowSystem, AWaylandSaverTakesTheLayerShellUnlessToldOrNotOffered) {
    using S = WaylandShell;
    const std::optional<std::string_view> unset;
    const struct {
        // What the compositor offers, as opposed to what the user asks for in forced.
        bool layer_shell, xdg_shell;
        std::optional<std::string_view> forced;
        WaylandShell shell;
    } cases[] = {
        {true, true, unset, S::kLayerShell},
        {true, false, unset, S::kLayerShell},
        {false, true, unset, S::kXdgShell},
        {false, false, unset, S::kNone},
        {true, true, "xdg-shell", S::kXdgShell},
        {true, false, "xdg-shell", S::kNone}, // told to use what is not there
        {true, true, "layer-shell", S::kLayerShell},
        {true, true, "", S::kLayerShell},
        {true, true, "XDG-SHELL", S::kLayerShell}, // the name exactly
        {false, true, "layer-shell", S::kXdgShell},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChooseWaylandShell(c.layer_shell, c.xdg_shell, c.forced), c.shell)
            << c.layer_shell << c.xdg_shell << " " << c.forced.value_or("(unset)");
}

TEST(StartupModeRules, AWaylandSessionSwitchesNoModeAndCoversEachOutputWithTheScene) {
    // The expectation is a copy with three members changed, so the comparison also fails if the
    // Wayland adjustment touches any other rule.
    ModeRules expected = kFullScreenRules;
    expected.switch_display = false;
    expected.fit = PictureFit::Cover;
    expected.follow_size = true;
    EXPECT_EQ(ForWaylandSession(kFullScreenRules), expected);
    // Input, the pointer, the music and the other outputs stay as the full-screen saver has them.
    const ModeRules rules = ForWaylandSession(RulesFor(ParseCommandLine("/s")));
    EXPECT_TRUE(rules.take_input && rules.input_acts && rules.hide_pointer && rules.music &&
                rules.cover_other_monitors);
}

// One blank goes between arguments and none at the ends, so "/p" and "4567" become the text that
// ParseCommandLine reads as a preview in window 4567. No arguments give an empty text, which means
// full screen.
TEST(StartupCommandLine, JoinsArguments) {
    const char *args[] = {"/p", "4567"};
    EXPECT_EQ(JoinArguments(args), "/p 4567");
    EXPECT_EQ(JoinArguments({}), "");
}

// A second start gives way only if the switch is "/s", no display properties window is open and
// another instance is running. The empty switch does not qualify although ParseCommandLine gives
// it full-screen mode too: the decision looks at the switch's text, not at the mode.
TEST(StartupCommandLine, SecondInstanceEndsOnlyWhenAllThreeHold) {
    const struct {
        const char *sw;
        bool display_properties, other_running, ends;
    } cases[] = {
        {"/s", false, true, true}, {"/s", true, true, false},  {"/s", false, false, false},
        {"", false, true, false},  {"/p", false, true, false}, {"/c", false, true, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EndsAsSecondInstance(c.sw, c.display_properties, c.other_running), c.ends)
            << c.sw << c.display_properties << c.other_running;
}

// What the Linux saver says where a mode cannot be had: a message box's text of one paragraph, and
// one whole line for standard error.
TEST(StartupUsage, TheTextsWhereAModeCannotBeHad) {
    const std::string password = NoPasswordText();
    EXPECT_TRUE(password.starts_with("Glimmerfall has no password of its own on Linux."));
    EXPECT_NE(password.find("lock the screen with your desktop's screen locker."),
              std::string::npos);
    // The box shows a single paragraph, so a line break anywhere in the text is an error.
    EXPECT_EQ(password.find('\n'), std::string::npos);
    const std::string refused = WaylandRefusedText();
    EXPECT_TRUE(refused.starts_with("Glimmerfall could not cover the screen: "));
    EXPECT_NE(refused.find("WAYLAND_DISPLAY"), std::string::npos);
    EXPECT_TRUE(refused.ends_with(".\n"));
    // The first line break must also be the last character, which makes the message exactly one
    // complete line.
    EXPECT_EQ(refused.find('\n'), refused.size() - 1);
    // The window whose preview lets a second full-screen start run.
    EXPECT_STREQ(kDisplayPropertiesTitle, "Display Properties");
}

// The title depends on the placement alone: "Glimmerfall" for the user's own window and "Snow" for
// the others. Passing input through depends on two things: it happens when input_acts is false,
// except in the own window, which keeps its clicks either way.
TEST(StartupModeRules, TheWindowsTitleAndWhetherInputPassesThrough) {
    using P = WindowPlacement;
    const struct {
        P placement;
        bool input_acts;
        const char *title;
        bool passes_through;
    } cases[] = {
        {P::CoverScreenOnTop, true, "Snow", false},
        {P::CoverScreen, true, "Snow", false},
        {P::InsideHost, false, "Snow", true},     // the preview-like hack in a daemon's window
        {P::CoverRootBelow, false, "Snow", true}, // the desktop's background
        {P::CoverScreenOnTop, false, "Snow", true},
        {P::OwnWindow, false, "Glimmerfall", false}, // the user's window takes its own clicks
        {P::OwnWindow, true, "Glimmerfall", false},
    };
    for (const auto &c : cases) {
        // Just the two members under test are set, so the answers must not hang on the other
        // rules.
        ModeRules rules;
        rules.placement = c.placement;
        rules.input_acts = c.input_acts;
        // The placement is printed as a number because a scoped enumeration has no stream output
        // of its own.
        EXPECT_EQ(SaverWindowTitle(c.placement), c.title) << static_cast<int>(c.placement);
        EXPECT_EQ(InputPassesThrough(rules), c.passes_through)
            << static_cast<int>(c.placement) << c.input_acts;
    }
    EXPECT_EQ(kSaverWindowName, "Snow");
    // The modes as the table has them.
    EXPECT_FALSE(InputPassesThrough(kFullScreenRules));
}

} // namespace
} // namespace glimmer
