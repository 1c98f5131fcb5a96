// The Latin letter a key stands for on any layout.
#include "common/keys.hpp"

#include <string_view>

namespace glimmer {

int LatinLetterKeyOf(const KeyMapEntry &map) {
    const std::uint32_t symbol = map.first_group_symbol;
    if (IsLatinLetterSymbol(symbol)) // a Latin letter's symbol is the letter's code
        return static_cast<int>(symbol >= 'a' ? symbol - 'a' + 'A' : symbol);
    if (map.first_group_latin)
        return 0; // a key that is no letter on a Latin layout
    static constexpr struct {
        std::string_view prefix, letters;
    } kRows[] = {{"AD", "QWERTYUIOP"}, {"AC", "ASDFGHJKL"}, {"AB", "ZXCVBNM"}}; // US, by row
    const std::string &place = map.place;
    if (place.size() != 4 || place[2] < '0' || place[2] > '9' || place[3] < '0' || place[3] > '9')
        return 0;
    const auto column = static_cast<std::size_t>((place[2] - '0') * 10 + (place[3] - '0'));
    for (const auto &row : kRows)
        if (place.starts_with(row.prefix) && column >= 1 && column <= row.letters.size())
            return row.letters[column - 1];
    return 0;
}

} // namespace glimmer
