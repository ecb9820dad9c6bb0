// A pool's switch for memory tracking.
#pragma once

#include <atomic>

namespace TUtils {

/// Lets a process-wide memory tracker take a pool under its watch. The system has no such tracker
/// and tags no allocation, so the switch is all there is.
class MemoryTracked {
public:
    /// False when it was on already.
    bool enableTracking() { return !enabled.exchange(true); }

    /// Only the process-wide tracker's own pool can be switched off again.
    void disableTracking()
    {
        if (isTracked())
            enabled = false;
    }

    bool isEnabled() const { return enabled; }

    /// Whether the process-wide tracker watches this pool.
    bool isTracked() const { return false; }

private:
    std::atomic<bool> enabled = false;
};

} // namespace TUtils
