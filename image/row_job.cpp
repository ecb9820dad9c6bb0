/*
 * Splits a job's rows into bands and runs them as shares. The share count follows from the number
 * of rows and the source columns in each. A single share bypasses the pool and gets a stop code
 * and progress counter of its own.
 */
#include "image/row_job.h"

#include "foundation/progress_callback.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::int64_t kMinRowsPerShare = 2;
constexpr std::int64_t kMinPixelsPerShare = 4096;

} // namespace

int MTCreateCCPreviewBase::run(TUtils::ThreadManager* threads)
{
    const int shareCount = threads ? getJobCount() : 1;
    if (shareCount > 1)
        return MultiThreaded::run(threads, shareCount, nullptr, true);

    std::atomic<int> stop = 0;
    std::atomic<int> shareProgress = 0;
    run(stop, shareProgress, 0, 1);
    return stop;
}

MTCreateCCPreviewBase::RowRange MTCreateCCPreviewBase::getChunkRange(int shareIndex,
                                                                     int shareCount) const
{
    // For rows 0 to 10 and four shares the band is 2, so the last share covers 6 to 10.
    const std::int64_t band = (std::int64_t{y1} - y0) / shareCount;
    const std::int64_t first = y0 + band * shareIndex;
    return {static_cast<int>(first),
            shareIndex == shareCount - 1 ? y1 : static_cast<int>(first + band)};
}

int MTCreateCCPreviewBase::getJobCount() const
{
    const std::int64_t columns = std::int64_t{getLastSourceColumn()} - getFirstSourceColumn();
    // With 1000 columns a share needs 4 rows, so 100 rows make 25 shares before the thread limit.
    // The test keeps an empty column range from dividing by zero.
    const std::int64_t rowsPerShare =
        std::max(kMinRowsPerShare, columns >= 1 ? kMinPixelsPerShare / columns : 0);
    const std::int64_t shares = (std::int64_t{y1} - y0) / rowsPerShare;
    return static_cast<int>(std::clamp<std::int64_t>(shares, 1, TUtils::getNumThreads()));
}

bool MTCreateCCPreviewBase::shouldStop(const std::atomic<int>& stop) const
{
    return stop.load(std::memory_order_relaxed) != 0 ||
           (progressCallback && progressCallback->isAborted() != 0);
}
