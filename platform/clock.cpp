/*
 * Reads the system's monotonic and real-time clocks and converts their seconds and nanoseconds to
 * the units callers use.
 */
#include "platform/clock.h"

#include <time.h>

namespace platform {
namespace {

constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

} // namespace

std::int64_t monotonicNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * kNanosecondsPerSecond + now.tv_nsec;
}

std::uint32_t millisecondTick()
{
    // The cast keeps the low 32 bits, so the tick wraps after about 49.7 days: 5 minus 4294967291,
    // unsigned, still gives 10 elapsed milliseconds.
    return static_cast<std::uint32_t>(monotonicNanoseconds() / kNanosecondsPerMillisecond);
}

LocalTime localTime()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);

    tm fields{};
    ::localtime_r(&now.tv_sec, &fields);
    // `tm` counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return {.year = fields.tm_year + 1900,
            .month = fields.tm_mon + 1,
            .day = fields.tm_mday,
            .hour = fields.tm_hour,
            .minute = fields.tm_min,
            .second = fields.tm_sec,
            .millisecond = static_cast<int>(now.tv_nsec / kNanosecondsPerMillisecond)};
}

} // namespace platform
