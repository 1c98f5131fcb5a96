// Paths of the data files below the installation folder.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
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

// The installation's data folder: the one the environment names, when it names one (even one
// that does not exist: the saver then runs on its built-in picture); else the first candidate
// folder that exists; else the last candidate. Screen-saver daemons strip the environment, so an
// installed program must find its data without it.
inline std::string ChooseDataFolder(std::optional<std::string_view> from_environment,
                                    std::span<const std::string> candidates,
                                    const std::function<bool(const std::string &)> &exists) {
    if (from_environment && !from_environment->empty())
        return std::string(*from_environment);
    for (const std::string &folder : candidates)
        if (exists(folder))
            return folder;
    return candidates.empty() ? std::string() : candidates.back();
}

} // namespace glimmer
