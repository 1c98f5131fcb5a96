// Paths of the data files below the installation folder.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace glimmer {

// AppPath ends with the platform's folder separator; the same separator joins the parts.
inline std::string DataPath(std::string_view app_path,
                            std::initializer_list<std::string_view> parts) {
    const char separator = app_path.empty() ? '/' : app_path.back();
    std::string path(app_path);
    bool first = true;
    for (std::string_view part : parts) {
        if (!first)
            path += separator;
        path += part;
        first = false;
    }
    return path;
}

} // namespace glimmer
