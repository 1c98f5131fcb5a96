// Fuzz target: the rules that turn stored or typed text into numbers, checked against a reading
// that shares no code with them, and against rounding done on the decimal digits themselves.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "check.hpp"
#include "common/convert.hpp"
#include "reference_numbers.hpp"
#include "setup/setup_dialog.hpp"

namespace {

using namespace glimmer;
using reference::ClampRounded;
using reference::Decimal;
using reference::Grammar;
using reference::RoundHalfEven;

std::string StripLeadingZeros(const std::string &digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "" : digits.substr(first);
}

// The 16-bit result computed on the decimal digits themselves, with no double in between.
long long ExactInt16(const Decimal &d) {
    const std::string whole = StripLeadingZeros(d.whole);
    if (whole.size() > 6)
        return d.negative ? -32768 : 32767;
    long long magnitude = whole.empty() ? 0 : std::stoll(whole);
    const std::string fraction = d.fraction.substr(0, d.fraction.find_last_not_of('0') + 1);
    const bool above_half =
        !fraction.empty() && (fraction[0] > '5' || (fraction[0] == '5' && fraction.size() > 1));
    const bool half = fraction == "5";
    if (above_half || (half && magnitude % 2 == 1))
        ++magnitude;
    const long long value = d.negative ? -magnitude : magnitude;
    return value < -32768 ? -32768 : value > 32767 ? 32767 : value;
}

// A double holds about 16 significant digits, so a text that lies within that of a half reads
// as the nearest double, which may be the half itself or lie across it.
bool HairsBreadthFromHalf(const Decimal &d) {
    const std::size_t whole_digits = StripLeadingZeros(d.whole).size();
    const std::size_t needed = whole_digits >= 15 ? 1 : 15 - whole_digits;
    const std::string &f = d.fraction;
    if (f.empty() || (f[0] != '4' && f[0] != '5'))
        return false;
    const char repeated = f[0] == '4' ? '9' : '0';
    std::size_t run = 1;
    while (run < f.size() && f[run] == repeated)
        ++run;
    return run - 1 >= needed;
}

void CheckOne(std::string_view text) {
    for (const bool trailing : {true, false}) {
        const auto ours = ParseDecimal(text, trailing);
        const auto grammar = Grammar(text, trailing);
        CHECK(ours.has_value() == grammar.has_value());
        if (!ours)
            continue;
        const double reference = reference::Value(*grammar);
        if (std::fabs(reference) < DBL_MIN) // strtod keeps subnormals that we read as 0
            CHECK(*ours == 0.0 || *ours == reference);
        else
            CHECK(*ours == reference);
    }

    const auto grammar = Grammar(text, true);
    const auto value16 = TextToInt16(text);
    CHECK(value16.has_value() == grammar.has_value());
    if (!grammar) {
        CHECK(setup::CheckStateFromText(text) == 0);
        CHECK(setup::BarValueFromText(text, -10, 10) == -10);
        CHECK(setup::SoundOffTextFromStored(text) == text);
        return;
    }
    const double v = reference::Value(*grammar);
    CHECK(*value16 == ClampRounded(v, -32768, 32767));
    CHECK(ClampToInt32(v) == ClampRounded(v, INT32_MIN, INT32_MAX));
    CHECK(ClampToInt16(v) == *value16);
    if (std::fabs(v) < 2147483647.0)
        CHECK(NearestInt(v) == static_cast<std::int32_t>(RoundHalfEven(v)));
    if (*value16 != ExactInt16(*grammar))
        CHECK(HairsBreadthFromHalf(*grammar));

    CHECK(setup::CheckStateFromText(text) == (*value16 == 1 ? 1 : 0));
    const int bar = setup::BarValueFromText(text, -10, 10);
    CHECK(bar >= -10 && bar <= 10);
    CHECK(bar == (*value16 < -10 ? -10 : *value16 > 10 ? 10 : *value16));
    CHECK(setup::SoundOffTextFromStored(text) == (v == 0.0 ? "Never" : std::string(text)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    CheckOne(std::string_view(reinterpret_cast<const char *>(data), size));
    return 0;
}
