// Trace lines and the file they are appended to.
#include "common/trace.hpp"

#include <cstdio>
#include <cstdlib>

namespace glimmer {

// The sink is kept as a bare pointer and never freed here, so it has to outlive the trace; nullptr
// makes a trace that writes nothing. The clock that lines count from starts when this object is
// made.
Trace::Trace(TraceSink *sink, std::string program) : sink_(sink), program_(std::move(program)) {}

std::string Trace::QuoteValue(std::string_view value) {
    // An empty value counts as not plain, so it comes out as a pair of quotes and a reader can
    // tell it from a line cut short.
    bool plain = !value.empty();
    // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative, pass
    // for control characters and force quotes.
    for (char c : value)
        if (c == ' ' || c == '"' || c == '\\' || c == '=' || static_cast<unsigned char>(c) < 0x20 ||
            c == 0x7F)
            plain = false;
    if (plain)
        return std::string(value);
    std::string out = "\"";
    for (char c : value) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                // Room for the backslash, the x, two hex digits and the closing zero: byte 0x1B
                // becomes \x1B.
                char buf[5];
                std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(c));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string Trace::Begin(std::string_view name) const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start_)
                             .count();
    char stamp[32];
    // Padding to three digits keeps the fraction right: 12034 ms gives 12.034, which would
    // otherwise read 12.34.
    std::snprintf(stamp, sizeof stamp, "%lld.%03lld", static_cast<long long>(elapsed / 1000),
                  static_cast<long long>(elapsed % 1000));
    std::string line = stamp;
    line += ' ';
    line += program_;
    line += ' ';
    line += name;
    return line;
}

void Trace::Append(std::string &line, const TraceField &field) {
    line += ' ';
    line += field.key;
    line += '=';
    // A number holds nothing that needs quotes, so only texts go through QuoteValue.
    if (const auto *number = std::get_if<long long>(&field.value))
        line += std::to_string(*number);
    else
        line += QuoteValue(std::get<std::string_view>(field.value));
}

void Trace::Finish(std::string &line) const {
    // The newline joins the text before the sink sees it, so that one WriteLine call carries the
    // whole line.
    line += '\n';
    sink_->WriteLine(line);
}

#ifdef GLIMMERFALL_TRACE_CHECKS
namespace trace {

void CheckField(const EventSpec &event, std::string_view name, const TraceField &field,
                bool repeated) {
    const int index = FieldIndex(event, field.key, kThisSystem);
    const FieldSpec *spec = index < 0 ? nullptr : &event.fields[index];
    const auto *text = std::get_if<std::string_view>(&field.value);
    const char *fault = nullptr;
    // The tests run in this order because the last one reads spec, which is null for an undeclared
    // key. A number given to a field with a closed set is a fault too.
    if (repeated)
        fault = "the key is given twice";
    else if (!spec) // the compiler has checked the key already
        fault = "the key is not declared for the event";
    else if (*spec->values && (!text || !ValueDeclared(spec->values, *text)))
        fault = "the value is not one of those declared for the key";
    if (!fault)
        return;
    const std::string value =
        text ? Trace::QuoteValue(*text) : std::to_string(std::get<long long>(field.value));
    std::fprintf(stderr, "trace: %.*s %.*s=%s: %s (core/common/trace_events.hpp)\n",
                 static_cast<int>(name.size()), name.data(), static_cast<int>(field.key.size()),
                 field.key.data(), value.c_str(), fault);
    std::fflush(stderr);
    // Ends the process without unwinding, so the message above is written and flushed first.
    std::abort();
}

} // namespace trace
#endif

FileTraceSink::FileTraceSink(std::FILE *file) : file_(file) {
    // Unbuffered: each line leaves in one write, whole, even if the program is killed next.
    if (file_)
        std::setvbuf(file_, nullptr, _IONBF, 0);
}

FileTraceSink::~FileTraceSink() {
    if (file_)
        std::fclose(file_);
}

void FileTraceSink::WriteLine(std::string_view line) {
    if (file_)
        std::fwrite(line.data(), 1, line.size(), file_);
}

std::unique_ptr<TraceSink> TraceSinkFromEnvironment(TraceFileOpener open) {
    const char *path = std::getenv("GLIMMERFALL_TRACE");
    if (!path || !*path)
        return nullptr;
    auto sink = std::make_unique<FileTraceSink>(open(path));
    // The sink is made even from a null file; returning here then drops it, and its destructor
    // skips the close.
    if (!sink->IsOpen())
        return nullptr;
    return sink;
}

} // namespace glimmer
