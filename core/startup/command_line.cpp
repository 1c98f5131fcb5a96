// Parsing of the saver's command line.
#include "startup/command_line.hpp"

#include <algorithm>
#include <limits>

#include "common/convert.hpp"

namespace glimmer {

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// "0x" and at least one hexadecimal digit, nothing else; the value, or nothing past 64 bits.
std::optional<std::uint64_t> ParseHex(std::string_view text) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text.substr(2)) {
        if (!IsHexDigit(c) || value > (std::numeric_limits<std::uint64_t>::max() >> 4))
            return std::nullopt;
        value = value << 4 | static_cast<std::uint64_t>(HexValue(c));
    }
    return value;
}

bool IsWord(std::string_view arg, std::string_view long_form) {
    return arg == long_form || arg == long_form.substr(1); // "--root" or "-root"
}

} // namespace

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

// A hexadecimal handle at the end: "0x" and its digits, blanks allowed in front. Its start is the
// only one possible for a hexadecimal tail, so one backward pass over its digits finds it.
std::optional<std::int32_t> TrailingHexHandle(std::string_view normalized) {
    std::size_t start = normalized.size();
    while (start > 0 && IsHexDigit(normalized[start - 1]))
        --start;
    if (start < 2 || start == normalized.size() ||
        (normalized[start - 1] != 'x' && normalized[start - 1] != 'X') ||
        normalized[start - 2] != '0')
        return std::nullopt;
    const auto value = ParseHex(normalized.substr(start - 2));
    if (!value)
        return std::nullopt;
    // Clamped as decimal handles are.
    return static_cast<std::int32_t>(
        std::min<std::uint64_t>(*value, std::numeric_limits<std::int32_t>::max()));
}

std::optional<std::int32_t> HostHandleOf(std::string_view normalized, bool hex_handles) {
    // A hexadecimal tail holds an "x", so no decimal tail can start before it: it wins whenever it
    // reads, and one over 64 bits leaves the decimal digits after it to be read.
    if (hex_handles)
        if (const auto value = TrailingHexHandle(normalized))
            return value;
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

StartRequest ParseCommandLine(std::string_view raw, const CommandLineDialect &dialect) {
    StartRequest request;
    request.normalized = NormalizeCommandLine(raw);
    request.switch_text = std::string(SwitchOf(request.normalized));
    request.mode = ModeOfSwitch(request.switch_text);
    if (request.mode == StartMode::FullScreen || request.mode == StartMode::Preview)
        request.host_handle = HostHandleOf(request.normalized, dialect.hex_handles).value_or(0);
    return request;
}

std::optional<std::int32_t> WindowIdOf(std::string_view text) {
    std::uint64_t value = 0;
    if (const auto hex = ParseHex(text)) {
        value = *hex;
    } else {
        if (text.empty() || text.size() > 12)
            return std::nullopt;
        for (const char c : text) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
    }
    if (value == 0 || value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

namespace {

// The program options, when the arguments are exactly one of them ("--window" with "--music" in
// any order, once each at most).
std::optional<StartRequest> ProgramOption(std::span<const char *const> args) {
    StartRequest request;
    request.normalized = NormalizeCommandLine(JoinArguments(args));
    if (args.size() == 1) {
        const std::string_view arg = args[0];
        if (arg == "--help" || arg == "-h")
            request.mode = StartMode::Help;
        else if (arg == "--version")
            request.mode = StartMode::Version;
        else if (arg == "--add-to-xscreensaver")
            request.mode = StartMode::AddToDaemon;
        else if (arg == "--window")
            request.mode = StartMode::Window;
        return request.mode == StartMode::None ? std::nullopt : std::optional(request);
    }
    if (args.size() == 2) {
        const std::string_view a = args[0], b = args[1];
        if ((a == "--window" && b == "--music") || (a == "--music" && b == "--window")) {
            request.mode = StartMode::Window;
            request.music = true;
            return request;
        }
    }
    return std::nullopt;
}

} // namespace

StartRequest ParseArguments(std::span<const char *const> args, const CommandLineDialect &dialect,
                            std::optional<std::string_view> xscreensaver_window) {
    if (dialect.program_options)
        if (auto option = ProgramOption(args))
            return *option;
    if (dialect.daemon_words && !args.empty()) {
        bool root = false, music = false, words_only = true;
        std::optional<std::int32_t> window_id;
        for (std::size_t i = 0; i < args.size() && words_only; ++i) {
            const std::string_view arg = args[i];
            if (IsWord(arg, "--root")) {
                root = true;
            } else if (arg == "--music") {
                music = true;
            } else if (IsWord(arg, "--window-id") && i + 1 < args.size() &&
                       WindowIdOf(args[i + 1])) {
                window_id = WindowIdOf(args[++i]);
            } else {
                words_only = false; // not the daemons' words: the switches decide
            }
        }
        if (words_only && (root || window_id)) {
            StartRequest request;
            request.normalized = NormalizeCommandLine(JoinArguments(args));
            request.mode = StartMode::Hack;
            request.music = music;
            if (window_id)
                request.host_handle = *window_id;
            else if (xscreensaver_window)
                request.host_handle = WindowIdOf(TrimBlanks(*xscreensaver_window)).value_or(0);
            return request;
        }
    }
    StartRequest request = ParseCommandLine(JoinArguments(args), dialect);
    if (dialect.program_options && request.mode == StartMode::None)
        request.bad_usage = std::any_of(args.begin(), args.end(), [](const char *arg) {
            return std::string_view(arg).starts_with("--");
        });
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

bool CountsAsInstance(StartMode mode) {
    switch (mode) {
    case StartMode::FullScreen:
    case StartMode::Preview:
    case StartMode::Configure:
    case StartMode::Password:
    case StartMode::Hack:
    case StartMode::Window:
        return true;
    case StartMode::Help:
    case StartMode::Version:
    case StartMode::AddToDaemon:
    case StartMode::None:
        break;
    }
    return false;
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
    case StartMode::Hack:
        return "hack";
    case StartMode::Window:
        return "window";
    case StartMode::Help:
        return "help";
    case StartMode::Version:
        return "version";
    case StartMode::AddToDaemon:
        return "add-to-xscreensaver";
    case StartMode::None:
        break;
    }
    return "none";
}

} // namespace glimmer
