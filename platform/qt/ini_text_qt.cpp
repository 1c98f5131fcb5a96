// The settings file's text as a user may have edited it.
#include "ini_text_qt.hpp"

#include <initializer_list>

namespace glimmer::qt {

namespace {

// Splits settings text into keys and value texts, and works out what QSettings makes of such a
// value. IniValueLines leaves each value undecoded; QtReadsWhole judges one value text, and
// QtReading decodes it. QtReading asks QtReadsWhole first and depends on the answer, since its own
// steps strip quotes and read past backslashes without checking bounds.
std::string_view Trimmed(std::string_view s) { return TrimmedIniText(s); }

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

std::map<std::string, std::string, std::less<>> IniValueLines(std::string_view text) {
    std::map<std::string, std::string, std::less<>> values;
    std::string section = "General";
    // The section is captured by reference, so a header line sets the prefix for the lines after
    // it until the next header.
    ForEachIniLine(text, [&](std::string_view line) {
        line = Trimmed(line);
        if (line.empty() || line.front() == ';')
            return;
        if (line.front() == '[') {
            // As QSettings reads it: the line ends at a ";", the name at the first "]".
            line = line.substr(0, line.find(';'));
            // Without a "]" the count is clamped to the rest of the line, so "[Sound" names Sound
            // just as "[ Sound ] x" does.
            section = std::string(Trimmed(line.substr(1, line.find(']') - 1)));
            return;
        }
        // The first "=" splits the line, so "a=b=c" stores "b=c" under a.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return;
        const std::string_view key = Trimmed(line.substr(0, equals));
        if (key.empty())
            return;
        // Keys before any section, or under [General], are QSettings' top level: "a/b" there is
        // key b of section a, as QSettings writes it back.
        std::string name =
            section == "General" ? std::string(key) : section + "/" + std::string(key);
        values[std::move(name)] = std::string(Trimmed(line.substr(equals + 1)));
    });
    return values;
}

bool QtReadsWhole(std::string_view text) {
    const bool quoted = !text.empty() && text.front() == '"';
    bool closed = false;
    for (std::size_t i = quoted ? 1 : 0; i < text.size(); ++i) {
        if (closed)
            return false; // text after the closing quote
        const char c = text[i];
        if (c == '\\') {
            if (i + 1 >= text.size())
                return false; // it would join the next line to this one
            const char next = text[i + 1];
            const bool known =
                std::string_view("abfnrtv\"?'\\").find(next) != std::string_view::npos ||
                (next >= '0' && next <= '7') ||
                (next == 'x' && i + 2 < text.size() && IsHexDigit(text[i + 2]));
            if (!known)
                return false;
            // Steps over the escaped character, so that the inner quote of "a\"b" is not taken for
            // the closing one.
            ++i;
        } else if (c == '"') {
            if (!quoted)
                return false;
            closed = true;
        } else if (!quoted && (c == ';' || c == ',')) {
            return false;
        }
    }
    // A lone double quote ends here unclosed and gives false; empty text gives true.
    return !quoted || closed;
}

std::string QtReading(std::string_view text) {
    if (!QtReadsWhole(text))
        return std::string(text);
    // A quoted text that passed the check ends in its closing quote, so it has at least two
    // characters and the subtraction cannot wrap.
    if (text.starts_with('"'))
        text = text.substr(1, text.size() - 2);
    std::string out;
    // Both callers mask the code to 16 bits, so three bytes are enough; 0xE9 becomes C3 A9.
    const auto append_code = [&out](unsigned code) { // as UTF-8
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        constexpr std::string_view from = "abfnrtv", to = "\a\b\f\n\r\t\v";
        if (const std::size_t k = from.find(c); k != std::string_view::npos) {
            out += to[k];
        } else if (c == 'x') {
            // Takes hex digits for as long as they last and keeps the low 16 bits: \x12345 gives
            // 0x2345.
            unsigned code = 0;
            while (i + 1 < text.size() && IsHexDigit(text[i + 1])) {
                const char h = text[++i];
                const unsigned digit = h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10;
                code = ((code << 4) | digit) & 0xFFFF;
            }
            append_code(code);
        } else if (c >= '0' && c <= '7') {
            // The first octal digit is already in c: \101 goes through 1 and 8 to 65, the letter
            // A.
            unsigned code = static_cast<unsigned>(c - '0');
            while (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7')
                code = ((code << 3) | static_cast<unsigned>(text[++i] - '0')) & 0xFFFF;
            append_code(code);
        } else {
            out += c; // \" \? \' \\: the character itself
        }
    }
    if (out.starts_with("@@"))
        out.erase(0, 1);
    return out;
}

} // namespace glimmer::qt
