#include "foundation/threads/pool_worker.h"

#include "foundation/debug_print.h"

#include <exception>
#include <utility>

namespace TUtils {
namespace {

constexpr std::chrono::milliseconds kTerminationLimit(2000);

thread_local const PoolWorker* currentWorker = nullptr;

} // namespace

std::shared_ptr<PoolWorker> PoolWorker::start(const void* pool, std::size_t stackSize)
{
    try {
        auto worker = std::make_shared<PoolWorker>();
        worker->pool = pool;
        const platform::ProcessorSet everywhere = platform::processAffinity();
        if (!worker->thread.start([worker] { worker->serve(); }, stackSize))
            return nullptr;

        // A thread inherits these from its maker, which may be bound or of a low priority.
        worker->thread.setPriority(worker->priority);
        worker->thread.setAffinity(everywhere);
        return worker;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int PoolWorker::currentIndex(const void* pool)
{
    return currentWorker && currentWorker->pool == pool ? currentWorker->threadIndex : -1;
}

void PoolWorker::giveBack()
{
    const std::scoped_lock guard(lock);
    taken = false;
    if (quitting)
        posted.notify_one();
}

void PoolWorker::place(platform::ThreadPriority wantedPriority, const platform::ProcessorSet* node)
{
    if (std::exchange(priority, wantedPriority) != wantedPriority)
        thread.setPriority(priority);

    if (node)
        thread.setAffinity(*node);
    else if (bound)
        thread.setAffinity(platform::processAffinity());
    bound = node != nullptr;
}

void PoolWorker::post(PoolWork work)
{
    {
        const std::scoped_lock guard(lock);
        pending = std::move(work);
    }
    posted.notify_one();
}

void PoolWorker::terminate()
{
    {
        const std::scoped_lock guard(lock);
        quitting = true;
    }
    posted.notify_one();

    debugPrint("[WinThreadManager] Waiting for TNGL thread to finish...\n");
    if (ended.waitFor(kTerminationLimit)) {
        thread.join();
        return;
    }

    thread.detach();
    const std::scoped_lock guard(lock);
    if (workName.empty()) {
        debugPrint("[WinThreadManager] Thread did not terminate for the timeout interval.\n");
    } else {
        debugPrint("[WinThreadManager] Thread with name \"%s\" did not terminate for the timeout "
                   "interval.\n",
                   workName.c_str());
    }
}

void PoolWorker::serve()
{
    currentWorker = this;
    while (const auto work = waitForWork()) {
        perform(*work);

        // Idle before the caller wakes, so that its next job finds this worker free.
        giveBack();
        if (work->completion && --work->completion->unfinished == 0)
            work->completion->finished.set();
    }

    debugPrint("[WinThreadManager] Terminating thread %i\n", threadIndex);
    debugPrint("[WinThreadManager] Thread is terminating\n");
    currentWorker = nullptr;
    ended.set();
}

/// None once the worker should quit. Work that it has been taken for is still done first.
std::optional<PoolWork> PoolWorker::waitForWork()
{
    std::unique_lock guard(lock);
    posted.wait(guard, [this] { return pending || (quitting && !taken); });
    return std::exchange(pending, std::nullopt);
}

void PoolWorker::perform(const PoolWork& work)
{
    threadIndex = work.threadIndex;
    platform::enableFlushToZero();

    // An exception that left the thread would end the host's process.
    try {
        if (work.procedure) {
            adoptName(work.procedure->getName());
            work.procedure->run(work.argument);
        } else if (work.job->stopCode == 0) {
            adoptName(work.job->getName());
            auto& counters = work.completion->shareProgress;
            work.job->run(work.job->stopCode, counters[threadIndex], threadIndex,
                          static_cast<int>(counters.size()));
        }
    } catch (const std::exception& failure) {
        debugPrint("[WinThreadManager] Work failed: %s\n", failure.what());
        if (work.job)
            work.job->stopCode = MultiThreaded::kFailed;
    }
}

void PoolWorker::adoptName(const char* name)
{
    const std::scoped_lock guard(lock);
    if (name && workName != name)
        setThreadName(name);
    workName = name ? name : "";
}

} // namespace TUtils
