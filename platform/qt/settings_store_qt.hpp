// The Linux settings store: one INI file per application under $XDG_CONFIG_HOME, through QSettings.
#pragma once

#include <QString>
#include <map>
#include <memory>

#include "common/ports.hpp"
#include "common/trace.hpp"

class QSettings;

namespace glimmer::qt {

// Keeps application "A" in $XDG_CONFIG_HOME/Glimmerfall/A.ini with sections as INI groups. Every
// write is flushed at once through an atomic replace, so that another process reading the file
// never sees half of it. A file that cannot be read as INI reads as empty and is copied aside
// before the first write, so nothing the user had is silently lost.
class QtSettingsStore final : public SettingsStore {
  public:
    explicit QtSettingsStore(const Trace &trace);
    ~QtSettingsStore() override;

    std::optional<std::string> Read(std::string_view application, std::string_view section,
                                    std::string_view key) override;
    void Write(std::string_view application, std::string_view section, std::string_view key,
               std::string_view value) override;

    // The file that holds an application's settings.
    static QString FilePath(std::string_view application);

  private:
    struct File;
    File &Open(std::string_view application);

    const Trace &trace_;
    std::map<std::string, std::unique_ptr<File>, std::less<>> files_;
};

} // namespace glimmer::qt
