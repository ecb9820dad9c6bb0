// When a host's pump was called during one long call, and a corrector that makes such a call long.
#pragma once

#include "image/col_cor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace kelm::test {

/// Call `start` just before the long call, `pump` from the host's pump and `stop` once the call
/// has returned.
class PumpTimes {
public:
    using Clock = std::chrono::steady_clock;

    void start()
    {
        const std::scoped_lock guard(lock);
        waiter = std::this_thread::get_id();
        times = {Clock::now()};
        elsewhere = 0;
    }

    void pump()
    {
        const std::scoped_lock guard(lock);
        if (std::this_thread::get_id() == waiter)
            times.push_back(Clock::now());
        else
            ++elsewhere;
    }

    void stop()
    {
        const std::scoped_lock guard(lock);
        times.push_back(Clock::now());
    }

    /// Pumps so far, without those that came on another thread than the one that waits.
    int count() const
    {
        const std::scoped_lock guard(lock);
        return static_cast<int>(times.size()) - 1;
    }

    /// Pumps that came on a thread that does not wait in the call, which a GUI cannot take.
    int countElsewhere() const
    {
        const std::scoped_lock guard(lock);
        return elsewhere;
    }

    /// The longest time between the start, the pumps and the stop.
    std::chrono::milliseconds longestWait() const
    {
        const std::scoped_lock guard(lock);
        Clock::duration longest{};
        for (std::size_t i = 1; i < times.size(); ++i)
            longest = std::max(longest, times[i] - times[i - 1]);
        return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
    }

    std::chrono::milliseconds total() const
    {
        const std::scoped_lock guard(lock);
        return std::chrono::duration_cast<std::chrono::milliseconds>(times.back() - times.front());
    }

private:
    mutable std::mutex lock;
    std::thread::id waiter;
    std::vector<Clock::time_point> times;
    int elsewhere = 0;
};

/// Leaves the pixels as they are, and once armed takes `perRow` for each row of a file.
class SlowCorrector : public ColCor {
public:
    explicit SlowCorrector(std::chrono::milliseconds perRow) : perRow(perRow) {}

    int apply(TUtils::Color*, const TUtils::Color*, int, int, int, int mode) override
    {
        if (armed && mode == kApplyForOutput)
            std::this_thread::sleep_for(perRow);
        return 0;
    }

    std::atomic<bool> armed = false;

private:
    const std::chrono::milliseconds perRow;
};

} // namespace kelm::test
