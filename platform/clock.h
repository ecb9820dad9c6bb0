// The monotonic clock and the local time of day.
#pragma once

#include <cstdint>

namespace platform {

/// Nanoseconds since an arbitrary moment; never steps back.
std::int64_t monotonicNanoseconds();

/// The same clock in milliseconds. It wraps, so compare ticks by unsigned subtraction.
std::uint32_t millisecondTick();

struct LocalTime {
    int year = 0;
    int month = 0; ///< 1 to 12.
    int day = 0;   ///< 1 to 31.
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

/// Now, in the user's time zone.
LocalTime localTime();

} // namespace platform
