// The trace: one line per observable event, so that users and tests see what the program decided.
//
// A line reads `<seconds since start> <program> <event> key=value ...`, for example
//   0.412 glimmerfall snow.restart flakes=2000
// A value that is empty or holds a blank, a quote, a backslash, an equals sign or a control
// character is written in double quotes with C-style escapes (\" \\ \n \r \t \xHH). The events
// and their fields are declared in trace_events.hpp: a name or a key not declared there does not
// compile.
#pragma once

#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "common/trace_events.hpp"
#include "ports/system.hpp"

namespace glimmer {

// One field of a line: its key and its value, a number or a text.
struct TraceField {
    std::string_view key;
    std::variant<long long, std::string_view> value;
};

namespace trace {

// An event's name as a template argument: Trace::Event<"snow.restart">.
template <std::size_t N> struct Name {
    char text[N]{};
    consteval Name(const char (&name)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            text[i] = name[i];
    }
    constexpr std::string_view View() const { return {text, N - 1}; }
};

// Never defined: a constant expression that reaches one of these fails to compile, and the
// compiler names it in its message.
void event_not_declared_in_trace_events_hpp();
void event_not_written_on_this_system();
void field_not_declared_for_this_event_on_this_system();
void value_not_declared_for_this_field();

template <Name E> consteval int Row() {
    const int row = EventRow(E.View());
    if (row < 0)
        event_not_declared_in_trace_events_hpp();
    else if (!WrittenOn(kEvents[row].system, kThisSystem))
        event_not_written_on_this_system();
    return row;
}

// A field's key, checked against its event's declaration when the program is compiled.
template <Name E> struct Key {
    std::string_view text;
    template <std::size_t N> consteval Key(const char (&key)[N]) : text(key, N - 1) {
        if (FieldIndex(kEvents[Row<E>()], text, kThisSystem) < 0)
            field_not_declared_for_this_event_on_this_system();
    }
};

// A value of a field with a closed set, checked where it is written down as a literal and then
// carried as it is (the saver's end causes).
template <Name E, Name K> struct Value {
    std::string_view text;
    template <std::size_t N> consteval Value(const char (&value)[N]) : text(value, N - 1) {
        const EventSpec &event = kEvents[Row<E>()];
        const int field = FieldIndex(event, K.View(), kThisSystem);
        if (field < 0)
            field_not_declared_for_this_event_on_this_system();
        else if (!ValueDeclared(event.fields[field].values, text))
            value_not_declared_for_this_field();
    }
    constexpr operator std::string_view() const { return text; }
};

// A field of the event E. Numbers of any of the usual widths, yes/no as 1 or 0, and text.
template <Name E> struct Field : TraceField {
    Field(Key<E> key, std::string_view v) : TraceField{key.text, v} {}
    Field(Key<E> key, long long v) : TraceField{key.text, v} {}
    Field(Key<E> key, long v) : TraceField{key.text, static_cast<long long>(v)} {}
    Field(Key<E> key, int v) : TraceField{key.text, static_cast<long long>(v)} {}
    Field(Key<E> key, std::int16_t v) : TraceField{key.text, static_cast<long long>(v)} {}
    // Only a bool itself: a text's pointer would otherwise turn into one.
    template <std::same_as<bool> B>
    Field(Key<E> key, B v) : TraceField{key.text, static_cast<long long>(v ? 1 : 0)} {}
};

#ifdef GLIMMERFALL_TRACE_CHECKS
// The test build's check of what only the running program knows: a value of a field with a closed
// set, and a key given twice. A fault is written to standard error and ends the program, so that
// the test that reached it fails.
void CheckField(const EventSpec &event, std::string_view name, const TraceField &field,
                bool repeated);
#endif

} // namespace trace

class Trace {
  public:
    // A trace that writes nothing and costs a test of one pointer per event.
    Trace() = default;
    Trace(TraceSink *sink, std::string program);

    bool Enabled() const { return sink_ != nullptr; }

    // Writes the event E, declared in trace_events.hpp, with fields declared for it there.
    template <trace::Name E> void Event(std::initializer_list<trace::Field<E>> fields = {}) const {
        Event<E>(std::span<const trace::Field<E>>(fields.begin(), fields.size()));
    }
    // The same, for fields gathered as the program goes (each checked where it is made).
    template <trace::Name E> void Event(std::span<const trace::Field<E>> fields) const {
        static_assert(trace::Row<E>() >= 0);
#ifdef GLIMMERFALL_TRACE_CHECKS
        for (std::size_t i = 0; i < fields.size(); ++i) {
            bool repeated = false;
            for (std::size_t j = 0; j < i; ++j)
                repeated = repeated || fields[j].key == fields[i].key;
            trace::CheckField(trace::kEvents[trace::Row<E>()], E.View(), fields[i], repeated);
        }
#endif
        if (!sink_)
            return;
        std::string line = Begin(E.View());
        for (const TraceField &field : fields)
            Append(line, field);
        Finish(line);
    }

    // Quotes a value as the line format asks (exposed for tests and readers of the format).
    static std::string QuoteValue(std::string_view value);

  private:
    std::string Begin(std::string_view name) const;
    static void Append(std::string &line, const TraceField &field);
    void Finish(std::string &line) const;

    TraceSink *sink_ = nullptr;
    std::string program_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Opens the file a trace is appended to, or gives nullptr. Each platform has its own
// (posix::OpenTraceFile, win32::OpenTraceFile): a file only this user can read when it is new,
// never inherited by a program the saver starts (the web browser), and never a FIFO or device
// that would stall the start.
using TraceFileOpener = std::FILE *(*)(const char *path);

// Appends each line to a file with a single write, so that several processes can share one file.
class FileTraceSink final : public TraceSink {
  public:
    explicit FileTraceSink(std::FILE *file); // takes the file over; nullptr writes nothing
    ~FileTraceSink() override;
    FileTraceSink(const FileTraceSink &) = delete;
    FileTraceSink &operator=(const FileTraceSink &) = delete;
    bool IsOpen() const { return file_ != nullptr; }
    void WriteLine(std::string_view line) override;

  private:
    std::FILE *file_ = nullptr;
};

// The sink named by GLIMMERFALL_TRACE, opened by open, or nullptr when it is unset, empty or
// cannot be opened.
std::unique_ptr<TraceSink> TraceSinkFromEnvironment(TraceFileOpener open);

} // namespace glimmer
