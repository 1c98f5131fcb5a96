// Adding the saver to the daemon's list of programs, line by line.
#include "startup/daemon_programs.hpp"

#include <cctype>
#include <vector>

namespace glimmer {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    return s;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Lines without their line ends; a last line without one counts too.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool Continues(std::string_view line) { return TrimRight(line).ends_with('\\'); }

// The lines of the resource starting at line first: that line and every line after a line that
// ends with a backslash.
std::size_t ResourceEnd(const std::vector<std::string_view> &lines, std::size_t first) {
    std::size_t i = first;
    while (i + 1 < lines.size() && Continues(lines[i]))
        ++i;
    return i + 1;
}

bool StartsResource(std::string_view line, std::string_view name) {
    const std::string_view t = TrimLeft(line);
    return t.starts_with(name) && TrimLeft(t.substr(name.size())).starts_with(':');
}

// Where in one entry (the text between two "\n" of the list) the command starts, and whether it
// runs glimmerfall; a leading "-" (a disabled entry), a visual ("GL:") and a quoted name may come
// before it.
struct EntryCommand {
    bool runs_saver = false;
    bool named = false;
    std::size_t command_at = 0;
};

EntryCommand ReadEntry(std::string_view entry, std::size_t offset) {
    EntryCommand found;
    std::size_t i = 0;
    auto skip_space = [&] {
        while (i < entry.size() && IsSpace(entry[i]))
            ++i;
    };
    skip_space();
    if (i < entry.size() && entry[i] == '-')
        ++i, skip_space();
    // A visual: one word ending in a colon.
    std::size_t j = i;
    while (j < entry.size() && !IsSpace(entry[j]) && entry[j] != ':' && entry[j] != '"')
        ++j;
    if (j < entry.size() && entry[j] == ':' && j > i)
        i = j + 1, skip_space();
    if (i < entry.size() && entry[i] == '"') {
        const std::size_t close = entry.find('"', i + 1);
        if (close == std::string_view::npos)
            return found;
        found.named = true;
        i = close + 1;
        skip_space();
    }
    std::size_t end = i;
    while (end < entry.size() && !IsSpace(entry[end]) && entry[end] != '\\')
        ++end;
    std::string_view word = entry.substr(i, end - i);
    if (const std::size_t slash = word.rfind('/'); slash != std::string_view::npos)
        word.remove_prefix(slash + 1);
    found.runs_saver = word == "glimmerfall";
    found.command_at = offset + i;
    return found;
}

std::string EntryLine() { return "\t\t\t\t" + std::string(kDaemonProgramEntry) + "\t\t    \\n\\"; }

std::string Join(const std::vector<std::string> &lines, bool final_newline) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || final_newline)
            text += '\n';
    }
    return text;
}

// The default list's lines (after its "*programs:" line), or none.
std::vector<std::string> DefaultProgramLines(std::string_view app_defaults) {
    const std::vector<std::string_view> lines = SplitLines(app_defaults);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].starts_with("*programs:")) {
            std::vector<std::string> list;
            const std::size_t end = ResourceEnd(lines, i);
            const std::string_view rest = TrimLeft(lines[i].substr(10));
            if (!rest.empty() && rest != "\\")
                list.emplace_back("\t\t\t\t" + std::string(rest));
            for (std::size_t k = i + 1; k < end; ++k)
                list.emplace_back(lines[k]);
            return list;
        }
    return {};
}

// A file of the daemon's settings made from its defaults, with the entry first in the list.
std::string NewFileFromDefaults(std::string_view app_defaults) {
    std::vector<std::string> out = {
        "# XScreenSaver Preferences File",
        "# Made by glimmerfall --add-to-xscreensaver from the daemon's defaults.", ""};
    const std::vector<std::string_view> lines = SplitLines(app_defaults);
    bool listed = false;
    for (std::size_t i = 0; i < lines.size();) {
        const std::string_view line = lines[i];
        const std::size_t end = ResourceEnd(lines, i);
        std::size_t name_end = 1;
        while (name_end < line.size() &&
               (std::isalnum(static_cast<unsigned char>(line[name_end])) != 0))
            ++name_end;
        // Only the daemon's own settings: "*name:", not a widget's "*Dialog.name:".
        const bool setting = line.starts_with('*') && name_end > 1 && name_end < line.size() &&
                             line[name_end] == ':';
        if (setting && line.substr(1, name_end - 1) == "programs") {
            out.emplace_back("programs:\t\t\\");
            out.push_back(EntryLine());
            for (std::string &l : DefaultProgramLines(app_defaults))
                out.push_back(std::move(l));
            listed = true;
        } else if (setting) {
            out.emplace_back(line.substr(1));
            for (std::size_t k = i + 1; k < end; ++k)
                out.emplace_back(lines[k]);
        }
        i = end;
    }
    if (!listed) { // defaults without a list: the entry alone
        out.emplace_back("programs:\t\t\\");
        out.push_back("\t\t\t\t" + std::string(kDaemonProgramEntry) + "\t\t    \\n");
    }
    return Join(out, true);
}

} // namespace

DaemonFileEdit AddToDaemonPrograms(std::optional<std::string_view> user_file,
                                   std::string_view app_defaults) {
    if (!user_file)
        return {NewFileFromDefaults(app_defaults), true};
    const std::string_view text = *user_file;
    const std::vector<std::string_view> lines = SplitLines(text);
    const bool final_newline = text.ends_with('\n');
    std::vector<std::string> out(lines.begin(), lines.end());

    std::size_t first = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (StartsResource(lines[i], "programs")) {
            first = i;
            break;
        }
    if (first == lines.size()) { // no list of its own: the daemon's defaults, with the entry first
        out.emplace_back("programs:\t\t\\");
        out.push_back(EntryLine());
        std::vector<std::string> defaults = DefaultProgramLines(app_defaults);
        if (defaults.empty())
            out.back().resize(out.back().size() - 1); // the entry ends the list
        for (std::string &l : defaults)
            out.push_back(std::move(l));
        return {Join(out, true), true};
    }
    const std::size_t end = ResourceEnd(lines, first);
    // An entry that runs the saver already: named, it stays; unnamed, it gets the name.
    for (std::size_t i = first; i < end; ++i) {
        std::string_view line = lines[i];
        std::size_t offset = 0;
        if (i == first) {
            offset = line.find(':') + 1;
            line.remove_prefix(offset);
        }
        std::size_t start = 0;
        while (start <= line.size()) {
            std::size_t stop = line.find("\\n", start);
            if (stop == std::string_view::npos)
                stop = line.size();
            const EntryCommand entry = ReadEntry(line.substr(start, stop - start), offset + start);
            if (entry.runs_saver) {
                if (entry.named)
                    return {std::string(text), false};
                std::string name(1, '"');
                name.append(kDaemonProgramName).append("\"  ");
                out[i].insert(entry.command_at, name);
                return {Join(out, final_newline), true};
            }
            start = stop + 2;
        }
    }
    // Otherwise the entry goes first, on a line of its own.
    const std::string_view rest =
        TrimRight(TrimLeft(lines[first].substr(lines[first].find(':') + 1)));
    if (rest == "\\") { // the list starts on the next line: the entry goes before it
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(first) + 1, EntryLine());
        return {Join(out, final_newline), true};
    }
    std::vector<std::string> head = {"programs:\t\t\\", EntryLine()};
    if (rest.empty()) // an empty list: the entry is all of it
        head.back().resize(head.back().size() - 1);
    else
        head.push_back("\t\t\t\t" +
                       std::string(TrimLeft(lines[first].substr(lines[first].find(':') + 1))));
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(first));
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(first), head.begin(), head.end());
    return {Join(out, final_newline), true};
}

bool AddToUserDaemonFile(DaemonFiles &files,
                         const std::function<void(std::string_view, bool)> &print,
                         const Trace &trace) {
    const auto fail = [&](const std::string &what) {
        print("glimmerfall: " + what + "\n", true);
        trace.Event<"daemon.programs">({{"ok", false}, {"why", what}});
        return false;
    };
    const std::string home = files.HomeFolder();
    if (home.empty())
        return fail("no home folder (HOME is not set)");
    const std::string named = home + "/.xscreensaver";
    const std::optional<std::string> path = files.ResolvedPath(named);
    if (!path)
        return fail(named + " is a link that leads nowhere");
    std::string why;
    const std::optional<std::string> old = files.ReadText(*path, kMostDaemonFile, why);
    if (!old && !why.empty())
        return fail("cannot read " + *path + ": " + why);
    std::string defaults;
    if (!old) {
        const std::string defaults_file(kDaemonDefaultsFile);
        const auto read = files.ReadText(defaults_file, kMostDaemonFile, why);
        if (!read)
            return fail("cannot read XScreenSaver's defaults in " + defaults_file +
                        (why.empty() ? ": is XScreenSaver installed?" : ": " + why));
        defaults = *read;
    }
    const DaemonFileEdit edit = AddToDaemonPrograms(old, defaults);
    if (!edit.changed) {
        print("Glimmerfall is in the programs of " + *path + " already.\n", false);
        trace.Event<"daemon.programs">({{"ok", true}, {"changed", false}});
        return true;
    }
    unsigned mode = 0644;
    std::string backup;
    if (old) {
        mode = files.Permissions(*path, mode);
        // The old text is safe on the disk before the file is replaced.
        backup = *path + ".bak";
        if (!files.ReplaceText(backup, *old, mode, why))
            return fail("cannot keep a copy of " + *path + " as " + backup + ": " + why);
    }
    if (!files.ReplaceText(*path, edit.text, mode, why))
        return fail("cannot write " + *path + ": " + why);
    print("Added Glimmerfall to the programs of " + *path +
              (backup.empty() ? std::string(".") : " (the old file is kept as " + backup + ").") +
              "\nChoose it in xscreensaver-settings.\n",
          false);
    trace.Event<"daemon.programs">({{"ok", true}, {"changed", true}, {"created", !old}});
    return true;
}

} // namespace glimmer
