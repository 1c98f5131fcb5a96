// Makes docs/trace.md's tables of events from their declaration (core/common/trace_events.hpp), or
// checks that the page holds them as made, and that every event declared is emitted somewhere.
//
//   trace_doc --check SOURCE_ROOT   the test (CTest trace_doc): the page's tables are as made, and
//                                   each declared event has a Trace::Event call in the sources
//   trace_doc --write SOURCE_ROOT   writes the tables into the page, between its two markers
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/trace_events.hpp"

namespace {

using namespace glimmer::trace;

// Both modes find this text in the page byte for byte, and --write keeps the marker as the page
// has it. After a change to the wording here, the page's own marker must be changed by hand before
// either mode runs again.
constexpr std::string_view kBegin =
    "<!-- The tables below are made from core/common/trace_events.hpp by tests/trace_doc.cpp: "
    "change the declarations there, then run `build-test/tests/trace_doc --write .` -->";
constexpr std::string_view kEnd = "<!-- The end of the tables made from trace_events.hpp. -->";

std::string Code(std::string_view text) { return "`" + std::string(text) + "`"; }

// Gives one field as Markdown. With key k and note n: no values make "`k` (n)", the values "a, b"
// make "`k` (n: a, b)", and "a (x), b (y)" make "`k` (n): a (x), b (y)". An opening parenthesis
// anywhere in the values chooses the last form, which avoids parentheses within parentheses.
std::string FieldText(const FieldSpec &field) {
    const std::string_view note = field.note, values = field.values;
    std::string text = Code(field.key);
    if (values.empty()) {
        if (!note.empty())
            text += " (" + std::string(note) + ")";
    } else if (values.find('(') == std::string_view::npos) {
        // A plain list of values: in parentheses, after what the field means.
        text += " (" + (note.empty() ? "" : std::string(note) + ": ") + std::string(values) + ")";
    } else {
        // Values with their meanings: after a colon.
        if (!note.empty())
            text += " (" + std::string(note) + ")";
        text += ": " + std::string(values);
    }
    return text;
}

// The fields in their declared order; those of one system only are grouped under its name.
std::string FieldsCell(const EventSpec &event) {
    std::string cell;
    bool first = true;
    System group = Both;
    for (const FieldSpec &field : event.fields) {
        // The first field without a key ends the list; one declared after it would not be shown.
        if (!field.key)
            break;
        // Only neighbours are grouped: a for both systems, b and c for Linux, d for Windows give
        // "`a`; Linux: `b`, `c`; Windows: `d`". A Linux field after d would open a second Linux
        // group. The test of first keeps a leading field for both systems, which equals the
        // starting group, from getting a comma before it.
        if (first || field.system != group) {
            if (!first)
                cell += "; ";
            if (field.system == Linux)
                cell += "Linux: ";
            else if (field.system == Windows)
                cell += "Windows: ";
        } else {
            cell += ", ";
        }
        cell += FieldText(field);
        first = false;
        group = field.system;
    }
    return cell;
}

// Makes the exact text that stands between the markers, its outer line breaks included: Check
// compares it byte for byte and Write puts it in unchanged.
std::string Tables() {
    std::string out;
    std::string_view table;
    for (const EventSpec &event : kEvents) {
        // A heading is made whenever the table's name differs from the row before, so the events
        // of one table must stand together in kEvents or its heading comes twice.
        if (table != event.table) {
            table = event.table;
            out += "\n## " + std::string(table) + "\n\n| event | fields | when |\n|---|---|---|\n";
        }
        std::string names = Code(event.name);
        if (event.pair)
            names += ", " + Code(event.pair);
        const std::string fields = FieldsCell(event);
        // An event without fields keeps its empty middle cell, as "| `a` | | when |", so the row
        // still has three columns.
        out += "| " + names + " | " + (fields.empty() ? "" : fields + " ") + "| " + event.when +
               " |\n";
    }
    return "\n" + out + "\n";
}

// A file that cannot be opened reads as empty text, which Check and Write then report as a page
// without markers. Binary mode keeps the line ends as they are, so they count in the comparison.
std::string Read(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sources' text without their line comments, so that an example in a comment emits nothing.
std::string SourcesText(const std::filesystem::path &root) {
    // The tests folder is not among those read, so an event that only a test emits counts as not
    // emitted.
    std::string text;
    for (const char *folder : {"core", "platform", "apps"}) {
        for (const auto &entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".h"))
                continue;
            std::istringstream in(Read(entry.path()));
            for (std::string line; std::getline(in, line);) {
                const auto comment = line.find("//");
                // Without a comment the position is npos and substr keeps the whole line. The line
                // break is put back so that the ends of two lines cannot join into a match.
                text += line.substr(0, comment) + '\n';
            }
        }
    }
    return text;
}

// Missing markers end the check at once; otherwise stale tables and events not emitted are both
// reported in one run.
int Check(const std::filesystem::path &root) {
    int faults = 0;
    const std::string page = Read(root / "docs/trace.md");
    const auto begin = page.find(kBegin), end = page.find(kEnd);
    if (begin == std::string::npos || end == std::string::npos || end < begin) {
        std::cout << "FAIL: docs/trace.md lacks the markers around its tables of events:\n  "
                  << kBegin << "\n  " << kEnd << "\n";
        return 1;
    }
    // The order of the markers was tested above, since this unsigned length would wrap round if
    // the end came first.
    const std::string held = page.substr(begin + kBegin.size(), end - begin - kBegin.size());
    const std::string made = Tables();
    if (held != made) {
        std::istringstream a(held), b(made);
        std::string line_held, line_made;
        int line = 0;
        while (true) {
            const bool more_held = static_cast<bool>(std::getline(a, line_held));
            const bool more_made = static_cast<bool>(std::getline(b, line_made));
            ++line;
            if (!more_held && !more_made)
                break;
            if (!more_held || !more_made || line_held != line_made) {
                std::cout << "FAIL: docs/trace.md's tables differ from core/common/"
                             "trace_events.hpp, at line "
                          << line << " of the tables:\n  page:     " << line_held
                          << "\n  declared: " << line_made
                          << "\nRun `build-test/tests/trace_doc --write .` to make them anew.\n";
                // One row added or removed shifts those after it, so only the first difference is
                // shown.
                break;
            }
        }
        ++faults;
    }
    const std::string sources = SourcesText(root);
    // The search takes in the closing quote and bracket, so a call of Event<"snow.restarted"> does
    // not count for "snow.restart". The call must be spelled this way on one line, with the name
    // as a literal. A pair's second name needs a call of its own; an event without one has a null
    // there.
    for (const EventSpec &event : kEvents)
        for (const char *name : {event.name, event.pair})
            if (name && sources.find("Event<\"" + std::string(name) + "\">") == std::string::npos) {
                std::cout << "FAIL: core/common/trace_events.hpp declares the event `" << name
                          << "`, which no program emits: remove it, or correct the name\n";
                ++faults;
            }
    if (faults)
        return 1;
    std::cout << "docs/trace.md holds the " << std::size(kEvents)
              << " rows declared in core/common/trace_events.hpp, and every event declared is "
                 "emitted\n";
    return 0;
}

int Write(const std::filesystem::path &root) {
    const auto path = root / "docs/trace.md";
    const std::string page = Read(path);
    const auto begin = page.find(kBegin), end = page.find(kEnd);
    if (begin == std::string::npos || end == std::string::npos || end < begin) {
        std::cerr << path.string() << " lacks the markers:\n  " << kBegin << "\n  " << kEnd << "\n";
        return 1;
    }
    // Both markers and all the text outside them are carried over, so a second run gives the same
    // page.
    const std::string text = page.substr(0, begin + kBegin.size()) + Tables() + page.substr(end);
    // The new text goes to a file beside the page, in the same folder, so that the rename below
    // need not cross file systems.
    const auto temporary = path.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << text;
        // Flushing brings out a failed write while the page still has its old text; the page is
        // then left alone. The block closes the file before it is renamed, which Windows would
        // otherwise refuse.
        if (!out.flush()) {
            std::cerr << "cannot write " << temporary << "\n";
            return 1;
        }
    }
    std::filesystem::rename(temporary, path);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    // Any other count of arguments leaves the mode empty, which matches neither option, so argv[2]
    // is read only when it was given. Wrong usage exits with 2, a failed check or write with 1.
    const std::string_view mode = argc == 3 ? argv[1] : "";
    if (mode == "--check")
        return Check(argv[2]);
    if (mode == "--write")
        return Write(argv[2]);
    std::cerr << "usage: trace_doc --check|--write SOURCE_ROOT\n";
    return 2;
}
