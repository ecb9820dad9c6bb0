// Runs small jobs on a fixed set of workers, with a bounded number of jobs in flight.
#pragma once

#include "foundation/threads/thread_manager.h"
#include "platform/sync.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class JobProc {
public:
    virtual ~JobProc() = default;

    /// Runs on a worker and must not throw. The queue drops the result.
    virtual int run(int worker, int slot, void* data) = 0;
};

/// One thread submits: `start`, then `acquireSlot` and `submit` for each job, `waitGroup`, and
/// `stop`, which must come before the queue is destroyed. Jobs run in any order, and none of them
/// costs an allocation.
class JobQueue : private TUtils::ThreadProcedure {
public:
    /// The jobs that one submitter can wait for.
    class JobGroup {
    public:
        explicit JobGroup(JobProc& procedure) : procedure(procedure) {}

    private:
        friend class JobQueue;

        /// The unfinished jobs, less one while the submitter waits.
        std::atomic<int> pending = 0;
        platform::Event doneEvent;
        JobProc& procedure;
    };

    JobQueue();
    ~JobQueue() override;

    /// Borrows `manager`; for null the queue makes a pool of its own. False while started.
    bool setThreadManager(TUtils::ThreadManager* manager);
    TUtils::ThreadManager* getThreadManager() const { return threadManager; }

    /// Starts `workers` threads (below 1: `TUtils::getNumThreads`) with at least one slot more than
    /// that. Nested calls only count, and answer false.
    bool start(int workers, int slotCount);

    /// True for the call that matches the first `start`; no worker touches the queue after it.
    bool stop();

    /// Fewer than were asked for when the system has no more threads. With none, no job would run.
    int getWorkerCount() const { return workersAlive; }
    int getSlotCount() const { return static_cast<int>(jobSlots.size()); }

    /// Waits until a slot is free.
    int acquireSlot();

    /// Gives a slot back without running a job.
    void releaseSlot(int slot);

    /// The slot becomes free again when the job has run.
    void submit(JobGroup& group, int slot, void* data);

    /// Returns when every job submitted to `group` has finished.
    void waitGroup(JobGroup& group);

private:
    class IndexQueue;

    struct Slot {
        void* data = nullptr;
        JobGroup* group = nullptr;
    };

    void makeSlots(int count);
    void startWorkers(int count);
    void run(std::int64_t worker) override;

    std::mutex lock; ///< Guards starting, stopping and the choice of the thread manager.
    int startCount = 0;
    int workersAlive = 0;
    platform::Event exitEvent;

    std::vector<Slot> jobSlots;
    std::unique_ptr<IndexQueue> freeSlots;
    std::unique_ptr<IndexQueue> pending;

    std::unique_ptr<TUtils::ThreadManager> ownThreadManager;
    TUtils::ThreadManager* threadManager = nullptr;
};
