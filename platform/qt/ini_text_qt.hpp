// The settings file's text as a user may have edited it: its shape, the lines that hold values, and
// which of those QSettings' reader takes in whole. Plain byte work, kept apart from QSettings so
// that it can be tested case by case.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace glimmer::qt {

// Largest settings file that is read. Today's files are about 1.5 KB (56 short values); even one
// whose message is as long as any setting can be on Windows (32 KiB) stays below 40 KB. A file
// over this bound was not written by the saver or by hand: it is not read at all (reading and
// parsing a 58 MB file took minutes and 1.6 GB) but taken as damaged and set aside.
inline constexpr std::size_t kLargestSettingsFile = 1024 * 1024;

// The text without a UTF-8 byte-order mark at its start, as some editors write one.
std::string_view WithoutByteOrderMark(std::string_view text);

// Whether the text can be taken for an INI file: no zero byte, and every line empty, a comment, a
// [section] or a key=value line. A byte-order mark at the start is allowed.
bool LooksLikeIni(std::string_view text);

// Whether some line of the text is one of these section headers, exactly ("[Settings]").
bool HoldsSection(std::string_view text, std::initializer_list<std::string_view> sections);

// The value text of every key=value line, as written: everything after the first "=" to the end
// of the line, blanks at both ends removed. Keyed by "section/key", as QSettings names keys: keys
// before any section or under [General] by the key alone, so that "a/b=1" there is key b of
// section a. Where a key is written twice, the later line counts, as QSettings reads it. A line
// that starts with "[" names a section up to its first "]" (or ";"), whatever follows, as in
// QSettings.
std::map<std::string, std::string, std::less<>> IniValueLines(std::string_view text);

// Whether QSettings' reader gives a value written as this text in whole. It does not when the text
// holds, outside double quotes, a ";" (the rest of the line is a comment to it) or a "," (it reads
// a list); a double quote anywhere but around the whole text (it drops the quotes and the blanks
// after them); a backslash that starts no escape it knows (it drops it); or a quote left open (it
// takes the following lines into the value).
bool QtReadsWhole(std::string_view value_text);

// The text of a value written as value_text, read as QSettings reads a line on its own: the
// quotes around it dropped, its escapes (\n, \t, \", \\, \xHHHH, octal) replaced, "@@" at the
// start read as "@". For text that QtReadsWhole takes in whole; anything else is returned as it is.
std::string QtReading(std::string_view value_text);

} // namespace glimmer::qt
