// The Windows layer's own translations, run under Wine: the registry store's reading of what a
// user or another program may have left in the registry, the picture loader's refusals, the sound
// player's answers with and without a MIDI output device, and the
// dialog and the feedback form laid out again when their DPI changes.
#include <gtest/gtest.h>

#include <windows.h>

#include <mmsystem.h>

#include <cstdio>
#include <fstream>
#include <io.h>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "common/trace.hpp"
#include "display_modes_win32.hpp"
#include "fakes.hpp"
#include "feedback_window_win32.hpp"
#include "keys_win32.hpp"
#include "picture_file_win32.hpp"
#include "saver_window_win32.hpp"
#include "settings_store_win32.hpp"
#include "setup/setup_layout.hpp"
#include "setup_dialog_win32.hpp"
#include "sound_player_win32.hpp"
#include "trace_file_win32.hpp"
#include "wine/layout_check.hpp"

// Rectangles compared and shown by the tests below; found by the checks through RECT's own
// (global) namespace.
inline bool operator==(const RECT &a, const RECT &b) { return EqualRect(&a, &b) != 0; }
inline std::ostream &operator<<(std::ostream &out, const RECT &r) {
    return out << r.left << "," << r.top << " " << r.right - r.left << "x" << r.bottom - r.top;
}

namespace glimmer::win32 {
namespace {

// An application of its own under the classic settings key, removed again at the end.
class Win32StoreTest : public ::testing::Test {
  protected:
    const std::string application = "GlimmerTest" + std::to_string(GetCurrentProcessId());
    test::MemoryTraceSink sink;
    Trace trace{&sink, "test"};
    Win32SettingsStore store{trace, application};

    void TearDown() override {
        RegDeleteTreeA(HKEY_CURRENT_USER,
                       ("Software\\VB and VBA Program Settings\\" + application).c_str());
    }
    void Put(const char *key, DWORD type, const std::string &bytes) {
        HKEY section = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER,
                                  Win32SettingsStore::KeyPath(application, "Settings").c_str(), 0,
                                  nullptr, 0, KEY_SET_VALUE, nullptr, &section, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(section, key, 0, type,
                                 reinterpret_cast<const BYTE *>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        RegCloseKey(section);
    }
    void PutWide(const wchar_t *key, const std::wstring &text) {
        HKEY section = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER,
                                  Win32SettingsStore::KeyPath(application, "Settings").c_str(), 0,
                                  nullptr, 0, KEY_SET_VALUE, nullptr, &section, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(section, key, 0, REG_SZ,
                                 reinterpret_cast<const BYTE *>(text.c_str()),
                                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        RegCloseKey(section);
    }
    // A REG_SZ value's UTF-16 text, with its terminating zero.
    std::wstring RawWide(const wchar_t *key) {
        std::vector<wchar_t> chars(35000);
        DWORD type = 0, size = static_cast<DWORD>(chars.size() * sizeof(wchar_t));
        const std::string path = Win32SettingsStore::KeyPath(application, "Settings");
        const LONG status =
            RegGetValueW(HKEY_CURRENT_USER, std::wstring(path.begin(), path.end()).c_str(), key,
                         RRF_RT_REG_SZ, &type, chars.data(), &size);
        if (status != ERROR_SUCCESS)
            return L"<missing>";
        return std::wstring(chars.data(), size / sizeof(wchar_t));
    }
    // The value as the registry holds it: its type and its bytes.
    std::pair<DWORD, std::string> Raw(const char *key) {
        std::vector<char> bytes(70000);
        DWORD type = 0, size = static_cast<DWORD>(bytes.size());
        const LONG status = RegGetValueA(
            HKEY_CURRENT_USER, Win32SettingsStore::KeyPath(application, "Settings").c_str(), key,
            RRF_RT_ANY | RRF_NOEXPAND, &type, bytes.data(), &size);
        if (status != ERROR_SUCCESS)
            return {REG_NONE, "<missing>"};
        return {type, std::string(bytes.data(), size)};
    }
    int Damaged() const {
        int count = 0;
        for (const auto &line : sink.lines)
            count += line.find(" settings.damaged ") != std::string::npos;
        return count;
    }
};

TEST_F(Win32StoreTest, ReadsWhatTheRegistryHolds) {
    const std::string longest(Win32SettingsStore::kLongestValue - 1, '7');
    const struct {
        const char *name;
        DWORD type;
        std::string bytes;
        std::optional<std::string> read;
        bool damaged;
    } cases[] = {
        {"number", REG_SZ, std::string("2000\0", 5), "2000", false},
        {"empty", REG_SZ, std::string("\0", 1), "", false},
        {"no terminator", REG_SZ, "abc", "abc", false},
        {"zero inside", REG_SZ, std::string("ab\0cd\0", 6), "ab", false},
        // Written through the ANSI functions, as older versions did: the same text in UTF-8.
        {"ANSI bytes", REG_SZ, std::string("\xE9t\xE9\0", 4), "\xC3\xA9t\xC3\xA9", false},
        {"longest", REG_SZ, longest + '\0', longest, false},
        {"too long", REG_SZ, longest + "7" + '\0', "", true},
        {"dword", REG_DWORD, std::string("\x88\x13\0\0", 4), "", true},
        {"binary", REG_BINARY, "Hi", "", true},
        {"expandable", REG_EXPAND_SZ, std::string("%TEMP%\0", 7), "", true},
        {"several", REG_MULTI_SZ, std::string("a\0b\0\0", 5), "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.name, c.type, c.bytes);
        const int before = Damaged();
        EXPECT_EQ(store.Read("Settings", c.name), c.read);
        EXPECT_EQ(Damaged() - before, c.damaged ? 1 : 0);
    }
    // Written in UTF-16, with letters outside the ANSI code page.
    const std::wstring snow = L"\u0421\u043d\u0435\u0433 \u0438\u0434\u0451\u0442";
    PutWide(L"wide", snow);
    EXPECT_EQ(store.Read("Settings", "wide"),
              "\xD0\xA1\xD0\xBD\xD0\xB5\xD0\xB3 \xD0\xB8\xD0\xB4\xD1\x91\xD1\x82");
    EXPECT_EQ(store.Read("Settings", "absent"), std::nullopt);
    EXPECT_EQ(store.Read("NoSection", "number"), std::nullopt);
}

TEST_F(Win32StoreTest, WritesTextAsRegSzReplacingAnyOtherType) {
    EXPECT_TRUE(store.Write("Settings", "Flakes", "2000").ok());
    EXPECT_EQ(Raw("Flakes"), (std::pair<DWORD, std::string>{REG_SZ, std::string("2000\0", 5)}));
    Put("Wind", REG_DWORD, std::string("\x03\0\0\0", 4));
    EXPECT_TRUE(store.Write("Settings", "Wind", "-3").ok());
    EXPECT_EQ(Raw("Wind"), (std::pair<DWORD, std::string>{REG_SZ, std::string("-3\0", 3)}));
    store.Write("Settings", "Message", "");
    EXPECT_EQ(store.Read("Settings", "Message"), "");
    // UTF-8 text is stored as the same text, which an older version reads through the ANSI
    // functions as ANSI text.
    store.Write("Settings", "Message", "Caf\xC3\xA9 & more");
    EXPECT_EQ(store.Read("Settings", "Message"), "Caf\xC3\xA9 & more");
    EXPECT_EQ(Raw("Message"),
              (std::pair<DWORD, std::string>{REG_SZ, std::string("Caf\xE9 & more\0", 12)}));
    // Letters outside the ANSI code page are stored as themselves, in UTF-16.
    const std::string snow = "\xD0\xA1\xD0\xBD\xD0\xB5\xD0\xB3 \xD0\xB8\xD0\xB4\xD1\x91\xD1\x82";
    EXPECT_TRUE(store.Write("Settings", "Message", snow).ok());
    EXPECT_EQ(store.Read("Settings", "Message"), snow);
    EXPECT_EQ(RawWide(L"Message"),
              L"\u0421\u043d\u0435\u0433 \u0438\u0434\u0451\u0442" + std::wstring(1, L'\0'));
    EXPECT_EQ(Damaged(), 0);
    EXPECT_EQ(store.Location(),
              "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\" + application);
}

// A scratch file under the system's temporary folder.
std::string ScratchFile(const char *name, const std::string &bytes) {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    const std::string path = std::string(folder) + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Virtual-key codes as the saver's keys: the letter keys by their letter, which Windows codes
// alike on every layout.
TEST(Win32Keys, VirtualKeysBecomeTheSaversKeys) {
    const struct {
        unsigned virtual_key;
        Key key;
    } cases[] = {
        {VK_UP, Key::Up},
        {VK_DOWN, Key::Down},
        {'N', Key::N},
        {'Q', Key::Q},
        {'S', Key::S},
        {VK_ESCAPE, Key::Escape},
        {VK_RETURN, Key::Enter},
        {'A', Key::Other},
        {'Z', Key::Other},
        {'0', Key::Other},
        {VK_F1, Key::Other},
        {VK_LEFT, Key::Other},
        {VK_RIGHT, Key::Other},
        {VK_SPACE, Key::Other},
        {VK_SHIFT, Key::Other},
        {VK_LWIN, Key::Other},
        {VK_NUMPAD8, Key::Other},
        {0, Key::Other},
        {VK_DECIMAL, Key::Other}, // the code of a lower-case 'n', and no letter key
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeyOfVirtualKey(c.virtual_key), c.key) << c.virtual_key;
}

TEST(Win32Picture, DecodesAScene) {
    std::string why;
    const Picture scene = DecodePicture(GLIMMERFALL_TEST_DATA "/BMP/scene1.jpg", why);
    ASSERT_FALSE(scene.Empty()) << why;
    EXPECT_EQ(scene.width, 800);
    EXPECT_EQ(scene.height, 600);
    EXPECT_EQ(scene.pixels.size(), 800u * 600u);
    EXPECT_EQ(scene.pixels[0] >> 24, 0xFFu); // opaque words, as the screen image holds them
}

TEST(Win32Picture, RefusesWhatCannotBeShown) {
    // The scene with its frame header's size changed: declared sizes past 16384 are refused
    // before anything is decoded; 16384 itself is the largest taken.
    const std::string scene = ReadAll(GLIMMERFALL_TEST_DATA "/BMP/scene1.jpg");
    ASSERT_GT(scene.size(), 1000u);
    const auto with_size = [&scene](unsigned width, unsigned height) {
        std::string bytes = scene;
        std::size_t i = 2;
        while (static_cast<unsigned char>(bytes[i + 1]) < 0xC0 ||
               static_cast<unsigned char>(bytes[i + 1]) > 0xC2)
            i += 2 + (static_cast<unsigned char>(bytes[i + 2]) << 8 |
                      static_cast<unsigned char>(bytes[i + 3]));
        bytes[i + 5] = static_cast<char>(height >> 8), bytes[i + 6] = static_cast<char>(height);
        bytes[i + 7] = static_cast<char>(width >> 8), bytes[i + 8] = static_cast<char>(width);
        return bytes;
    };
    // The scene with empty scans added before its end: the decoder would go over the whole
    // picture for each.
    const auto with_scans = [&scene](int added) {
        std::string scans;
        for (int i = 0; i < added; ++i)
            scans += std::string("\xFF\xDA\x00\x02\xFF\x00", 6);
        return scene.substr(0, scene.size() - 2) + scans + scene.substr(scene.size() - 2);
    };
    const struct {
        const char *name;
        std::string bytes;
        const char *why;
    } cases[] = {
        {"wide.jpg", with_size(16385, 600), "declared size 16385 x 600"},
        {"tall.jpg", with_size(800, 20000), "declared size 800 x 20000"},
        {"garbage.jpg", std::string(5000, '\x5A'), "opening failed"},
        {"empty.jpg", "", "opening failed"},
        {"scans.jpg", with_scans(100), "more than 100 scans"}, // with its own, 101
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_TRUE(DecodePicture(ScratchFile(c.name, c.bytes), why).Empty());
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
    }
    std::string why;
    const std::string huge =
        ScratchFile("huge.jpg", scene); // sparse: its length is set past the end
    std::fstream(huge, std::ios::in | std::ios::out | std::ios::binary).seekp(kLargestPictureFile)
        << 'x';
    EXPECT_TRUE(DecodePicture(huge, why).Empty());
    EXPECT_EQ(why.rfind("file of ", 0), 0u) << why;
    DeleteFileA(huge.c_str());
    DecodePicture(ScratchFile("99-scans.jpg", with_scans(99)), why);
    EXPECT_EQ(why.find("scans"), std::string::npos) << why; // the limit itself is let through
    EXPECT_TRUE(DecodePicture("Z:\\no\\such\\scene.jpg", why).Empty());
    EXPECT_FALSE(why.empty());
}

// What MCI itself says of the player's song: its mode, or the error that the alias is not open.
std::string MciMode() {
    char mode[64] = {};
    const MCIERROR error = mciSendStringA("status glimmersong mode", mode, sizeof mode, nullptr);
    return error ? "error " + std::to_string(error) : std::string(mode);
}

// Wine has no MIDI output device here, and its sequencer then calls every song playing for good:
// the player must not, or the playlist would never move on.
TEST(Win32SoundPlayer, WithNoMidiOutputDeviceNoSongCountsAsPlaying) {
    if (midiOutGetNumDevs() != 0)
        GTEST_SKIP() << "this system has a MIDI output device";
    test::MemoryTraceSink sink;
    Trace trace{&sink, "test"};
    Win32SoundPlayer player(trace);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_NE(sink.lines[0].find("sound.unavailable why=\"no MIDI output device\""),
              std::string::npos)
        << sink.lines[0];
    player.Play(GLIMMERFALL_TEST_DATA "/Music/midi1.mid");
    EXPECT_FALSE(player.IsPlaying()) << "MCI says " << MciMode();
    Sleep(1200);
    EXPECT_FALSE(player.IsPlaying()) << "MCI says " << MciMode();
    player.StopPlaying();
    EXPECT_EQ(MciMode().rfind("error ", 0), 0u) << "the song is closed";
}

// With a device (a count planted here, as Wine has none), the song plays as long as MCI says so,
// stops and is closed on StopPlaying, and counts as over as soon as the device is gone.
TEST(Win32SoundPlayer, WithAMidiOutputDeviceTheSongPlaysUntilStopped) {
    test::MemoryTraceSink sink;
    Trace trace{&sink, "test"};
    unsigned devices = 1;
    Win32SoundPlayer player(trace, [&devices] { return devices; });
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_NE(sink.lines[0].find("sound.ready devices=1"), std::string::npos) << sink.lines[0];
    const std::string song = GLIMMERFALL_TEST_DATA "/Music/midi1.mid";
    player.Play(song);
    ASSERT_EQ(MciMode(), "playing");
    EXPECT_TRUE(player.IsPlaying());
    player.StopPlaying();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(MciMode().rfind("error ", 0), 0u) << "the song is closed";

    player.Play(song);
    EXPECT_TRUE(player.IsPlaying());
    devices = 0;
    EXPECT_FALSE(player.IsPlaying()) << "the device is gone";
    devices = 1;
    // A file that cannot be opened replaces the song, counts as not playing, and is traced once.
    const std::string missing = "Z:\\no\\such\\song.mid";
    player.Play(missing);
    EXPECT_FALSE(player.IsPlaying());
    player.Play(missing);
    EXPECT_FALSE(player.IsPlaying());
    int failures = 0;
    for (const std::string &line : sink.lines)
        failures += line.find("sound.failed file=" + Trace::QuoteValue(missing) +
                              " command=open") != std::string::npos;
    EXPECT_EQ(failures, 1) << sink.lines.back();
    EXPECT_EQ(MciMode().rfind("error ", 0), 0u) << "the song before it is closed";
}

TEST(Win32DisplayConfiguration, RefusesTextThatIsNoRecord) {
    for (const char *text : {"", "800x600x32@85", "800x600x32@85;", "800x600x32@85;zz",
                             "800x600x32@85;00ff", "800x600x32@85;0"})
        EXPECT_FALSE(Win32DisplayModes::ApplyConfiguration(text)) << text;
    // A whole layout with one damaged monitor is refused before the primary's mode is touched.
    const std::string primary = "800x600x32@85;" + std::string(248, '0');
    const std::string other = std::string(248, '0');
    for (const std::string &tail :
         {std::string(";\\\\.\\DISPLAY2"), ";\\.\\DISPLAY2=" + other.substr(2),
          ";\\.\\DISPLAY2=zz" + other.substr(2), ";=" + other, std::string(";")})
        EXPECT_FALSE(Win32DisplayModes::ApplyConfiguration(primary + tail)) << tail;
}

// Windows need an X server under Wine: CTest runs these tests again on one (win32_window_tests).
#define SKIP_WITHOUT_DISPLAY()                                                                     \
    if (GetEnvironmentVariableA("DISPLAY", nullptr, 0) == 0)                                       \
    GTEST_SKIP() << "no X server"

// Every window under `top`, one line each: its id, class, place in its parent, font height and
// text; what a change of DPI and back must leave as it found it.
std::vector<std::string> Places(HWND top) {
    std::vector<std::string> lines;
    EnumChildWindows(
        top,
        [](HWND hwnd, LPARAM param) -> BOOL {
            // A hidden part of a control (the tab row's scroll arrows) may rest anywhere.
            if (!(GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE) && GetDlgCtrlID(hwnd) == 0)
                return TRUE;
            RECT r{};
            GetWindowRect(hwnd, &r);
            MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT *>(&r), 2);
            LOGFONTA font{};
            if (auto handle = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0)))
                GetObjectA(handle, sizeof font, &font);
            char cls[64] = {}, text[512] = {};
            GetClassNameA(hwnd, cls, sizeof cls);
            GetWindowTextA(hwnd, text, sizeof text);
            char line[800];
            std::snprintf(line, sizeof line, "%d %s %ld,%ld %ldx%ld font %ld \"%s\"",
                          GetDlgCtrlID(hwnd), cls, r.left, r.top, r.right - r.left,
                          r.bottom - r.top, font.lfHeight, text);
            reinterpret_cast<std::vector<std::string> *>(param)->push_back(line);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&lines));
    return lines;
}

RECT ClientSize(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return r;
}

RECT WindowRect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

// The window rectangle the system would suggest for a client area of that size at that DPI, at
// (x, y).
RECT Suggested(HWND hwnd, int width, int height, int dpi, int x, int y) {
    RECT r{0, 0, width, height};
    AdjustWindowRectExForDpi(&r, static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)),
                             static_cast<UINT>(dpi));
    OffsetRect(&r, x - r.left, y - r.top);
    return r;
}

void ChangeDpi(HWND hwnd, int dpi, RECT suggested) {
    SendMessageA(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

// The place of a control in its parent.
RECT PlaceOf(HWND hwnd) {
    RECT r = WindowRect(hwnd);
    MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT *>(&r), 2);
    return r;
}

std::string Problems(const test::LayoutReport &report) {
    std::string all;
    for (const std::string &problem : report.problems)
        all += problem + "\n";
    return all;
}

// A huge message is laid out as far as its label shows it, once: the clock's tick every second
// draws the clock again, not the message.
TEST(Win32SaverWindowLabels, AHugeMessageIsDrawnAsFarAsItShowsAndNotAgainWithTheClock) {
    SKIP_WITHOUT_DISPLAY();
    Trace trace;
    Win32SaverWindow window(GetModuleHandleA(nullptr), Picture{}, false, trace);
    window.Show();
    window.ProcessPendingEvents();
    std::string message;
    while (message.size() < (1 << 20))
        message += "Merry Christmas and a happy new year to everyone at home ";
    const std::uint64_t before = window.LabelCharactersDrawn();
    window.SetLabel(LabelId::Msg0, {true, message, 20});
    window.SetLabel(LabelId::Msg1, {true, message, 20});
    const std::uint64_t message_drawn = window.LabelCharactersDrawn() - before;
    EXPECT_GT(message_drawn, 0u);
    EXPECT_LT(message_drawn, 60000u); // a bounded part of it, not two megabytes
    for (const char *time : {"21:47:38", "21:47:39", "21:47:40"}) {
        const std::string text = std::string("12/24/2026---") + time;
        const std::uint64_t tick = window.LabelCharactersDrawn();
        window.SetLabel(LabelId::Cal0, {true, text, 0});
        window.SetLabel(LabelId::Cal1, {true, text, 0});
        // Each clock copy drawn with the other over or under it: nothing of the message.
        EXPECT_LE(window.LabelCharactersDrawn() - tick, 4 * text.size()) << time;
    }
}

TEST(Win32DpiChange, TheDialogIsLaidOutAgainAtTheNewDpiAndBack) {
    SKIP_WITHOUT_DISPLAY();
    test::MapStore store;
    test::RecordingBoxes boxes;
    test::RecordingShell shell;
    test::MemoryTraceSink sink;
    Trace trace{&sink, "test"};
    setup::SetupDialog model(store, boxes, shell, trace);
    Win32SetupWindow window(GetModuleHandleA(nullptr), {}, model);
    ASSERT_TRUE(window.Build());
    model.SetView(&window);
    model.Load();
    HWND dialog = window.Handle();
    ASSERT_EQ(window.Dpi(), 96) << "the test prefix runs at 96 dpi";
    EXPECT_EQ(ClientSize(dialog), (RECT{0, 0, 547, 418}));
    const RECT first = WindowRect(dialog);
    const std::vector<std::string> at96 = Places(dialog);
    const test::LayoutReport report96 = CheckLayout(dialog, 96, test::SetupDialogRules());
    EXPECT_EQ(Problems(report96), "");

    // At 144 dpi (150 %): the suggested rectangle as it is, every twip and point 1.5 times.
    const RECT suggested = Suggested(dialog, 820, 627, 144, 37, 21);
    ChangeDpi(dialog, 144, suggested);
    EXPECT_EQ(window.Dpi(), 144);
    EXPECT_EQ(WindowRect(dialog).left, 37);
    EXPECT_EQ(WindowRect(dialog).top, 21);
    EXPECT_EQ(ClientSize(dialog), (RECT{0, 0, 820, 627}));
    // hsbWind at 120,450 (3270 x 240 twips) in Frame3; a thumbnail's box is 810 x 630 twips.
    EXPECT_EQ(PlaceOf(window.Control("hsbWind")), (RECT{12, 45, 12 + 327, 45 + 24}));
    EXPECT_EQ(PlaceOf(window.Control("Picture6")).right - PlaceOf(window.Control("Picture6")).left,
              81);
    const test::LayoutReport report144 = CheckLayout(dialog, 144, test::SetupDialogRules());
    EXPECT_EQ(Problems(report144), "");
    EXPECT_EQ(report144.controls, report96.controls);
    EXPECT_EQ(report144.controls, static_cast<int>(setup::DialogControls().size()) - 1);
    EXPECT_GT(report144.texts, 60);
    EXPECT_EQ(report144.table_fonts, 0) << "every control's own font was read and measured";
    EXPECT_NE(Places(dialog), at96);

    // Back at 96 dpi in the first rectangle: the same dialog as before, values included.
    ChangeDpi(dialog, 96, first);
    EXPECT_EQ(WindowRect(dialog), first);
    EXPECT_EQ(Places(dialog), at96);
}

TEST(Win32DpiChange, TheFeedbackFormIsLaidOutAgainAtTheNewDpiAndBack) {
    SKIP_WITHOUT_DISPLAY();
    Win32FeedbackWindow window(GetModuleHandleA(nullptr), 0, FeedbackFormLayout());
    HWND form = window.Handle();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(window.Dpi(), 96);
    EXPECT_EQ(ClientSize(form), (RECT{0, 0, 469, 206}));
    const RECT first = WindowRect(form);
    const std::vector<std::string> at96 = Places(form);
    EXPECT_EQ(Problems(CheckLayout(form, 96, test::FeedbackRules())), "");

    // 7035 x 3090 twips at 144 dpi: 703.5, to the even 704, by 309.
    const RECT suggested = Suggested(form, 704, 309, 144, 5, 300);
    ChangeDpi(form, 144, suggested);
    EXPECT_EQ(WindowRect(form).left, 5);
    EXPECT_EQ(WindowRect(form).top, 300);
    EXPECT_EQ(ClientSize(form), (RECT{0, 0, 704, 309}));
    const test::LayoutReport report = CheckLayout(form, 144, test::FeedbackRules());
    EXPECT_EQ(Problems(report), "");
    EXPECT_EQ(report.controls, 5);
    EXPECT_EQ(report.texts, 4); // the status line is still empty

    ChangeDpi(form, 96, first);
    EXPECT_EQ(Places(form), at96);
}

// The trace file's handle is not inherited by the programs the saver starts (the browser, the
// supervising copy of the saver), and only a file on a disk is taken.
TEST(Win32TraceFile, IsAppendedToAndNotInherited) {
    char folder[MAX_PATH] = "";
    ASSERT_GT(GetTempPathA(MAX_PATH, folder), 0u);
    const std::string path = std::string(folder) + "glimmerfall-trace-test.log";
    std::remove(path.c_str());
    for (const char *program : {"a", "b"}) {
        std::FILE *file = OpenTraceFile(path.c_str());
        ASSERT_NE(file, nullptr);
        DWORD flags = 0;
        ASSERT_TRUE(
            GetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), &flags));
        EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
        FileTraceSink sink(file);
        Trace(&sink, program).Event<"scene.builtin">();
    }
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(" a scene.builtin"), std::string::npos) << text;
    EXPECT_NE(text.find(" b scene.builtin"), std::string::npos) << text;
    in.close();
    std::remove(path.c_str());
    EXPECT_EQ(OpenTraceFile("NUL"), nullptr) << "a device, not a file";
}

} // namespace
} // namespace glimmer::win32
