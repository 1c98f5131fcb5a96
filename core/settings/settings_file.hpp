// The settings file as the Linux store finds it on the disk: which file counts as the saver's own
// and readable, which as damaged (and why), where a damaged one is moved aside, and when a write
// counts as landed. The INI text's shape is plain byte work, shared with the store's reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "common/trace.hpp"
#include "ports/settings.hpp"

namespace glimmer {

// Largest settings file that is read. Today's files are about 1.5 KB (56 short values); even one
// whose message is as long as any setting can be on Windows (32 KiB) stays below 40 KB. A file
// over this bound was not written by the saver or by hand: it is not read at all (reading and
// parsing a 58 MB file took minutes and 1.6 GB) but taken as damaged and set aside.
inline constexpr std::size_t kLargestSettingsFile = 1024 * 1024;

// The text without a UTF-8 byte-order mark at its start, as some editors write one.
std::string_view WithoutByteOrderMark(std::string_view text);

// The text without blanks (space, tab, carriage return) at either end.
std::string_view TrimmedIniText(std::string_view text);

// Calls line(text) for each line of the text, without its end and after a byte-order mark. A line
// ends at a line feed or a carriage return, as QSettings reads it.
template <typename F> void ForEachIniLine(std::string_view text, F &&line) {
    text = WithoutByteOrderMark(text);
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\n\r");
        line(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

// Whether the (trimmed) line is a [section] header.
bool IsIniSectionLine(std::string_view line);

// Whether the text can be taken for an INI file: no zero byte, and every line empty, a comment, a
// [section] or a key=value line. A byte-order mark at the start is allowed.
bool LooksLikeIni(std::string_view text);

// Whether some line of the text is one of these section headers, exactly ("[Settings]").
bool HoldsSection(std::string_view text, std::initializer_list<std::string_view> sections);

// What the platform found in the settings file's place.
struct SettingsFileFacts {
    bool present = false;   // something is there (a file, a link, anything)
    bool link = false;      // the place holds a symbolic link
    bool opened = false;    // a regular file could be opened there for reading
    std::int64_t bytes = 0; // the size of what was opened
};

// Why the thing in the settings file's place cannot be read as the saver's own file, or nothing
// when it can (no file there yet included): "unreadable" (no regular file can be opened there),
// "too-large" (more than kLargestSettingsFile bytes: left unread), "not-ini", or "not-ours" (a link
// to a file that holds none of the saver's sections, such as another program's settings, which a
// write would rewrite). read gives at most kLargestSettingsFile + 1 bytes of the file; it is called
// only for a file small enough, and one that grew while it was read is too large as well.
std::optional<std::string_view> SettingsFileUnusable(const SettingsFileFacts &facts,
                                                     const std::function<std::string()> &read);

// The name a damaged file is moved aside to, beside it: "<path>.damaged-<stamp>", the nth free
// name from the second on with "-<n>" added.
std::string SetAsideName(std::string_view path, std::string_view stamp, int n);

// Before the first write to a damaged file: it is moved aside (move_aside does it and names the
// copy, as the user knows it), so nothing the user had is lost, and `settings.set_aside` traced.
// When it cannot be moved, it is left alone for the rest of the run: `settings.kept` is traced once
// and this and every later write fail as Damaged, with the move's cause, without a second try.
// left_alone is the run's memory of that.
StoreWrite SetDamagedFileAside(StoreWrite &left_alone, std::string_view file,
                               const std::function<StoreWrite(std::string &copy)> &move_aside,
                               const Trace &trace);

// Whether a write of the settings file landed. Every write that lands puts a new file in the old
// one's place; an error the writer reported counts only where it had reported none before (a
// reader's error sticks to it for good).
struct SettingsWriteFacts {
    bool clean_before = false;    // the writer had reported no error before this write
    bool access_error = false;    // it reports an error of access now
    bool exists_after = false;    // a file stands in the place after the write
    bool same_file_after = false; // it is the file that stood there before
};
bool SettingsWriteLanded(const SettingsWriteFacts &facts);

} // namespace glimmer
