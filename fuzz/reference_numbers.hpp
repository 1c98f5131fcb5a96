// An independent reading of decimal numbers for the fuzz targets to hold the program's own
// against: a hand-written grammar, strtod, and rounding done with floor and exact comparisons
// rather than with the floating-point rounding mode.
#pragma once

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace reference {

struct Decimal {
    bool negative = false;
    std::string whole;    // digits before the point
    std::string fraction; // digits after it
};

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks, an optional sign, digits with an optional point (at least one digit in all), then
// blanks when allowed, and nothing else.
inline std::optional<Decimal> Grammar(std::string_view text, bool trailing_blanks) {
    Decimal d;
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        d.negative = text[i++] == '-';
    while (i < text.size() && IsDigit(text[i]))
        d.whole += text[i++];
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i]))
            d.fraction += text[i++];
    }
    if (d.whole.empty() && d.fraction.empty())
        return std::nullopt;
    while (trailing_blanks && i < text.size() && IsBlank(text[i]))
        ++i;
    if (i != text.size())
        return std::nullopt;
    return d;
}

// The nearest double (strtod rounds correctly; the program does not use it).
inline double Value(const Decimal &d) {
    const std::string text = (d.negative ? "-" : "") + (d.whole.empty() ? "0" : d.whole) + "." +
                             (d.fraction.empty() ? "0" : d.fraction);
    return std::strtod(text.c_str(), nullptr);
}

// Nearest integer, ties to the even one. v - floor(v) is exact for every finite double.
inline double RoundHalfEven(double v) {
    const double below = std::floor(v);
    const double rest = v - below;
    if (rest > 0.5)
        return below + 1;
    if (rest < 0.5)
        return below;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

inline long long ClampRounded(double v, long long lowest, long long highest) {
    if (std::isinf(v))
        return v > 0 ? highest : lowest;
    const double r = RoundHalfEven(v);
    if (r <= double(lowest))
        return lowest;
    if (r >= double(highest))
        return highest;
    return static_cast<long long>(r);
}

} // namespace reference
