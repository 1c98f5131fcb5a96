// The settings file's shape, its verdict and the name it is set aside under.
#include "settings/settings_file.hpp"

#include "settings/settings_schema.hpp"

namespace glimmer {

namespace {

// Judges the text and the on-disk facts of the settings file without touching the disk itself:
// callers pass in what they found, and callbacks do the reading and moving. SettingsFileUnusable
// goes from the cheapest check to the dearest and uses LooksLikeIni and HoldsSection, which share
// one way of splitting and trimming lines. SetDamagedFileAside keeps its memory in the caller's
// left_alone, so the same object must be passed for the whole run.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

} // namespace

std::string_view WithoutByteOrderMark(std::string_view text) {
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    return text;
}

std::string_view TrimmedIniText(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The size check must come first: front() needs a character, and HoldsSection subtracts 2 from the
// size. "[]" passes, with an empty name.
bool IsIniSectionLine(std::string_view line) {
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

bool LooksLikeIni(std::string_view text) {
    if (text.find('\0') != std::string_view::npos)
        return false;
    bool ini = true;
    // The return inside the lambda ends one line, not the scan. "a=1\r\nb=2" arrives as "a=1", ""
    // and "b=2"; the empty line in the middle passes, and so does an empty file.
    ForEachIniLine(text, [&ini](std::string_view line) {
        line = TrimmedIniText(line);
        if (line.empty() || line.front() == ';' || line.front() == '#' ||
            line.find('=') != std::string_view::npos)
            return;
        if (!IsIniSectionLine(line))
            ini = false;
    });
    return ini;
}

bool HoldsSection(std::string_view text, std::initializer_list<std::string_view> sections) {
    bool holds = false;
    ForEachIniLine(text, [&](std::string_view line) {
        line = TrimmedIniText(line);
        if (!IsIniSectionLine(line))
            return;
        // For "[Settings]", 10 characters long, substr(1, 8) gives "Settings". Blanks inside the
        // brackets count, so "[ Settings ]" does not match.
        for (std::string_view section : sections)
            if (line.substr(1, line.size() - 2) == section)
                holds = true;
    });
    return holds;
}

std::optional<std::string_view> SettingsFileUnusable(const SettingsFileFacts &facts,
                                                     const std::function<std::string()> &read) {
    if (!facts.present)
        return std::nullopt; // the first write makes the file
    if (!facts.opened)
        return "unreadable";
    constexpr auto kLargest = static_cast<std::int64_t>(kLargestSettingsFile);
    if (facts.bytes > kLargest)
        return "too-large";
    const std::string text = read();
    if (text.size() > kLargestSettingsFile) // it grew while it was read
        return "too-large";
    if (!LooksLikeIni(text))
        return "not-ini";
    // Only a link needs one of the sections; a plain file without them, even an empty one, is
    // usable.
    if (facts.link &&
        !HoldsSection(text, {kSectionSettings, kSectionMusic1, kSectionMusic2, kSectionSystem}))
        return "not-ours";
    return std::nullopt;
}

std::string SetAsideName(std::string_view path, std::string_view stamp, int n) {
    std::string name(path);
    name += ".damaged-";
    name += stamp;
    // The first name has no number: n = 1 gives "<path>.damaged-<stamp>", n = 2 adds "-2".
    if (n >= 2) {
        name += '-';
        name += std::to_string(n);
    }
    return name;
}

StoreWrite SetDamagedFileAside(StoreWrite &left_alone, std::string_view file,
                               const std::function<StoreWrite(std::string &copy)> &move_aside,
                               const Trace &trace) {
    if (!left_alone.ok())
        return left_alone;
    std::string copy;
    if (const StoreWrite moved = move_aside(copy); !moved.ok()) {
        left_alone = {StoreFault::Damaged, moved.detail};
        trace.Event<"settings.kept">({{"file", file}, {"why", moved.detail}});
        return left_alone;
    }
    trace.Event<"settings.set_aside">({{"file", file}, {"copy", copy}});
    return {};
}

bool SettingsWriteLanded(const SettingsWriteFacts &facts) {
    // An access error that was there before the write proves nothing about this one, so the file's
    // replacement decides.
    const bool failed = facts.clean_before && facts.access_error;
    return !failed && facts.exists_after && !facts.same_file_after;
}

} // namespace glimmer
