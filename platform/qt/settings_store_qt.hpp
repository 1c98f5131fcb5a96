// The Linux settings store: one INI file per application under $XDG_CONFIG_HOME, through QSettings.
#pragma once

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/trace.hpp"
#include "ports/settings.hpp"
#include "settings/settings_schema.hpp"

class QSettings;

namespace glimmer::qt {

// Keeps the settings of application "A" (the saver's unless told) in
// $XDG_CONFIG_HOME/Glimmerfall/A.ini with sections as INI groups. Every
// write is flushed at once through an atomic replace, so that another process reading the file
// never sees half of it, and is reported as stored only when the file on disk holds it; writes
// between BeginBatch and CommitBatch go to the disk together, in one replace. A file that cannot
// be read as INI, one too large to be a settings file, and a link to a file that holds none of the
// saver's sections (another program's file) read as empty; before the first write the thing in
// the file's place (the link itself, never its target) is moved aside, under a name of its own
// beside it, so nothing the user had is lost. When it cannot be moved it is left alone for the
// rest of the run and every write to it fails. A link to the saver's own file is read and written
// through: its target is replaced. A value written by hand in a form QSettings would read only in
// part reads as written, and is kept whole by every later write.
class QtSettingsStore final : public SettingsStore {
  public:
    explicit QtSettingsStore(const Trace &trace, std::string_view application = kApplication);
    ~QtSettingsStore() override;

    std::optional<std::string> Read(std::string_view section, std::string_view key) override;
    StoreWrite Write(std::string_view section, std::string_view key,
                     std::string_view value) override;
    std::string Location() const override;
    void BeginBatch() override;
    StoreWrite CommitBatch() override;

    // The file that holds an application's settings.
    static QString FilePath(std::string_view application);

  private:
    struct File;
    File &Open();
    const std::map<std::string, std::string, std::less<>> &ValueLines(File &file);
    std::optional<std::string> ReadValue(File &file, const std::string &name);
    void KeepHandEditedValues(File &file);
    StoreWrite Prepare(File &file);
    StoreWrite Flush(File &file);

    const Trace &trace_;
    const std::string application_;
    std::unique_ptr<File> file_; // opened at the first use
};

} // namespace glimmer::qt
