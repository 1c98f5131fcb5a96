// Fuzz target: the saver's command line, as one text and as arguments joined, against a reading
// of the switch table, the host-handle rule and the X11 daemons' words written here from scratch
// (every trailing part tried in turn, as the rule is worded).
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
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

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "0x" and one to sixteen hexadecimal digits (leading zeros aside), read in full; nothing else.
std::optional<std::uint64_t> HexNumber(std::string_view text) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    std::string_view digits = text.substr(2);
    if (!std::all_of(digits.begin(), digits.end(), IsHexDigit))
        return std::nullopt;
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    if (digits.size() > 16)
        return std::nullopt;
    return std::stoull(std::string(digits), nullptr, 16);
}

std::optional<std::int32_t> LongestTrailingNumber(std::string_view text, bool hex) {
    for (std::size_t start = 0; start < text.size(); ++start) {
        std::string_view tail = text.substr(start);
        if (hex) {
            while (!tail.empty() && reference::IsBlank(tail.front()))
                tail.remove_prefix(1);
            if (const auto value = HexNumber(tail))
                return static_cast<std::int32_t>(std::min<std::uint64_t>(*value, INT32_MAX));
            tail = text.substr(start);
        }
        if (const auto d = reference::Grammar(tail, false))
            return static_cast<std::int32_t>(
                reference::ClampRounded(reference::Value(*d), INT32_MIN, INT32_MAX));
    }
    return std::nullopt;
}

// An X window id as the daemons pass it: decimal digits or a hexadecimal number, 1 to 2^31 - 1.
std::optional<std::int32_t> WindowId(std::string_view text) {
    std::optional<std::uint64_t> value = HexNumber(text);
    if (!value && !text.empty() && text.size() <= 12 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        value = std::stoull(std::string(text));
    if (!value || *value == 0 || *value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

void CheckLine(std::string_view raw, const CommandLineDialect &dialect) {
    const StartRequest request = ParseCommandLine(raw, dialect);
    const std::string normalized = Normalized(raw);
    CHECK(request.normalized == normalized);
    CHECK(request.switch_text == normalized.substr(0, 2));
    CHECK(request.mode == ModeOf(request.switch_text));
    CHECK(!request.music);

    const auto host = LongestTrailingNumber(normalized, dialect.hex_handles);
    CHECK(HostHandleOf(normalized, dialect.hex_handles) == host);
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

// The daemons' words: every argument one of them (an id after each --window-id), with a --root or
// a --window-id among them, is hack mode; anything else is the switches' command line.
void CheckArguments(std::span<const char *const> argv, std::optional<std::string_view> variable) {
    const StartRequest request = ParseArguments(argv, kX11Dialect, variable);
    // The program options first: exactly one of them, or --window with --music.
    std::optional<StartMode> option;
    const auto is = [&](std::size_t i, std::string_view word) { return argv[i] == word; };
    if (argv.size() == 1) {
        if (is(0, "--help") || is(0, "-h"))
            option = StartMode::Help;
        else if (is(0, "--version"))
            option = StartMode::Version;
        else if (is(0, "--add-to-xscreensaver"))
            option = StartMode::AddToDaemon;
        else if (is(0, "--window"))
            option = StartMode::Window;
    } else if (argv.size() == 2 && ((is(0, "--window") && is(1, "--music")) ||
                                    (is(0, "--music") && is(1, "--window")))) {
        option = StartMode::Window;
    }
    if (option) {
        CHECK(request.mode == *option && !request.bad_usage && request.host_handle == 0);
        CHECK(request.music == (argv.size() == 2));
        return;
    }
    CHECK(request.bad_usage == (request.mode == StartMode::None &&
                                std::any_of(argv.begin(), argv.end(), [](const char *a) {
                                    return std::string_view(a).starts_with("--");
                                })));
    bool words_only = !argv.empty(), root = false, music = false;
    std::optional<std::int32_t> window;
    for (std::size_t i = 0; i < argv.size() && words_only; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--root" || arg == "-root")
            root = true;
        else if (arg == "--music")
            music = true;
        else if ((arg == "--window-id" || arg == "-window-id") && i + 1 < argv.size() &&
                 WindowId(argv[i + 1]))
            window = WindowId(argv[++i]);
        else
            words_only = false;
    }
    if (!words_only || (!root && !window)) {
        const StartRequest line = ParseCommandLine(JoinArguments(argv), kX11Dialect);
        CHECK(request.mode == line.mode && request.host_handle == line.host_handle);
        CHECK(request.mode != StartMode::Hack && !request.music);
        return;
    }
    CHECK(request.mode == StartMode::Hack);
    CHECK(request.music == music);
    std::int32_t expected = 0;
    if (window) {
        expected = *window;
    } else if (variable) {
        std::string_view trimmed = *variable;
        while (!trimmed.empty() && reference::IsBlank(trimmed.front()))
            trimmed.remove_prefix(1);
        while (!trimmed.empty() && reference::IsBlank(trimmed.back()))
            trimmed.remove_suffix(1);
        expected = WindowId(trimmed).value_or(0);
    }
    CHECK(request.host_handle == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    CheckLine(input, kClassicDialect);
    CheckLine(input, kX11Dialect);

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
    CheckLine(joined, kClassicDialect);
    CheckArguments(argv, std::nullopt);
    // The last piece doubles as the daemon's XSCREENSAVER_WINDOW.
    if (!args.empty())
        CheckArguments(std::span<const char *const>(argv).first(argv.size() - 1), args.back());
    return 0;
}
