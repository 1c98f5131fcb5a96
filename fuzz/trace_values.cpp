// Fuzz target: the trace's value quoting. Any text a value may carry (a file name, a typed
// message) must leave a line that holds no raw control character, no unquoted blank, quote,
// backslash or equals sign, and that a reader splits back into exactly the values written.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "common/trace.hpp"

namespace {

using namespace glimmer;

struct LineSink final : TraceSink {
    std::vector<std::string> lines;
    void WriteLine(std::string_view line) override { lines.emplace_back(line); }
};

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1; // the writer uses capitals only
}

// Reads one value at `at` as the format describes it, leaving `at` just past it; nothing when the
// text there breaks the format.
std::optional<std::string> ReadValue(std::string_view line, std::size_t &at) {
    if (at < line.size() && line[at] != '"') {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        std::string plain(line.substr(at, end - at));
        at = end;
        for (char c : plain)
            if (c == '"' || c == '\\' || c == '=' || IsControl(static_cast<unsigned char>(c)))
                return std::nullopt;
        return plain.empty() ? std::nullopt : std::optional<std::string>(plain);
    }
    if (at >= line.size())
        return std::nullopt;
    std::string out;
    for (++at; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '"') {
            ++at;
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++at >= line.size())
            return std::nullopt;
        switch (line[at]) {
        case '"':
        case '\\':
            out += line[at];
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x': {
            if (at + 2 >= line.size())
                return std::nullopt;
            const int high = HexDigit(line[at + 1]), low = HexDigit(line[at + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            at += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return std::nullopt; // no closing quote
}

void CheckQuoted(std::string_view value) {
    const std::string quoted = Trace::QuoteValue(value);
    for (char c : quoted)
        CHECK(!IsControl(static_cast<unsigned char>(c)));
    std::size_t at = 0;
    const auto read = ReadValue(quoted, at);
    CHECK(read.has_value());
    CHECK(at == quoted.size());
    CHECK(*read == value);
    // Plain only when nothing in it needs quoting, and then unchanged.
    if (quoted.empty() || quoted[0] != '"')
        CHECK(quoted == value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    CheckQuoted(input);

    // The input cut into up to three values at its first two bytes 0xFF, written as one event of
    // three text fields beside a number.
    std::vector<std::string_view> values = Pieces(input, '\xFF', 2);
    while (values.size() < 3)
        values.push_back({});

    LineSink sink;
    const Trace trace(&sink, "glimmerfall");
    trace.Event<"dialog.not_written">({{"section", values[0]},
                                       {"held", static_cast<long long>(size) - 4},
                                       {"key", values[1]},
                                       {"value", values[2]}});
    CHECK(sink.lines.size() == 1);
    const std::string &line = sink.lines[0];
    CHECK(!line.empty() && line.back() == '\n');
    const std::string_view body(line.data(), line.size() - 1);
    for (char c : body)
        CHECK(!IsControl(static_cast<unsigned char>(c)));

    // "<seconds> <program> <event>", then " key=value" for each field.
    std::size_t at = body.find(' ');
    CHECK(at != std::string_view::npos);
    const std::string_view head = "glimmerfall dialog.not_written";
    CHECK(body.substr(at + 1, head.size()) == head);
    at += 1 + head.size();
    const std::string expected[][2] = {{"section", std::string(values[0])},
                                       {"held", std::to_string(static_cast<long long>(size) - 4)},
                                       {"key", std::string(values[1])},
                                       {"value", std::string(values[2])}};
    for (const auto &[key, value] : expected) {
        CHECK(at < body.size() && body[at] == ' ');
        ++at;
        CHECK(body.substr(at, key.size() + 1) == key + "=");
        at += key.size() + 1;
        const auto read = ReadValue(body, at);
        CHECK(read.has_value());
        CHECK(*read == value);
    }
    CHECK(at == body.size());
    return 0;
}
