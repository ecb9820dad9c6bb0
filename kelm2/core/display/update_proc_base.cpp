/*
 * Runs a loop on a pool thread that sleeps until woken and then works passes until none is asked
 * for. `stateLock` guards the state but is released during a pass, so requests get through
 * meanwhile. One condition variable serves both directions: callers wake the thread with it, and
 * the thread reports ends of passes and its own exit to those who wait.
 */
#include "kelm2/core/display/update_proc_base.h"

#include <utility>

namespace kelm {

bool KELMCImageUpdateProcBase::startThread(TUtils::ThreadManager& threadManager)
{
    {
        const std::scoped_lock guard(stateLock);
        // Set before the thread exists, so of two simultaneous starts only one goes on.
        if (std::exchange(running, true))
            return false;
    }

    try {
        threadManager.startThreadProcedure(this, 0);
        return true;
    } catch (...) {
        const std::scoped_lock guard(stateLock);
        running = stopping = false;
        stateChanged.notify_all();
        return false;
    }
}

void KELMCImageUpdateProcBase::stopThread()
{
    std::unique_lock guard(stateLock);
    if (!running)
        return;

    stopping = true;
    halted = true;
    stateChanged.notify_all();
    // A pass that stops its own thread would wait for itself here; the loop ends once that pass
    // returns.
    if (worker == std::this_thread::get_id())
        return;

    // An override may call `now()`, which takes this same lock and would deadlock if it were still
    // held.
    guard.unlock();
    interruptWaits();
    guard.lock();
    stateChanged.wait(guard, [this] { return !stopping; });
}

void KELMCImageUpdateProcBase::wake()
{
    const std::scoped_lock guard(stateLock);
    if (!paused && !std::exchange(woken, true))
        stateChanged.notify_all();
}

void KELMCImageUpdateProcBase::pause(bool wait)
{
    std::unique_lock guard(stateLock);
    paused = true;
    if (!wait)
        return;

    halted = true;
    if (worker == std::this_thread::get_id())
        return;

    // Another thread may resume meanwhile, and the next pass is not the one to wait for.
    const std::uint64_t pass = passCount;
    guard.unlock();
    interruptWaits();
    guard.lock();
    // If pass 7 ends and pass 8 begins before this thread looks again, `busy` is true but the
    // count differs, so the wait still ends.
    stateChanged.wait(guard, [&] { return !busy || passCount != pass; });
}

bool KELMCImageUpdateProcBase::resume()
{
    const std::scoped_lock guard(stateLock);
    return std::exchange(paused, false);
}

bool KELMCImageUpdateProcBase::isRunning() const
{
    const std::scoped_lock guard(stateLock);
    return running;
}

bool KELMCImageUpdateProcBase::isBusy() const
{
    const std::scoped_lock guard(stateLock);
    return busy;
}

void KELMCImageUpdateProcBase::waitUntilIdle() const
{
    std::unique_lock guard(stateLock);
    stateChanged.wait(guard, [this] { return isIdleLocked(); });
}

bool KELMCImageUpdateProcBase::isIdle() const
{
    const std::scoped_lock guard(stateLock);
    return isIdleLocked();
}

bool KELMCImageUpdateProcBase::isIdleLocked() const
{
    return !running || (!woken && !busy);
}

void KELMCImageUpdateProcBase::setAbort(int abort)
{
    const std::scoped_lock guard(stateLock);
    // An abort 150 ms after the start takes effect; one at 250 ms changes nothing, while clearing
    // always works.
    if (abort == 0 || clock() - passStart <= kAbortWindow)
        aborted = abort != 0;
}

void KELMCImageUpdateProcBase::setClock(Clock newClock)
{
    const std::scoped_lock guard(stateLock);
    clock = std::move(newClock);
}

void KELMCImageUpdateProcBase::markPassStart()
{
    const std::scoped_lock guard(stateLock);
    // The clock is called under the lock, so it must not call back into methods that take it.
    passStart = clock();
}

std::chrono::steady_clock::time_point KELMCImageUpdateProcBase::now() const
{
    const std::scoped_lock guard(stateLock);
    return clock();
}

void KELMCImageUpdateProcBase::run(std::int64_t)
{
    std::unique_lock guard(stateLock);
    worker = std::this_thread::get_id();

    while (true) {
        stateChanged.wait(guard, [this] { return woken || stopping; });
        // Stopping goes before a waiting wake, which stays set and is taken up after the next
        // start.
        if (stopping)
            break;

        // Cleared before the pass, so that a wake arriving during it leads to another round.
        woken = false;
        passStart = clock();
        // A pause or stop also drops a pass's wish for another; after `resume` it takes a new
        // wake.
        for (bool again = true; again && !paused && !stopping;) {
            ++passCount;
            busy = true;
            aborted = false;
            halted = false;

            guard.unlock();
            again = runGuardedPass();
            guard.lock();

            busy = false;
            stateChanged.notify_all();
        }
        // A pause may come between the wake and the loop above, so that no pass runs;
        // `waitUntilIdle` still has to hear that the wake is gone.
        stateChanged.notify_all();
    }

    // Still under the lock, for the owner may destroy this object as soon as it sees the change.
    worker = {};
    running = stopping = false;
    stateChanged.notify_all();
}

bool KELMCImageUpdateProcBase::runGuardedPass()
{
    try {
        return runPass();
    } catch (...) {
        return false; // The thread is the host's, and there is nobody to tell.
    }
}

} // namespace kelm
