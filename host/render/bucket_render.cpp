/*
 * Renders the image once, in square buckets spread over the pool's threads. `openOutput` lists the
 * buckets, lets a partial file strike off those it already holds, then opens the output and stores
 * the take. `work` runs one round for each bucket left, which takes the nearest one, traces it
 * into its own buffer and hands that to the core. The list must be settled before `work` counts
 * it.
 */
#include "host/render/bucket_render.h"

#include "foundation/streams/buf_stream.h"
#include "host/effects/post_effects.h"
#include "host/parallel_for.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace host {
namespace {

constexpr int kBucketSide = 48;
constexpr int kRaysPerPixel = 6;

/// In a window the render is spread over this time, so that it can be watched.
constexpr std::chrono::milliseconds kShownDuration(2500);

} // namespace

kelm::ImageSetup BucketRender::describeImage() const
{
    const Options& options = context.options;
    kelm::ImageSetup setup = Render::describeImage();
    if (options.output.isEmpty())
        return setup;

    kelm::OutputFileParams& file = setup.outputFile;
    setup.flags |= kelm::ImageSetup::kWriteOutputFile;
    file.width = scene.width;
    file.height = scene.height;
    file.tileInfo = {kBucketSide, kBucketSide, 0};
    file.bitDepth = 32;

    if (options.output.endsWith(".exr")) {
        file.kind = kelm::OutputFileKind::OpenExr;
        file.exrMultiPart = options.exrLayout == ExrLayout::MultiPart;
        setup.rawAlongsideExr = options.resumable;
        if (options.exrLayout == ExrLayout::Tiled)
            setup.flags &= ~kelm::ImageSetup::kKeepInMemory;
    }
    return setup;
}

kelm::ErrorChain BucketRender::openOutput()
{
    kelm::ResumeSettings settings;
    settings.outputPattern = context.options.output.toStdString();
    settings.wholeImageOutput = context.options.wholeImage;
    settings.resumable = context.options.resumable;
    settings.handler = this;
    settings.log = this;
    settings.region = region;

    // The frame buffer logs why it does not resume a file; a failure once it has is ours to say.
    listBuckets();
    if (const auto error = context.core.resumeImageFile(settings)) {
        if (context.core.isResumed())
            logWarning("Starting afresh: %s", TUtils::getErrorChainText(error).ptr());
        // The handler may have struck off buckets before the failure, and those have to be
        // rendered after all.
        listBuckets();
    }
    if (auto error = context.core.beginOutputFile())
        return error;

    // The take is all that the host needs in order to render the same scene again.
    PBufStream resumingData;
    // Stored only now, because `loadResumingData` may have replaced the take while the file was
    // being resumed.
    if (auto error = resumingData.assign(&scene.take, sizeof scene.take))
        return error;
    if (auto error = resumingData.Open())
        return error;
    return context.core.writeResumingData(resumingData);
}

kelm::ErrorChain BucketRender::loadResumingData(PStream& data)
{
    return data.ReadValue(scene.take);
}

kelm::ErrorChain BucketRender::setCompletedBuckets(const kelm::Table<kelm::ResumedBucket>& buckets,
                                                   bool /*hasRendererInfo*/)
{
    // A bucket is struck off only if all four edges equal those of a listed one, so the list has
    // to exist before the file is resumed. A bucket from another grid leaves the list unchanged
    // and its pixels are rendered again.
    for (const kelm::ResumedBucket& bucket : buckets)
        std::erase(waiting, kelm::Rect{bucket.x0, bucket.y0, bucket.x1, bucket.y1});
    return {};
}

void BucketRender::listBuckets()
{
    waiting.clear();
    for (int y = 0; y < scene.height; y += kBucketSide) {
        for (int x = 0; x < scene.width; x += kBucketSide) {
            // The grid starts at the image's corner, not at the region's, and x1 and y1 are
            // exclusive. A region from x = 100 begins with the bucket 96 to 144 cut to 100 to 144.
            // In a 900 pixel wide image the last column runs from 864 to 900.
            const kelm::Rect bucket =
                kelm::intersect(area, {x, y, x + kBucketSide, y + kBucketSide});
            if (!bucket.isEmpty())
                waiting.push_back(bucket);
        }
    }
}

void BucketRender::work()
{
    const int total = static_cast<int>(waiting.size());
    // Adding 1 keeps the divisor above zero when there are fewer buckets than threads. A full
    // 900x600 image has 19 x 13 = 247 buckets; 8 threads make 247 / 8 + 1 = 31 rounds, so each
    // bucket lasts at least 2500 / 31 = 80 ms.
    const int rounds = total / TUtils::getNumThreads() + 1;
    const auto leastTime = context.options.window ? kShownDuration / rounds : kShownDuration.zero();

    std::atomic<int> finished = 0;
    // The index is ignored: there are as many rounds as listed buckets, so `takeBucket` does not
    // meet an empty list. An abort is noticed between buckets, and one that has begun is still
    // finished.
    parallelFor(context.pool, total, [&](int) {
        if (isAborted())
            return;
        renderBucket(takeBucket(), leastTime);
        context.core.setProgressTextAndValue("Rendering", static_cast<float>(++finished) /
                                                              static_cast<float>(total));
    });

    if (!isAborted())
        context.effects.runOnRenderImage(*this);
}

/// The one nearest to the follow point, or else to the middle.
kelm::Rect BucketRender::takeBucket()
{
    kelm::Point target{scene.width / 2, scene.height / 2};
    if (const auto* follow = context.core.getRegionsGenCallback(); follow->isFollowMouseEnabled())
        follow->getFollowPoint(target.x, target.y);

    // Search and removal share one lock, or two threads could take the same bucket.
    const std::scoped_lock guard(lock);
    const auto nearest = std::ranges::min_element(waiting, {}, [&](const kelm::Rect& rect) {
        return std::hypot((rect.x0 + rect.x1) / 2.0 - target.x,
                          (rect.y0 + rect.y1) / 2.0 - target.y);
    });
    const kelm::Rect bucket = *nearest;
    waiting.erase(nearest);
    return bucket;
}

void BucketRender::renderBucket(const kelm::Rect& rect, std::chrono::milliseconds leastTime)
{
    kelm::TovanKELM2Core& core = context.core;
    const auto earliestEnd = std::chrono::steady_clock::now() + leastTime;
    const kelm::RegionRecord record{rect};
    core.regionStarted(record, "local");

    TUtils::TNRegionData bucket;
    bucket.setRegion({rect.x0, rect.y0, rect.x1, rect.y1});
    bucket.resetChannels(context.channels.list());
    bucket.allocateBuffers();
    for (int y = rect.y0; y < rect.y1; ++y) {
        for (int x = rect.x0; x < rect.x1; ++x)
            Channels::store(bucket, x, y, scene.trace(x, y, 0, kRaysPerPixel));
    }
    // Waits only for what is left of the least time, which is zero without a window.
    std::this_thread::sleep_until(earliestEnd);

    // A failure is logged and the render goes on, so that `regionFinished` still answers
    // `regionStarted`.
    if (const auto error = core.putRegion(bucket))
        logErrorChain(error);
    core.updateRect(record);
    core.regionFinished(record);
}

} // namespace host
