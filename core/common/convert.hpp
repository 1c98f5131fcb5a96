// The one set of conversions between text, numbers and the fixed-width integers the saver keeps.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glimmer {

// Nearest integer, ties to the even one (2.5 gives 2, 3.5 gives 4, -0.5 gives 0). Relies on the
// default floating-point rounding mode, which nothing in the program changes.
inline std::int32_t NearestInt(double v) { return static_cast<std::int32_t>(std::lrint(v)); }
// For floats within the 32-bit range; GCC's 32-bit form lets loops of them be vectorised.
inline std::int32_t NearestInt(float v) {
#if defined(__GNUC__) && !defined(__clang__)
    return __builtin_irintf(v);
#else
    return static_cast<std::int32_t>(std::lrint(v));
#endif
}

// Twips (1/1440 inch) in pixels at `dpi` dots per inch, to the nearest pixel: at 96, 15 twips
// make a pixel.
inline std::int32_t TwipsToPixels(std::int32_t twips, int dpi = 96) {
    return NearestInt(static_cast<double>(twips) * dpi / 1440.0);
}

// Reads a decimal number: blanks in front, an optional sign, digits with an optional fraction
// ("12", "-3", "+2.5", ".5", "7."). With allow_trailing_blanks, blanks after it are allowed too.
// Anything else (empty text, letters, a second sign, an exponent) is not a number.
std::optional<double> ParseDecimal(std::string_view text, bool allow_trailing_blanks = true);

// Text to a 16-bit signed integer: rounded to nearest with ties to even and clamped into
// -32768..32767. Empty text or text that is not a number gives nothing.
std::optional<std::int16_t> TextToInt16(std::string_view text);

// A number to a 32-bit signed integer, rounded to nearest with ties to even, clamped into range.
std::int32_t ClampToInt32(double v);
std::int16_t ClampToInt16(double v);

// 16-bit arithmetic that wraps as the saver's counters do.
constexpr std::int16_t Wrap16(std::int32_t v) { return static_cast<std::int16_t>(v); }

std::string ToLowerAscii(std::string_view text);
std::string_view TrimBlanks(std::string_view text);

} // namespace glimmer
