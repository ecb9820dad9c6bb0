// The thread pool that a host lends to the frame buffer, and the shapes of work that it runs.
#pragma once

#include "platform/thread.h"

#include <atomic>
#include <cstdint>

namespace TUtils {

class MemoryTracked;
class MultiThreaded;
class ProgressCallback;
class ThreadProcedure;

/// Runs every thread of the system. `newWinThreadManager` makes one; a host that brings its own
/// needs only `runMultiThreaded`, `startThreadProcedure` and `getCurrentThreadIndex` to work. It
/// must grow on demand, since a core keeps five threads for as long as it lives, and its threads
/// must flush denormal numbers to zero. Every operation may be called from any thread.
class ThreadManager {
public:
    virtual ~ThreadManager() = default;

    /// Asks every thread to end and waits two seconds for each. The pool stays usable. A thread
    /// that is late is reported and left to finish; `force` cannot kill it on this platform.
    virtual void terminateAllThreads(bool force) = 0;

    /// Runs `numThreads` shares of `job` at the same time on distinct threads, waits for them all
    /// and returns the job's stop code. A count of 0 means `getNumThreads()`.
    ///
    /// `callback` may be null. Otherwise it is asked at least every 200 ms whether to abort, and
    /// with `reportProgress` it is then told the job's progress plus that of every share.
    virtual int runMultiThreaded(int numThreads, MultiThreaded* job, ProgressCallback* callback,
                                 bool reportProgress) = 0;

    /// Applies to the work handed out from now on.
    virtual void SetThreadPriority(platform::ThreadPriority priority) = 0;

    /// Starts `procedure->run(argument)` on a free thread and returns 0 at once. The procedure must
    /// outlive its run. Throws `ExceptionMsg` when no thread can be had.
    virtual int startThreadProcedureWithIndex(ThreadProcedure* procedure, std::int64_t argument,
                                              int threadIndex) = 0;

    /// The same with thread index 0.
    virtual int startThreadProcedure(ThreadProcedure* procedure, std::int64_t argument) = 0;

    /// Applies to the threads made from now on; 0 is the system's default.
    virtual void setStackSize(int bytes) = 0;

    /// The calling thread's index in its current work, or -1 when it is not of this pool.
    virtual int getCurrentThreadIndex() = 0;

    virtual MemoryTracked* getMemoryTracked() { return nullptr; }
};

/// One function, run once on one pool thread: a single task or a long-lived loop.
class ThreadProcedure {
public:
    virtual ~ThreadProcedure() = default;

    virtual void run(std::int64_t argument) = 0;

    /// The thread's name while it runs this, or null.
    virtual const char* getName() { return nullptr; }
};

/// One job whose shares run at the same time. A class that overrides the share's `run` keeps the
/// other one in sight with `using MultiThreaded::run`.
class MultiThreaded {
public:
    /// The stop code of a job that could not get its threads, or of which a share has thrown.
    static constexpr int kFailed = -1;

    virtual ~MultiThreaded() = default;

    /// Share `threadIndex` of `threadCount`. It returns early once `stopCode` is not 0, and may set
    /// it to stop the others. `threadProgress` is this share's own counter.
    virtual int run(std::atomic<int>& stopCode, std::atomic<int>& threadProgress, int threadIndex,
                    int threadCount) = 0;

    /// The threads' name while they run this, or null.
    virtual const char* getName() { return nullptr; }

    /// Runs the job on `manager` and returns its stop code. Without a manager it runs as one share
    /// on the calling thread, which flushes denormals from then on, and returns that share's
    /// result.
    int run(ThreadManager* manager, int numThreads = 0, ProgressCallback* callback = nullptr,
            bool reportProgress = false);

    /// The pool sets both to 0 when a run starts.
    std::atomic<int> progress = 0;
    std::atomic<int> stopCode = 0;
};

/// A job over the indices 0 to count - 1, in which each thread takes the next free one.
class MultiThreadedFor : public MultiThreaded {
public:
    virtual void processItem(int index, std::atomic<int>& stopCode, int threadIndex,
                             int threadCount) = 0;

    int run(ThreadManager* manager, int count, int numThreads, ProgressCallback* callback,
            bool reportProgress);

private:
    /// The worker loop. It counts each item as one step of progress.
    int run(std::atomic<int>& stopCode, std::atomic<int>& threadProgress, int threadIndex,
            int threadCount) final;

    std::atomic<std::int64_t> nextIndex = 0;
    int itemCount = 0;
};

/// How many threads a job gets when it asks for 0: `detectNumThreads()` at the first call.
int getNumThreads();

/// `TOVAN_NUM_THREADS` when it is above 0, else the number of processors that the process may use.
int detectNumThreads();

/// False when `TOVAN_USE_THREAD_AFFINITY` is 0: all processors then count, and no thread is bound.
bool usesThreadAffinity();

inline void setThreadName(const char* name)
{
    platform::setCurrentThreadName(name);
}

} // namespace TUtils
