// The settings file's text as QSettings reads it: the lines that hold values, and which of those
// QSettings' reader takes in whole (the text's shape is the core's, settings/settings_file.hpp).
// Plain byte work, kept apart from QSettings so that it can be tested case by case.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "settings/settings_file.hpp"

namespace glimmer::qt {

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
