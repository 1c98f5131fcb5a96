// Paths of the data files below the installation folder.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// What a platform knows of where its data may be; the choice among them is DataFolder's.
struct DataFolderFacts {
    std::optional<std::string> from_environment; // GLIMMERFALL_DATA_DIR, when it is set
    std::vector<std::string> candidates;         // in order of preference
    std::function<bool(const std::string &)> is_folder;
    // The system's own spelling of a chosen folder (dots and doubled separators resolved); the
    // folder as it is when there is none.
    std::function<std::string(const std::string &)> normalise;
    // The platform's folder separators: a folder ending in none of them gets the first.
    std::string_view separators = "/";
};

// The installation's data folder, as AppPath: chosen as ChooseDataFolder does, in the system's
// spelling, with its trailing separator.
inline std::string DataFolder(const DataFolderFacts &facts) {
    const auto is_folder = [&facts](const std::string &folder) {
        return facts.is_folder && facts.is_folder(folder);
    };
    std::optional<std::string_view> named;
    if (facts.from_environment)
        named = *facts.from_environment;
    std::string folder = ChooseDataFolder(named, facts.candidates, is_folder);
    if (facts.normalise)
        folder = facts.normalise(folder);
    if (!facts.separators.empty() &&
        (folder.empty() || facts.separators.find(folder.back()) == std::string_view::npos))
        folder += facts.separators.front();
    return folder;
}

// Where a lock file lives on a POSIX system, from what the system says of the user's folders.
struct LockFileFacts {
    std::string runtime; // XDG_RUNTIME_DIR; empty when unset
    bool runtime_private =
        false;              // it is a folder (not a link) of this user's that no one else may write
    std::string cache_home; // XDG_CACHE_HOME; empty when unset
    std::string home;       // the user's home folder; empty when none is known
    std::string host;       // the machine's name; empty when it cannot be had
};

struct LockFilePlan {
    std::string path;       // the lock file; empty when there is no place for it
    std::string cache;      // a folder to make first (0700) unless it exists; empty for none
    std::string own_folder; // the program's folder in it, made private; empty for none
    friend bool operator==(const LockFilePlan &, const LockFilePlan &) = default;
};

// The lock file `name` (without ".lock") lives in the user's runtime folder when it is one (made
// by the login for this user alone); else in a folder of the program's own in the user's cache
// folder (XDG_CACHE_HOME when absolute, else ~/.cache), which no other user can make first, as
// they can any name in /tmp. A home may be shared between machines, so there the name carries the
// machine's ("localhost" when the name cannot be had or holds a "/").
inline LockFilePlan PlanLockFile(std::string_view name, const LockFileFacts &facts) {
    if (facts.runtime.starts_with('/') && facts.runtime_private)
        return {facts.runtime + "/" + std::string(name) + ".lock", "", ""};
    std::string cache;
    if (facts.cache_home.starts_with('/'))
        cache = facts.cache_home;
    else if (!facts.home.empty())
        cache = facts.home + "/.cache";
    else
        return {};
    const std::string host = facts.host.empty() || facts.host.find('/') != std::string::npos
                                 ? std::string("localhost")
                                 : facts.host;
    const std::string folder = cache + "/glimmerfall";
    return {folder + "/" + std::string(name) + "-" + host + ".lock", cache, folder};
}

} // namespace glimmer
