// One thread of the pool, and the work that it is handed.
#pragma once

#include "foundation/threads/thread_manager.h"
#include "platform/sync.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace TUtils {

/// What the shares of one job have in common. The caller and the workers own it together.
struct JobCompletion {
    explicit JobCompletion(int shares) : unfinished(shares), shareProgress(shares) {}

    std::atomic<int> unfinished;
    std::vector<std::atomic<int>> shareProgress;
    platform::Event finished{platform::Event::Reset::manual};
};

/// Either a procedure or one share of a job.
struct PoolWork {
    ThreadProcedure* procedure = nullptr;
    std::int64_t argument = 0;

    MultiThreaded* job = nullptr;
    std::shared_ptr<JobCompletion> completion;

    int threadIndex = 0;
};

/// Owned by its pool and by its own thread, which may outlive the pool and never touches it.
class PoolWorker {
public:
    /// A running worker, already taken by the caller; null when the system has no thread to give.
    /// `pool` only identifies the owner.
    static std::shared_ptr<PoolWorker> start(const void* pool, std::size_t stackSize);

    /// The calling thread's index in its current work when it works for `pool`, else -1.
    static int currentIndex(const void* pool);

    /// Reserves an idle worker. The caller then posts work or gives it back.
    bool tryTake() { return !taken.exchange(true); }
    void giveBack();

    /// For a taken worker. `node` binds it to those processors, and null frees it again.
    void place(platform::ThreadPriority wantedPriority, const platform::ProcessorSet* node);
    void post(PoolWork work);

    /// Lets the worker finish its work and waits for its end. One that is late is reported and
    /// detached.
    void terminate();

private:
    void serve();
    std::optional<PoolWork> waitForWork();
    void perform(const PoolWork& work);
    void adoptName(const char* name);

    const void* pool = nullptr;
    platform::Thread thread;
    std::atomic<bool> taken = true;
    platform::Event ended{platform::Event::Reset::manual};

    // Belong to whoever has taken the worker.
    platform::ThreadPriority priority = platform::ThreadPriority::normal;
    bool bound = false;

    int threadIndex = 0; ///< The worker's own thread only.

    std::mutex lock; ///< Guards what follows.
    std::condition_variable posted;
    std::optional<PoolWork> pending;
    bool quitting = false;
    std::string workName; ///< A copy, since the work may be long gone when it is reported.
};

} // namespace TUtils
