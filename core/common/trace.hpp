// The trace: one line per observable event, so that users and tests see what the program decided.
//
// A line reads `<seconds since start> <program> <event> key=value ...`, for example
//   0.412 glimmerfall snow.restart flakes=2000
// A value that is empty or holds a blank, a quote, a backslash, an equals sign or a control
// character is written in double quotes with C-style escapes (\" \\ \n \r \t \xHH).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "ports/system.hpp"

namespace glimmer {

struct TraceField {
    TraceField(std::string_view k, std::string_view v) : key(k), value(v) {}
    TraceField(std::string_view k, const char *v) : key(k), value(std::string_view(v)) {}
    TraceField(std::string_view k, const std::string &v) : key(k), value(std::string_view(v)) {}
    TraceField(std::string_view k, long long v) : key(k), value(v) {}
    TraceField(std::string_view k, int v) : key(k), value(static_cast<long long>(v)) {}
    TraceField(std::string_view k, std::int16_t v) : key(k), value(static_cast<long long>(v)) {}
    TraceField(std::string_view k, long v) : key(k), value(static_cast<long long>(v)) {}
    TraceField(std::string_view k, bool v) : key(k), value(static_cast<long long>(v ? 1 : 0)) {}

    std::string_view key;
    std::variant<long long, std::string_view> value;
};

class Trace {
  public:
    // A trace that writes nothing and costs a test of one pointer per event.
    Trace() = default;
    Trace(TraceSink *sink, std::string program);

    bool Enabled() const { return sink_ != nullptr; }
    void Event(std::string_view name, std::initializer_list<TraceField> fields = {}) const;
    // For an event whose fields depend on what the platform knows.
    void Event(std::string_view name, std::span<const TraceField> fields) const;

    // Quotes a value as the line format asks (exposed for tests and readers of the format).
    static std::string QuoteValue(std::string_view value);

  private:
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
