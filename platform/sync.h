// Events, semaphores and the recursive mutex. Timed waits use the monotonic clock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

/// A mutex that its owner may take again. Meets the standard's Lockable requirements.
class RecursiveMutex {
public:
    /// Tries `spinCount` times before the thread goes to sleep on a held mutex.
    explicit RecursiveMutex(int spinCount = 0) : spinCount(spinCount) {}

    void lock();
    bool try_lock() { return mutex.try_lock(); }
    void unlock() { mutex.unlock(); }

private:
    std::recursive_mutex mutex;
    const int spinCount;
};

/// A flag that threads wait for. It starts unsignalled, and the waiter that it has just woken may
/// destroy it.
class Event {
public:
    enum class Reset {
        automatic, ///< A successful wait clears the event, so each signal wakes one waiter.
        manual,    ///< The event stays signalled until `reset`.
    };

    explicit Event(Reset mode = Reset::automatic) : mode(mode) {}

    void set();
    void reset();

    void wait();

    /// False when `timeout` passed first. A timeout of zero only polls.
    bool waitFor(std::chrono::milliseconds timeout);

private:
    std::mutex mutex;
    std::condition_variable changed;
    const Reset mode;
    bool signalled = false;
};

/// A counting semaphore. The waiter that it has just woken may destroy it.
class Semaphore {
public:
    explicit Semaphore(int initialCount = 0) : count(initialCount) {}

    void release(int units = 1);

    void acquire();

    /// False when `timeout` passed first. A timeout of zero only polls.
    bool acquireFor(std::chrono::milliseconds timeout);

private:
    std::mutex mutex;
    std::condition_variable changed;
    int count;
};

} // namespace platform
