// The system's small services: the random source, the clock, message boxes, the shell's open, the
// connection state and where trace lines go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace glimmer {

// A uniform source of 32-bit floats r with 0 <= r < 1.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    virtual float Next() = 0;
    // count draws in order into out; a fast source overrides it to save a call per draw.
    virtual void Fill(float *out, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = Next();
    }
};

struct CivilDate {
    std::int32_t year = 0;
    std::int32_t month = 0; // 1..12
    std::int32_t day = 0;   // 1..31
    friend bool operator==(const CivilDate &, const CivilDate &) = default;
};

// Today's date and the time of day, and their text in the user's regional formats.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual CivilDate Today() = 0;
    // Seconds since midnight, with the fraction.
    virtual double SecondsSinceMidnight() = 0;
    virtual std::string ShortDateText() = 0;
    virtual std::string LongTimeText() = 0;
};

enum class MessageIcon { None, Stop, Exclamation, Information, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageResult { Ok, Yes, No };

// Modal message boxes.
class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;
    virtual MessageResult Show(std::string_view text, std::string_view title, MessageIcon icon,
                               MessageButtons buttons) = 0;
};

// The shell's open: hands an address to the user's web browser, without a command shell.
class ShellOpen {
  public:
    virtual ~ShellOpen() = default;
    // False when no browser could be started.
    virtual bool Open(std::string_view address) = 0;
};

// Whether the machine is connected to the Internet.
class ConnectionState {
  public:
    virtual ~ConnectionState() = default;
    virtual bool Connected() = 0;
};

// Where trace lines go; see trace.hpp.
class TraceSink {
  public:
    virtual ~TraceSink() = default;
    virtual void WriteLine(std::string_view line) = 0;
};

} // namespace glimmer
