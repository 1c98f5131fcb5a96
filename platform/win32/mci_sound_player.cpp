// The Windows sound player over MCI command strings.
#include "mci_sound_player.hpp"

#include <windows.h>

#include <mmsystem.h>

#include <utility>

namespace glimmer::win32 {

namespace {

// Plays one song at a time by sending MCI text commands under one fixed alias. PlayFile closes the
// previous song, then opens and starts the new one. open_ tells whether the alias is in use;
// without it, stopping, closing and asking for the state send nothing.
constexpr const char *kAlias = "glimmersong";

MCIERROR Send(const std::string &command, std::string *answer = nullptr) {
    // Zeroed so that the answer is an empty string when MCI writes none.
    char text[128] = {};
    const MCIERROR error = mciSendStringA(command.c_str(), text, sizeof text, nullptr);
    if (answer)
        *answer = text;
    return error;
}

std::string ErrorText(MCIERROR error) {
    char text[256] = {};
    if (!mciGetErrorStringA(error, text, sizeof text))
        return "MCI error " + std::to_string(error);
    return text;
}

} // namespace

unsigned MciSoundPlayer::SystemDeviceCount() { return midiOutGetNumDevs(); }

MciSoundPlayer::MciSoundPlayer(const Trace &trace, DeviceCount devices)
    : trace_(trace), devices_(std::move(devices)) {
    if (const unsigned count = devices_(); count == 0)
        trace_.Event("sound.unavailable", {{"why", "no MIDI output device"}});
    else
        trace_.Event("sound.ready", {{"devices", static_cast<long long>(count)}});
}

MciSoundPlayer::~MciSoundPlayer() { Close(); }

void MciSoundPlayer::PlayFile(const std::string &path, std::int32_t, std::int32_t) {
    // The alias must be free before the next open, which would otherwise fail.
    Close();
    const std::string alias = kAlias;
    if (MCIERROR error = Send("open \"" + path + "\" type sequencer alias " + alias); error != 0)
        return ReportFailure(path, "open", error);
    open_ = true;
    // Without "wait" the command returns while the song plays; IsPlaying asks for the state later.
    // A song that opens but cannot start is closed, so it counts as not playing.
    if (MCIERROR error = Send("play " + alias); error != 0) {
        Close();
        ReportFailure(path, "play", error);
    }
}

void MciSoundPlayer::StopPlaying() {
    if (!open_)
        return;
    Send(std::string("stop ") + kAlias);
    Close();
}

bool MciSoundPlayer::IsPlaying() {
    // With no device, MCI may call a song playing that nobody hears, and would hold the playlist
    // on it for good.
    if (!open_ || devices_() == 0)
        return false;
    std::string mode;
    if (Send(std::string("status ") + kAlias + " mode", &mode) != 0)
        return false;
    return mode == "playing";
}

void MciSoundPlayer::Close() {
    if (!open_)
        return;
    Send(std::string("close ") + kAlias);
    open_ = false;
}

void MciSoundPlayer::ReportFailure(const std::string &path, const char *command,
                                   unsigned long error) {
    // insert reports true only for a path not yet in the set, so a later failure of the same file
    // is not traced, even at another command.
    if (failed_files_.insert(path).second)
        trace_.Event("sound.failed", {{"file", path},
                                      {"command", command},
                                      {"error", static_cast<long long>(error)},
                                      {"why", ErrorText(static_cast<MCIERROR>(error))}});
}

} // namespace glimmer::win32
