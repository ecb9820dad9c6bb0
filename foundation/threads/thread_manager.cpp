#include "foundation/threads/thread_manager.h"

#include "platform/process.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>

namespace TUtils {
namespace {

/// The number that the variable starts with, which is 0 for other text. None when it is unset.
std::optional<int> readIntegerVariable(const char* name)
{
    const auto text = platform::environmentVariable(name);
    if (!text)
        return std::nullopt;
    return std::clamp<long>(std::strtol(text->c_str(), nullptr, 10), INT_MIN, INT_MAX);
}

} // namespace

int MultiThreaded::run(ThreadManager* manager, int numThreads, ProgressCallback* callback,
                       bool reportProgress)
{
    if (manager)
        return manager->runMultiThreaded(numThreads, this, callback, reportProgress);

    platform::enableFlushToZero();
    std::atomic<int> localStopCode = 0;
    std::atomic<int> localProgress = 0;
    return run(localStopCode, localProgress, 0, 1);
}

int MultiThreadedFor::run(ThreadManager* manager, int count, int numThreads,
                          ProgressCallback* callback, bool reportProgress)
{
    itemCount = count;
    nextIndex = 0;
    return MultiThreaded::run(manager, numThreads, callback, reportProgress);
}

int MultiThreadedFor::run(std::atomic<int>& stopCode, std::atomic<int>& threadProgress,
                          int threadIndex, int threadCount)
{
    while (stopCode == 0) {
        const std::int64_t index = nextIndex.fetch_add(1, std::memory_order_relaxed);
        if (index >= itemCount)
            break;

        processItem(static_cast<int>(index), stopCode, threadIndex, threadCount);
        threadProgress.fetch_add(1, std::memory_order_relaxed);
    }
    return stopCode;
}

bool usesThreadAffinity()
{
    return readIntegerVariable("TOVAN_USE_THREAD_AFFINITY") != 0;
}

int getNumThreads()
{
    static const int count = detectNumThreads();
    return count;
}

int detectNumThreads()
{
    if (const int wanted = readIntegerVariable("TOVAN_NUM_THREADS").value_or(0); wanted > 0)
        return wanted;

    const int allowed = usesThreadAffinity() ? std::ssize(platform::processAffinity()) : 0;
    return allowed > 0 ? allowed : platform::onlineProcessorCount();
}

} // namespace TUtils
