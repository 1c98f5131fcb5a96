// A structural check of Standard MIDI Files, so that a damaged song is refused on the caller's
// thread instead of failing later inside the synthesiser's player thread.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace glimmer::fluid {

// Why the bytes cannot be played as a Standard MIDI File (formats 0 to 2, metrical time), or
// nothing when every track reads through cleanly.
std::optional<std::string> MidiFileProblem(std::span<const unsigned char> bytes);

} // namespace glimmer::fluid
