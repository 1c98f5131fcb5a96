// What the fuzz targets share: the assertion (a property that does not hold ends the run, so that
// libFuzzer keeps the input that broke it), and the cutting of one input into several.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);  \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// The input cut at the first `most_cuts` occurrences of `separator`.
inline std::vector<std::string_view> Pieces(std::string_view input, char separator,
                                            std::size_t most_cuts) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t cut; pieces.size() < most_cuts &&
                          (cut = input.find(separator, start)) != std::string_view::npos;
         start = cut + 1)
        pieces.push_back(input.substr(start, cut - start));
    pieces.push_back(input.substr(start));
    return pieces;
}
