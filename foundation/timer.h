// A stopwatch on the monotonic clock.
#pragma once

#include <cstdint>

namespace TUtils {

/// Runs from its construction.
class Timer {
public:
    enum class Unit { Milliseconds = 1, Microseconds = 2, Nanoseconds = 3 };

    Timer();

    /// Whole units since the start.
    std::int64_t elapsed(Unit unit) const;

private:
    std::int64_t start;
};

} // namespace TUtils
