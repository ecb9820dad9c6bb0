/*
 * Passes slot numbers between a submitter and its workers through two rings. A slot goes from
 * `freeSlots` to the submitter, through `pending` to a worker, and back once its job has run, so
 * `acquireSlot` holds the submitter up while all slots are in use. The last `stop` sends the
 * workers away through the same ring as the jobs.
 */
#include "imagefiles/raw/job_queue.h"

#include "foundation/exception_msg.h"
#include "foundation/threads/thread_pool.h"

#include <algorithm>

namespace {

/// In place of a slot number: asks one worker to leave.
constexpr int kLeave = -1;

} // namespace

/// A ring of slot numbers for any number of writers and readers. It has a place for every slot, so
/// only readers ever wait.
class JobQueue::IndexQueue {
public:
    explicit IndexQueue(int capacity) : items(static_cast<std::size_t>(capacity)) {}

    void push(int value)
    {
        {
            const std::scoped_lock guard(ringLock);
            items[tail] = value;
            tail = (tail + 1) % items.size();
        }
        filled.release();
    }

    int pop()
    {
        // Waits before taking the lock; a reader asleep with the lock held would keep `push` out.
        filled.acquire();

        const std::scoped_lock guard(ringLock);
        const int value = items[head];
        head = (head + 1) % items.size();
        return value;
    }

private:
    std::vector<int> items;
    std::size_t head = 0;
    std::size_t tail = 0;
    std::mutex ringLock;
    platform::Semaphore filled;
};

JobQueue::JobQueue() = default;
JobQueue::~JobQueue() = default;

bool JobQueue::setThreadManager(TUtils::ThreadManager* manager)
{
    const std::scoped_lock guard(lock);
    if (startCount > 0)
        return false;

    // A pool of its own survives both a repeated null and its own pointer passed back; only
    // another manager replaces it.
    if (!manager && !ownThreadManager)
        ownThreadManager = TUtils::newWinThreadManager();
    else if (manager && manager != threadManager)
        ownThreadManager.reset();
    threadManager = manager ? manager : ownThreadManager.get();
    return true;
}

bool JobQueue::start(int workers, int slotCount)
{
    if (workers < 1)
        workers = TUtils::getNumThreads();

    const std::scoped_lock guard(lock);
    if (startCount++ > 0)
        return false;

    // With 8 workers and 4 slots asked for, 9 are made.
    makeSlots(std::max(slotCount, workers + 1));
    startWorkers(workers);
    return true;
}

void JobQueue::makeSlots(int count)
{
    if (count == getSlotCount())
        return;

    jobSlots.assign(static_cast<std::size_t>(count), {});
    freeSlots = std::make_unique<IndexQueue>(count);
    pending = std::make_unique<IndexQueue>(count + 1); // Every slot, and one `kLeave`.
    for (int slot = 0; slot < count; ++slot)
        freeSlots->push(slot);
}

void JobQueue::startWorkers(int count)
{
    try {
        // A worker counts only after its start succeeded, so `stop` asks for exactly as many
        // exits.
        for (; threadManager && workersAlive < count; ++workersAlive)
            threadManager->startThreadProcedure(this, workersAlive);
    } catch (const TUtils::ExceptionMsg&) {
        // The workers that did start share the jobs.
    }
}

bool JobQueue::stop()
{
    const std::scoped_lock guard(lock);
    if (startCount == 0 || --startCount > 0)
        return false;

    // One at a time, so that each signal of the event stands for one worker.
    for (; workersAlive > 0; --workersAlive) {
        // Queued behind the jobs already submitted, which are therefore taken first.
        pending->push(kLeave);
        exitEvent.wait();
    }
    return true;
}

int JobQueue::acquireSlot()
{
    return freeSlots->pop();
}

void JobQueue::releaseSlot(int slot)
{
    freeSlots->push(slot);
}

void JobQueue::submit(JobGroup& group, int slot, void* data)
{
    // Counted before the push, or a fast worker could count the job down first.
    ++group.pending;
    jobSlots[static_cast<std::size_t>(slot)] = {data, &group};
    pending->push(slot);
}

void JobQueue::waitGroup(JobGroup& group)
{
    // With two jobs unfinished the count drops to 1 and the submitter waits; the workers then find
    // 1 and 0, and the one that finds 0 sets the event. With none left it drops to -1 and nobody
    // waits. The increment afterwards restores 0.
    if (--group.pending >= 0)
        group.doneEvent.wait();
    ++group.pending;
}

void JobQueue::run(std::int64_t worker)
{
    for (int slot = pending->pop(); slot != kLeave; slot = pending->pop()) {
        // Copied out, since the slot may be refilled as soon as it is free.
        const auto [data, group] = jobSlots[static_cast<std::size_t>(slot)];
        group->procedure.run(static_cast<int>(worker), slot, data);

        if (group->pending-- == 0)
            group->doneEvent.set();
        freeSlots->push(slot);
    }
    exitEvent.set();
}
