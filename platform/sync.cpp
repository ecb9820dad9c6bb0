/*
 * Builds the waits on a mutex and a condition variable. The state changes only under the mutex and
 * waiters test it there, so a signal or a unit that arrives before the wait is not lost.
 */
#include "platform/sync.h"

#include "platform/thread.h"

namespace platform {

void RecursiveMutex::lock()
{
    // With a `spinCount` of 0 the loop is skipped and the thread blocks at once.
    for (int attempt = 0; attempt < spinCount; ++attempt) {
        if (mutex.try_lock())
            return;
        spinPause();
    }
    mutex.lock();
}

void Event::set()
{
    // Notified under the mutex: once it is released, the event may be gone.
    const std::scoped_lock guard(mutex);
    signalled = true;
    changed.notify_all();
}

void Event::reset()
{
    const std::scoped_lock guard(mutex);
    signalled = false;
}

void Event::wait()
{
    std::unique_lock guard(mutex);
    changed.wait(guard, [this] { return signalled; });
    // An automatic event is cleared before the mutex is released, so of several waiters woken by
    // `set` one gets through and the others sleep on.
    signalled = mode == Reset::manual;
}

bool Event::waitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock guard(mutex);
    if (!signalled && timeout.count() > 0)
        changed.wait_for(guard, timeout, [this] { return signalled; });
    // Tests the flag rather than the result of the wait, which also covers a poll that never
    // waited.
    if (!signalled)
        return false;

    signalled = mode == Reset::manual;
    return true;
}

void Semaphore::release(int units)
{
    const std::scoped_lock guard(mutex);
    // Changed and notified under the mutex, as in `Event::set`, since a woken waiter may destroy
    // the semaphore.
    count += units;
    for (int i = 0; i < units; ++i)
        changed.notify_one();
}

void Semaphore::acquire()
{
    std::unique_lock guard(mutex);
    changed.wait(guard, [this] { return count > 0; });
    --count;
}

bool Semaphore::acquireFor(std::chrono::milliseconds timeout)
{
    std::unique_lock guard(mutex);
    if (count <= 0 && timeout.count() > 0)
        changed.wait_for(guard, timeout, [this] { return count > 0; });
    if (count <= 0)
        return false;

    --count;
    return true;
}

} // namespace platform
