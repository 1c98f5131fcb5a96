// Parsing of the saver's command line.
#include "startup/command_line.hpp"

#include "common/convert.hpp"

namespace glimmer {

std::string NormalizeCommandLine(std::string_view raw) { return ToLowerAscii(TrimBlanks(raw)); }

std::string_view SwitchOf(std::string_view normalized) { return normalized.substr(0, 2); }

StartMode ModeOfSwitch(std::string_view switch_text) {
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

std::optional<std::int32_t> HostHandleOf(std::string_view normalized) {
    // Trying every trailing part in turn would cost time in the square of the length, and a
    // command line may be megabytes long. Read backwards instead, once: the longest trailing
    // number is its digits with at most one point among them, then a sign, then blanks.
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t start = normalized.size();
    std::size_t digits = 0;
    bool point = false;
    while (start > 0) {
        const char c = normalized[start - 1];
        if (is_digit(c))
            ++digits;
        else if (c == '.' && !point)
            point = true;
        else
            break;
        --start;
    }
    if (digits == 0)
        return std::nullopt;
    if (start > 0 && (normalized[start - 1] == '+' || normalized[start - 1] == '-'))
        --start;
    while (start > 0 && (normalized[start - 1] == ' ' || normalized[start - 1] == '\t'))
        --start;
    const auto value = ParseDecimal(normalized.substr(start), false);
    return value ? std::optional<std::int32_t>(ClampToInt32(*value)) : std::nullopt;
}

StartRequest ParseCommandLine(std::string_view raw) {
    StartRequest request;
    request.normalized = NormalizeCommandLine(raw);
    request.switch_text = std::string(SwitchOf(request.normalized));
    request.mode = ModeOfSwitch(request.switch_text);
    if (request.mode == StartMode::FullScreen || request.mode == StartMode::Preview)
        request.host_handle = HostHandleOf(request.normalized).value_or(0);
    return request;
}

std::string JoinArguments(std::span<const char *const> args) {
    std::string line;
    for (const char *arg : args) {
        if (!line.empty())
            line += ' ';
        line += arg;
    }
    return line;
}

bool EndsAsSecondInstance(std::string_view switch_text, bool display_properties_open,
                          bool other_instance_running) {
    return switch_text == "/s" && !display_properties_open && other_instance_running;
}

const char *ModeName(StartMode mode) {
    switch (mode) {
    case StartMode::FullScreen:
        return "fullscreen";
    case StartMode::Preview:
        return "preview";
    case StartMode::Configure:
        return "configure";
    case StartMode::Password:
        return "password";
    case StartMode::None:
        break;
    }
    return "none";
}

} // namespace glimmer
