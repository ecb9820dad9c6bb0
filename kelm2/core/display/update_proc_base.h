// The life of a background thread that works in passes: start, wake, abort, pause and stop.
#pragma once

#include "foundation/progress_callback.h"
#include "foundation/threads/thread_manager.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

namespace kelm {

/// What a background thread owes and keeps, for those who look for growth.
struct WorkerBacklog {
    std::size_t queued = 0;    ///< Requests that no pass has served yet.
    std::size_t unclaimed = 0; ///< Results that wait to be collected.
    std::size_t heldBytes = 0; ///< What the thread keeps from one pass to the next.
};

/// The thread sleeps until it is woken, and then calls `runPass`. As a progress callback the object
/// tells that pass when to give up. Every operation may be called from any thread.
///
/// The most derived destructor calls `stopThread` first.
class KELMCImageUpdateProcBase : public TUtils::ThreadProcedure, public TUtils::ProgressCallback {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    /// `setAbort` spares a pass that is older, so that a stream of requests cannot starve the user.
    static constexpr std::chrono::milliseconds kAbortWindow{200};

    /// False when the thread is running already, or the pool has none to give.
    bool startThread(TUtils::ThreadManager& threadManager);

    /// Aborts the pass and waits for the thread to leave. It can be started again.
    void stopThread();

    /// Any number of calls before the thread gets to them give one wake. While the thread is paused
    /// it does nothing, and the work stays until the first wake after `resume`.
    void wake();

    /// Lets no new pass begin. With `wait` it also aborts the running one and waits for its end.
    void pause(bool wait = true);

    /// Answers whether the thread was paused.
    bool resume();

    bool isRunning() const;

    /// Whether a pass is being worked.
    bool isBusy() const;

    /// Returns once the thread has worked off every wake, or is paused or stopped.
    void waitUntilIdle() const;

    /// What `waitUntilIdle` waits for, without waiting.
    bool isIdle() const;

    /// Nothing, unless the thread keeps requests or results of its own.
    virtual WorkerBacklog getBacklog() const { return {}; }

    /// Every pass begins with the abort state clear.
    int isAborted() override { return aborted || halted; }

    /// 0 clears the state. Anything else aborts a pass within `kAbortWindow` of the pass start.
    void setAbort(int abort) override;

    /// Aborts a pass of any age.
    void forceAbort() { aborted = true; }

    /// Replaces the steady clock that times `kAbortWindow`, and the times from which a derived
    /// thread's own waits are reckoned.
    void setClock(Clock newClock);

protected:
    /// True asks for another pass at once, without a wake. An exception ends only the pass.
    virtual bool runPass() = 0;

    /// Whether a pause or a stop waits for the pass to end, which it cannot undo.
    bool isHalted() const { return halted; }

    /// Called without the state lock once `isHalted` has become true, from the thread that then
    /// waits for the pass: a pass that waits for anything but a wake wakes from that here.
    virtual void interruptWaits() {}

    /// Opens the abort window anew, as each wake does.
    void markPassStart();

    /// By the clock of `setClock`.
    std::chrono::steady_clock::time_point now() const;

private:
    void run(std::int64_t argument) final;
    bool runGuardedPass();
    bool isIdleLocked() const;

    mutable std::mutex stateLock; ///< A leaf; guards all but the atomics.
    mutable std::condition_variable stateChanged;
    bool running = false;
    bool stopping = false;
    bool paused = false;
    bool woken = false;
    bool busy = false;
    std::uint64_t passCount = 0;
    std::thread::id worker;
    Clock clock = std::chrono::steady_clock::now;
    std::chrono::steady_clock::time_point passStart;

    std::atomic<bool> aborted = false;
    std::atomic<bool> halted = false; ///< Somebody waits for the pass; it cannot clear this.
};

} // namespace kelm
