// The Windows sound player over MCI command strings.
#include "sound_player_win32.hpp"

#include <windows.h>

#include <mmsystem.h>

#include <utility>

#include "system_library_win32.hpp"
#include "text_win32.hpp"

namespace glimmer::win32 {

namespace {

constexpr const char *kAlias = "glimmersong";

// winmm, from the system folder (it is no known DLL).
struct Winmm {
    decltype(&mciSendStringW) send = SystemFunction<decltype(send)>(L"winmm.dll", "mciSendStringW");
    decltype(&mciGetErrorStringW) error_text =
        SystemFunction<decltype(error_text)>(L"winmm.dll", "mciGetErrorStringW");
    decltype(&midiOutGetNumDevs) devices =
        SystemFunction<decltype(devices)>(L"winmm.dll", "midiOutGetNumDevs");
};

const Winmm &TheWinmm() {
    static const Winmm winmm;
    return winmm;
}

// With no winmm at all, every command fails as MCI's own "cannot load the driver" does.
constexpr MCIERROR kNoWinmm = MCIERR_CANNOT_LOAD_DRIVER;

// A command string in UTF-8 (the song's path may hold any letters), sent as UTF-16.
MCIERROR Send(const std::string &command, std::string *answer = nullptr) {
    if (!TheWinmm().send)
        return kNoWinmm;
    wchar_t text[128] = {};
    const MCIERROR error =
        TheWinmm().send(Utf8ToWide(command).c_str(), text, sizeof text / sizeof *text, nullptr);
    if (answer)
        *answer = WideToUtf8(text);
    return error;
}

std::string ErrorText(MCIERROR error) {
    wchar_t text[256] = {};
    if (!TheWinmm().error_text || !TheWinmm().error_text(error, text, sizeof text / sizeof *text))
        return "MCI error " + std::to_string(error);
    return WideToUtf8(text);
}

} // namespace

unsigned Win32SoundPlayer::SystemDeviceCount() {
    return TheWinmm().devices ? TheWinmm().devices() : 0;
}

Win32SoundPlayer::Win32SoundPlayer(const Trace &trace, DeviceCount devices)
    : trace_(trace), devices_(std::move(devices)) {
    if (const unsigned count = devices_(); count == 0)
        trace_.Event<"sound.unavailable">({{"why", "no MIDI output device"}});
    else
        trace_.Event<"sound.ready">({{"devices", static_cast<long long>(count)}});
}

Win32SoundPlayer::~Win32SoundPlayer() { Close(); }

void Win32SoundPlayer::Play(const std::string &path) {
    Close();
    const std::string alias = kAlias;
    if (MCIERROR error = Send("open \"" + path + "\" type sequencer alias " + alias); error != 0)
        return ReportFailure(path, "open", error);
    open_ = true;
    if (MCIERROR error = Send("play " + alias); error != 0) {
        Close();
        ReportFailure(path, "play", error);
    }
}

void Win32SoundPlayer::StopPlaying() {
    if (!open_)
        return;
    Send(std::string("stop ") + kAlias);
    Close();
}

bool Win32SoundPlayer::IsPlaying() {
    // With no device, MCI may call a song playing that nobody hears, and would hold the playlist
    // on it for good.
    if (!open_ || devices_() == 0)
        return false;
    std::string mode;
    if (Send(std::string("status ") + kAlias + " mode", &mode) != 0)
        return false;
    return mode == "playing";
}

void Win32SoundPlayer::Close() {
    if (!open_)
        return;
    Send(std::string("close ") + kAlias);
    open_ = false;
}

void Win32SoundPlayer::ReportFailure(const std::string &path, const char *command,
                                     unsigned long error) {
    failures_.Failed(path, {{"command", command},
                            {"error", static_cast<long long>(error)},
                            {"why", ErrorText(static_cast<MCIERROR>(error))}});
}

} // namespace glimmer::win32
