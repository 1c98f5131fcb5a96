// The user's files as adding the program to the screen-saver daemon's list needs them, on POSIX.
#pragma once

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "startup/daemon_programs.hpp"
#include "text_file_posix.hpp"

namespace glimmer::posix {

// Answers the daemon-list code's questions about the user's files without keeping state: each call
// asks the system afresh, so nothing here ties a permission lookup to a later replacement.
class PosixDaemonFiles final : public DaemonFiles {
  public:
    std::string HomeFolder() override {
        // An empty HOME counts as unset and falls through to the user database.
        if (const char *home = std::getenv("HOME"); home && *home)
            return home;
        if (const passwd *user = getpwuid(getuid()); user && user->pw_dir)
            return user->pw_dir;
        return {};
    }
    std::optional<std::string> ResolvedPath(const std::string &path) override {
        // Without the qualifier the name would find this member and recurse.
        return posix::ResolvedPath(path);
    }
    std::optional<std::string> ReadText(const std::string &path, std::size_t limit,
                                        std::string &why) override {
        return ReadTextFile(path, limit, why);
    }
    unsigned Permissions(const std::string &path, unsigned otherwise) override {
        struct stat info {};
        // The mask drops the file type, so 0100644 gives 0644; any stat failure, not just a
        // missing file, yields `otherwise`.
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : otherwise;
    }
    bool ReplaceText(const std::string &path, const std::string &text, unsigned mode,
                     std::string &why) override {
        return ReplaceTextFile(path, text, static_cast<mode_t>(mode), why);
    }
};

} // namespace glimmer::posix
