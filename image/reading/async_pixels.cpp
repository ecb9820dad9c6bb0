// Reads a channel row by row into the buffers of a request, on as many threads as it allows.
#include "image/region_data.h"

#include "foundation/exception_msg.h"
#include "foundation/threads/async_task.h"
#include "image/reading/channel_pixels.h"
#include "image/row_job.h"
#include "platform/sync.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <vector>

namespace TUtils {

namespace {

/// How often the caller looks whether the pool has given up on a share, which signals nothing.
constexpr std::chrono::milliseconds kPollInterval{16};

enum class Delivery {
    ByShares,   ///< Each share delivers its own rows.
    ByCaller,   ///< The caller delivers rows as they become ready.
    InLockStep, ///< The shares convert neighbouring rows, and the caller delivers them in rounds.
};

/// Where a share waits with a converted row until the caller has delivered it.
struct ShareSlot {
    std::atomic<bool> ready = false;
    std::atomic<bool> left = false;
    int row = 0; ///< The share's until `ready` is set.
    platform::Event delivered;
};

class MTGetChannelPixels final : public MTCreateCCPreviewBase {
public:
    MTGetChannelPixels(const TNRegionData& source, PixelRequest& pixelRequest);

    ErrorChain execute();

    using MTCreateCCPreviewBase::run;
    int run(std::atomic<int>& stop, std::atomic<int>& shareProgress, int shareIndex,
            int shareCount) override;

    /// Runs the shares, and then lets the caller's loop end.
    int runForCaller();

private:
    bool hasFlag(int flag) const { return (flags & flag) != 0; }
    void* alphaBufferOf(int shareIndex) const;

    int runShares(ThreadManager* threads);
    ErrorChain convertRow(int row, void* pixels, void* alpha) const;
    void handOver(ShareSlot& slot, int row);

    int runAndDeliver();
    bool isRoundComplete() const;
    void deliverReadyRows();

    const TNRegionData& image;
    PixelRequest& request;
    const int flags;
    Delivery delivery = Delivery::ByShares;

    std::atomic<bool> failed = false;
    ErrorChain firstError; ///< Written by the share that sets `failed`.

    std::vector<ShareSlot> slots;
    platform::Event slotChanged;
    std::atomic<bool> sharesFinished = false;
};

/// Waits for the shares on a thread of its own, since the caller is busy delivering.
class RunGetChanPixelsTask final : public AsyncTask<int> {
public:
    explicit RunGetChanPixelsTask(MTGetChannelPixels& pixelJob) : job(pixelJob) {}

    int execute(std::int64_t /*argument*/) override { return job.runForCaller(); }

private:
    MTGetChannelPixels& job;
};

MTGetChannelPixels::MTGetChannelPixels(const TNRegionData& source, PixelRequest& pixelRequest)
    : MTCreateCCPreviewBase(pixelRequest.query.rect.x0, pixelRequest.query.rect.y0,
                            pixelRequest.query.rect.x1, pixelRequest.query.rect.y1,
                            pixelRequest.progress),
      image(source),
      request(pixelRequest),
      flags(pixelRequest.flags())
{}

ErrorChain MTGetChannelPixels::execute()
{
    const bool wantsPool = hasFlag(PixelRequest::kDeliverFromPool | PixelRequest::kDeliverOnCaller |
                                   PixelRequest::kDeliverInOrder);
    ThreadManager* threads = wantsPool ? request.threadManager : nullptr;
    const int shareCount = threads ? getJobCount() : 1;
    if (shareCount > 1 && !hasFlag(PixelRequest::kDeliverFromPool)) {
        delivery =
            hasFlag(PixelRequest::kDeliverInOrder) ? Delivery::InLockStep : Delivery::ByCaller;
        slots = std::vector<ShareSlot>(shareCount);
    }

    if (auto error = request.prepare(request.userValue, shareCount))
        return error;

    const ColCorSeries series(request.query.callbacks, getApplyMode(request.query.mode),
                              shareCount > 1, image.getSetupValue());
    const int result = delivery == Delivery::ByShares ? runShares(threads) : runAndDeliver();
    return firstError || result == 0 ? firstError : makeStoppedReadError(result);
}

/// A pool throws when it cannot set a job up, and the request must still be brought to its end.
int MTGetChannelPixels::runShares(ThreadManager* threads)
{
    try {
        return run(threads);
    } catch (const std::exception&) {
        return kFailed;
    }
}

int MTGetChannelPixels::run(std::atomic<int>& stop, std::atomic<int>& /*shareProgress*/,
                            int shareIndex, int shareCount)
{
    void* pixels = request.pixelBuffer(shareIndex);
    void* alpha = alphaBufferOf(shareIndex);

    const bool interleaved = delivery == Delivery::InLockStep;
    const RowRange rows =
        interleaved ? RowRange{y0 + shareIndex, y1} : getChunkRange(shareIndex, shareCount);
    const int step = interleaved ? shareCount : 1;

    for (std::int64_t next = rows.first; next < rows.end && stop == 0 && !failed; next += step) {
        const auto row = static_cast<int>(next);
        if (auto error = convertRow(row, pixels, alpha)) {
            if (!failed.exchange(true))
                firstError = std::move(error);
        } else if (delivery == Delivery::ByShares) {
            request.deliver(x0, x1, row, pixels, alpha, shareIndex, shareCount);
        } else {
            handOver(slots[shareIndex], row);
        }
    }

    if (interleaved) {
        slots[shareIndex].left = true;
        slotChanged.set();
    }
    return 0;
}

void* MTGetChannelPixels::alphaBufferOf(int shareIndex) const
{
    return hasFlag(PixelRequest::kConvertAlpha) ? request.alphaBuffer(shareIndex) : nullptr;
}

ErrorChain MTGetChannelPixels::convertRow(int row, void* pixels, void* alpha) const
{
    PixelQuery query = request.query;
    query.rect = RegionRect(x0, row, x1, row + 1);

    const auto readInto = [&](void* buffer) {
        const std::size_t size = buffer ? std::max(request.bufferSize(), 0) : 0;
        return image.getChannelPixels(query, {static_cast<std::byte*>(buffer), size}, nullptr,
                                      false);
    };

    ErrorChain error = readInto(pixels);
    if (error || !alpha)
        return error;

    query.channel = std::exchange(query.alphaChannel, -1);
    return readInto(alpha);
}

void MTGetChannelPixels::handOver(ShareSlot& slot, int row)
{
    slot.row = row;
    slot.ready = true;
    slotChanged.set();
    slot.delivered.wait();
}

int MTGetChannelPixels::runForCaller()
{
    const int result = runShares(request.threadManager);
    sharesFinished = true;
    slotChanged.set();
    return result;
}

int MTGetChannelPixels::runAndDeliver()
{
    RunGetChanPixelsTask task(*this);
    try {
        request.threadManager->startThreadProcedure(&task, 0);
    } catch (const ExceptionMsg&) {
        return kFailed;
    }

    while (!sharesFinished) {
        slotChanged.waitFor(kPollInterval);
        if (delivery == Delivery::ByCaller || isRoundComplete())
            deliverReadyRows();
    }
    return task.getResult();
}

bool MTGetChannelPixels::isRoundComplete() const
{
    return stopCode != 0 || std::ranges::all_of(slots, [](const ShareSlot& slot) {
               return slot.ready || slot.left;
           });
}

void MTGetChannelPixels::deliverReadyRows()
{
    const auto resume = [](ShareSlot& slot) {
        if (slot.ready.exchange(false))
            slot.delivered.set();
    };

    for (int index = 0; index < static_cast<int>(slots.size()); ++index) {
        ShareSlot& slot = slots[index];
        if (!slot.ready)
            continue;

        request.deliver(x0, x1, slot.row, request.pixelBuffer(index), alphaBufferOf(index), index,
                        1);
        if (delivery == Delivery::ByCaller)
            resume(slot);
    }

    if (delivery == Delivery::InLockStep)
        std::ranges::for_each(slots, resume);
}

} // namespace

ErrorChain TNRegionData::getChannelPixelsAsync(PixelRequest& request) const
{
    // The request hears of its end also when the host's prepare or a corrector's begin throws.
    ErrorChain error;
    try {
        error = MTGetChannelPixels(*this, request).execute();
    } catch (...) {
        request.done();
        throw;
    }
    request.done();
    return error;
}

} // namespace TUtils
