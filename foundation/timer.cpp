/*
 * Measures elapsed time by subtracting a stored start reading from the current one.
 */
#include "foundation/timer.h"

#include "platform/clock.h"

namespace TUtils {

Timer::Timer() : start(platform::monotonicNanoseconds()) {}

std::int64_t Timer::elapsed(Unit unit) const
{
    const std::int64_t nanoseconds = platform::monotonicNanoseconds() - start;
    switch (unit) {
    case Unit::Milliseconds:
        // Integer division drops the remainder: 1,999,999 ns gives 1.
        return nanoseconds / 1'000'000;
    case Unit::Microseconds:
        return nanoseconds / 1'000;
    case Unit::Nanoseconds:
        return nanoseconds;
    }
    return 0;
}

} // namespace TUtils
