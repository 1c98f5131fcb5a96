// Conversions between text, numbers and fixed-width integers.
#include "common/convert.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

namespace glimmer {

namespace {

// Text is parsed in a single left-to-right scan that settles the syntax before std::from_chars
// computes the value. Narrowing then goes in stages, from double to 32 bits to 16 bits, so
// rounding happens once and out-of-range values stop at the nearest limit. The functions share no
// state.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// The result is a view into the caller's characters, so it must not outlive them; all-blank text
// gives an empty view.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    // Bytes outside A-Z stay as they are, whatever the locale, so UTF-8 sequences survive.
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::optional<double> ParseDecimal(std::string_view text, bool allow_trailing_blanks) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t number_start = i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    // Digits on both sides of the point count together, so ".5" passes while "", "-" and "." stop
    // here. This also keeps digits_only non-empty for back() below.
    if (digits == 0)
        return std::nullopt;
    const std::size_t number_end = i;
    if (allow_trailing_blanks)
        while (i < text.size() && IsBlank(text[i]))
            ++i;
    if (i != text.size())
        return std::nullopt;

    // from_chars wants a digit or a point first and no sign; "7." and ".5" both parse.
    std::string digits_only(text.substr(number_start, number_end - number_start));
    if (digits_only.back() == '.')
        digits_only.pop_back();
    double value = 0.0;
    const auto [end, ec] =
        std::from_chars(digits_only.data(), digits_only.data() + digits_only.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Without an exponent only two things fall outside a double: a whole part beyond its
        // range, and a fraction so small that it reads as nothing at all.
        const std::string_view whole =
            std::string_view(digits_only).substr(0, digits_only.find('.'));
        // An empty whole part, as in ".000...1", also counts as tiny.
        const bool tiny = whole.find_first_not_of('0') == std::string_view::npos;
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (ec != std::errc() || end != digits_only.data() + digits_only.size())
        return std::nullopt;
    return negative ? -value : value;
}

std::int32_t ClampToInt32(double v) {
    // The negated test also catches NaN, which becomes the minimum.
    if (!(v > -2147483648.5))
        return std::numeric_limits<std::int32_t>::min();
    // 2147483647.5 itself would round to the even 2147483648, one too many.
    if (!(v < 2147483647.5))
        return std::numeric_limits<std::int32_t>::max();
    return NearestInt(v);
}

std::int16_t ClampToInt16(double v) {
    // Clamping must precede the cast: 40000 gives 32767, where a bare cast would wrap to -25536.
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(ClampToInt32(v), -32768, 32767));
}

std::optional<std::int16_t> TextToInt16(std::string_view text) {
    const auto value = ParseDecimal(text);
    if (!value)
        return std::nullopt;
    return ClampToInt16(*value);
}

} // namespace glimmer
