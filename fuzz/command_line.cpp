// Fuzz target: the saver's command line, as one text and as arguments joined, against a reading
// of the switch table and the host-handle rule written here from scratch (every trailing part
// tried in turn, as the rule is worded).
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "reference_numbers.hpp"
#include "startup/command_line.hpp"

namespace {

using namespace glimmer;

std::string Normalized(std::string_view raw) {
    std::size_t first = 0, last = raw.size();
    while (first < last && reference::IsBlank(raw[first]))
        ++first;
    while (last > first && reference::IsBlank(raw[last - 1]))
        --last;
    std::string out;
    for (char c : raw.substr(first, last - first))
        out += (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    return out;
}

StartMode ModeOf(std::string_view switch_text) {
    if (switch_text.empty() || switch_text == "/s")
        return StartMode::FullScreen;
    if (switch_text == "/p")
        return StartMode::Preview;
    if (switch_text == "/c")
        return StartMode::Configure;
    if (switch_text == "/a")
        return StartMode::Password;
    return StartMode::None;
}

std::optional<std::int32_t> LongestTrailingNumber(std::string_view text) {
    for (std::size_t start = 0; start < text.size(); ++start)
        if (const auto d = reference::Grammar(text.substr(start), false))
            return static_cast<std::int32_t>(
                reference::ClampRounded(reference::Value(*d), INT32_MIN, INT32_MAX));
    return std::nullopt;
}

void CheckLine(std::string_view raw) {
    const StartRequest request = ParseCommandLine(raw);
    const std::string normalized = Normalized(raw);
    CHECK(request.normalized == normalized);
    CHECK(request.switch_text == normalized.substr(0, 2));
    CHECK(request.mode == ModeOf(request.switch_text));

    const auto host = LongestTrailingNumber(normalized);
    CHECK(HostHandleOf(normalized) == host);
    const bool takes_host =
        request.mode == StartMode::FullScreen || request.mode == StartMode::Preview;
    CHECK(request.host_handle == (takes_host ? host.value_or(0) : 0));

    const std::string name = ModeName(request.mode);
    static const std::array<std::string_view, 5> kNames = {"fullscreen", "preview", "configure",
                                                           "password", "none"};
    CHECK(std::find(kNames.begin(), kNames.end(), name) != kNames.end());
    for (const bool dialog_open : {false, true})
        for (const bool other : {false, true})
            CHECK(EndsAsSecondInstance(request.switch_text, dialog_open, other) ==
                  (request.switch_text == "/s" && !dialog_open && other));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    CheckLine(input);

    // The same bytes as the arguments of a program, split where a NUL would end each.
    std::vector<std::string> args;
    for (const std::string_view piece : Pieces(input, '\0', input.size()))
        args.emplace_back(piece);
    std::vector<const char *> argv;
    std::string expected;
    for (std::size_t i = 0; i < args.size(); ++i) {
        argv.push_back(args[i].c_str());
        expected += (i == 0 ? "" : " ") + args[i];
    }
    // Empty leading arguments may add no blank; blanks at the ends do not count anyway.
    const std::string joined = JoinArguments(argv);
    CHECK(Normalized(joined) == Normalized(expected));
    CheckLine(joined);
    return 0;
}
