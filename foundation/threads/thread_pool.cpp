/*
 * Runs jobs and single procedures on a pool of reusable worker threads. A job is split into
 * numbered shares: idle workers are taken or new ones started, each gets one share, and the
 * calling thread waits on their common JobCompletion, serving the callback meanwhile. A single
 * procedure takes one worker and is not waited for. The worker list is shared by overlapping calls
 * and is touched only under `lock`, which is not held while work is posted, awaited or terminated.
 */
#include "foundation/threads/thread_pool.h"

#include "foundation/debug_print.h"
#include "foundation/exception_msg.h"
#include "foundation/progress_callback.h"
#include "foundation/threads/memory_tracked.h"
#include "foundation/threads/placement.h"
#include "foundation/threads/pool_worker.h"

#include <algorithm>
#include <new>

namespace TUtils {
namespace {

constexpr std::chrono::milliseconds kPollPeriod(200);
constexpr std::chrono::milliseconds kPumpPeriod(10);

using Workers = std::vector<std::shared_ptr<PoolWorker>>;

/// Waits for a job, and meanwhile serves its callback.
void superviseJob(MultiThreaded& job, JobCompletion& completion, ProgressCallback& callback,
                  bool reportProgress)
{
    // The wait doubles as the timer: 10 ms between rounds when messages must be pumped, else 200
    // ms. A job that finishes within the first period passes without a progress report.
    while (!completion.finished.waitFor(callback.pumpsMessages() ? kPumpPeriod : kPollPeriod)) {
        if (callback.pumpsMessages())
            callback.pumpMessages();

        if (reportProgress) {
            int progress = job.progress;
            // The job's own count and those of its shares add up: 10 in the job with shares at 5
            // and 7 reports 22.
            for (const auto& share : completion.shareProgress)
                progress += share;
            callback.setProgress(progress);
        }

        // An abort is only passed on as the stop code. The loop goes on until the shares have
        // finished, because they may still use the job.
        if (const int abort = callback.checkAbort())
            job.stopCode = abort;
    }
}

class WinThreadManager final : public ThreadManager {
public:
    WinThreadManager();
    ~WinThreadManager() override;

    void terminateAllThreads(bool force) override;
    int runMultiThreaded(int numThreads, MultiThreaded* job, ProgressCallback* callback,
                         bool reportProgress) override;
    int startThreadProcedureWithIndex(ThreadProcedure* procedure, std::int64_t argument,
                                      int threadIndex) override;

    int startThreadProcedure(ThreadProcedure* procedure, std::int64_t argument) override
    {
        return startThreadProcedureWithIndex(procedure, argument, 0);
    }

    void SetThreadPriority(platform::ThreadPriority value) override { priority = value; }
    // Read when a worker starts, so a change leaves existing workers as they are. Negative sizes
    // become 0.
    void setStackSize(int bytes) override { stackSize = std::max(bytes, 0); }
    int getCurrentThreadIndex() override { return PoolWorker::currentIndex(this); }
    MemoryTracked* getMemoryTracked() override { return &memoryTracked; }

private:
    Workers acquireThreads(std::size_t count);
    std::shared_ptr<JobCompletion> postShares(MultiThreaded& job, int shares);

    std::vector<platform::ProcessorSet> nodes;
    std::atomic<platform::ThreadPriority> priority = platform::ThreadPriority::normal;
    std::atomic<int> stackSize = 0;
    MemoryTracked memoryTracked;

    std::mutex lock;
    Workers workers; ///< Guarded by `lock`.
};

WinThreadManager::WinThreadManager()
{
    debugPrint("[WinThreadManager] Constructor.\n");
    if (usesThreadAffinity())
        nodes = platform::numaNodes();
}

WinThreadManager::~WinThreadManager()
{
    debugPrint("[WinThreadManager] Destructor.\n");
    terminateAllThreads(false);
}

void WinThreadManager::terminateAllThreads(bool /*force*/)
{
    // The list is emptied under the lock but the workers end outside it, because running work may
    // need the lock in acquireThreads.
    Workers leaving;
    {
        const std::scoped_lock guard(lock);
        leaving.swap(workers);
    }
    debugPrint("[WinThreadManager] Terminating %i threads\n", static_cast<int>(leaving.size()));

    // Work that is still running may start nested jobs, and with them new workers.
    while (!leaving.empty()) {
        for (const auto& worker : leaving)
            worker->terminate();
        // Needed before the swap, which would otherwise put terminated workers back into the pool.
        leaving.clear();

        const std::scoped_lock guard(lock);
        leaving.swap(workers);
    }
    debugPrint("[WinThreadManager] All threads terminated\n");
}

int WinThreadManager::runMultiThreaded(int numThreads, MultiThreaded* job,
                                       ProgressCallback* callback, bool reportProgress)
{
    const int shares = numThreads > 0 ? numThreads : getNumThreads();
    job->progress = 0;
    job->stopCode = 0;
    if (callback) {
        callback->logMessage(0, kLogThreads, "Setting up %i thread(s)\n", shares);
        callback->multiThreadedBegin();
    }

    const auto completion = postShares(*job, shares);
    if (!completion)
        job->stopCode = MultiThreaded::kFailed;
    else if (callback)
        superviseJob(*job, *completion, *callback, reportProgress);
    else
        completion->finished.wait();

    if (callback) {
        callback->multiThreadedEnd();
        callback->logMessage(0, kLogThreads, "Threads completed\n");
        if (callback->pumpsMessages())
            callback->pumpMessages();
    }
    return job->stopCode;
}

int WinThreadManager::startThreadProcedureWithIndex(ThreadProcedure* procedure,
                                                    std::int64_t argument, int threadIndex)
{
    const Workers taken = acquireThreads(1);
    if (taken.empty())
        throw ExceptionMsg("[SequenceDetail::Block] Could not allocate memory");

    // Without a completion nothing reports the end of this work to the caller, who gets 0 as soon
    // as it is posted.
    PoolWork work;
    work.procedure = procedure;
    work.argument = argument;
    work.threadIndex = threadIndex;
    taken.front()->place(priority, nullptr);
    taken.front()->post(std::move(work));
    return 0;
}

/// Takes all `count` workers, idle ones first, or none.
Workers WinThreadManager::acquireThreads(std::size_t count)
{
    Workers taken;
    taken.reserve(count);

    const std::scoped_lock guard(lock);
    // Space is reserved in both lists before a worker is taken, so the push_backs below cannot
    // throw and leave one marked as taken for good.
    workers.reserve(workers.size() + count);
    for (const auto& worker : workers) {
        if (taken.size() < count && worker->tryTake())
            taken.push_back(worker);
    }

    while (taken.size() < count) {
        const auto worker = PoolWorker::start(this, stackSize);
        if (!worker) {
            // Workers started in this call stay in the pool as idle ones. With 4 wanted, 1 idle
            // and 2 started before the failure, all 3 are given back.
            std::ranges::for_each(taken, &PoolWorker::giveBack);
            return {};
        }
        workers.push_back(worker);
        taken.push_back(worker);
    }
    return taken;
}

/// Null when the threads cannot be had. All are taken before any starts, or a quick one could be
/// handed a second share.
std::shared_ptr<JobCompletion> WinThreadManager::postShares(MultiThreaded& job, int shares)
{
    PoolWork work;
    work.job = &job;
    // Made before any worker is taken, so running out of memory here leaves the pool untouched.
    work.completion = std::make_shared<JobCompletion>(shares);

    const Workers taken = acquireThreads(shares);
    for (const auto& worker : taken) {
        // The settings are applied at each posting, since a reused worker may carry those of its
        // last job.
        worker->place(priority, chooseNode(nodes, work.threadIndex));
        worker->post(work);
        ++work.threadIndex;
    }
    return taken.empty() ? nullptr : work.completion;
}

} // namespace

std::unique_ptr<ThreadManager> newWinThreadManager()
{
    try {
        return std::make_unique<WinThreadManager>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace TUtils
