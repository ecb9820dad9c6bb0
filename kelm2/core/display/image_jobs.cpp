/*
 * Splits a fill or block copy into rows that don't depend on each other, and runs them as one job
 * that may be shared between threads. Both public functions go through `forEachRow`, whose job is
 * a temporary holding a lambda that captures locals by reference, so `run` must not return before
 * the last row is done.
 */
#include "kelm2/core/display/image_jobs.h"

#include "image/row_job.h"

#include <algorithm>
#include <cstdint>

namespace kelm {

namespace {

/// Fewer pixels are moved sooner than the pool's threads wake.
constexpr std::int64_t kMinPixelsForPool = 1 << 19;

/// Calls `work(row)` for each row of a block.
template <class Work>
class RowWork final : public MTCreateCCPreviewBase {
public:
    RowWork(Size size, Work work)
        : MTCreateCCPreviewBase(0, 0, size.width, size.height, nullptr), work(work)
    {}

    using MTCreateCCPreviewBase::run;

    int run(std::atomic<int>& stop, std::atomic<int>&, int shareIndex, int shareCount) override
    {
        const auto [first, end] = getChunkRange(shareIndex, shareCount);
        // The stop flag is read between rows, so a row once begun is always finished.
        for (int row = first; row < end && !shouldStop(stop); ++row)
            work(row);
        return 1;
    }

private:
    Work work;
};

template <class Work>
void forEachRow(Size size, TUtils::ThreadManager* threads, Work work)
{
    if (size.isEmpty())
        return;

    // A block of 1024 x 512 is exactly 524288 pixels and already goes to the pool. The 64-bit
    // product cannot overflow for large sides.
    const bool large = std::int64_t{size.width} * size.height >= kMinPixelsForPool;
    RowWork<Work>(size, work).run(large ? threads : nullptr);
}

Point notNegative(Point point)
{
    return {std::max(point.x, 0), std::max(point.y, 0)};
}

} // namespace

void fillImage(RGB24Image& image, TUtils::RGB24 color, TUtils::ThreadManager* threads)
{
    if (image.isEmpty())
        return;

    // Copying a finished row is faster than storing three bytes at a time.
    const int width = image.getWidth();
    std::fill_n(image.getRow(0), width, color);
    // Job row 0 writes image row 1, so row 0 is only read while threads copy from it.
    forEachRow({width, image.getHeight() - 1}, threads,
               [&](int row) { std::copy_n(image.getRow(0), width, image.getRow(row + 1)); });
}

void copyImage(const RGB24Image& source, Point from, Size size, RGB24Image& destination, Point to,
               TUtils::ThreadManager* threads)
{
    from = notNegative(from);
    to = notNegative(to);
    // With 20 columns asked for, 10 left in the source and 50 in the destination, 10 are copied.
    // Raising a corner from -5 to 0 doesn't shorten the block.
    size = {std::min({size.width, source.getWidth() - from.x, destination.getWidth() - to.x}),
            std::min({size.height, source.getHeight() - from.y, destination.getHeight() - to.y})};

    forEachRow(size, threads, [&](int row) {
        std::copy_n(source.getRow(from.y + row) + from.x, size.width,
                    destination.getRow(to.y + row) + to.x);
    });
}

} // namespace kelm
