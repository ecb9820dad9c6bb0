/*
 * Runs the layer tree over the image on show and hands observers the pixels that are about to
 * enter each layer. A request only cancels the present pass and wakes the analysis thread, whose
 * `runPass` makes one job that announces the begin, shares the rows among pool threads and
 * announces the end. The participant list ties these steps together: it is filled at the begin,
 * consulted at each layer and cleared after the end. Cancelling works by a flag that the job
 * checks as it goes.
 */
#include "kelm2/core/analysis/image_analysis_manager.h"

#include "image/region_data.h"
#include "image/row_job.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/core/view/shown_image.h"
#include "kelm2/layers/layer_manager.h"

#include <algorithm>

namespace kelm {

using TUtils::Color;

namespace {

/// The colour space that correctors are told during an analysis.
constexpr int kAnalysisColorSpace = 1;

/// Null unless the RGB channel holds colours.
const TUtils::ChunkedBuffer* findColorPixels(const TUtils::TNRegionData& image)
{
    const int index = image.findChannelByAlias(TUtils::kAliasRgb);
    const TUtils::Channel* channel = image.getChannel(index);
    const bool holdsColors = channel && (channel->type == TUtils::DataType::Color ||
                                         channel->type == TUtils::DataType::Rgba);
    return holdsColors ? image.getChannelBuffer(index) : nullptr;
}

} // namespace

/// One analysis: the whole tree over every row. The corrected pixels are thrown away.
class ImageAnalysisManager::LayersTreeWithBeforeApplyMT final : public MTCreateCCPreviewBase,
                                                                private BeforeApplyLayerCallback {
public:
    // The rectangle starts at 0, 0, so `x1` and `y1` are the image's width and height. `pixels` is
    // borrowed from the image, which must outlive the job.
    LayersTreeWithBeforeApplyMT(ImageAnalysisManager& manager, const TUtils::TNRegionData& image)
        : MTCreateCCPreviewBase(0, 0, image.getWidth(), image.getHeight(), &manager),
          manager(manager),
          pixels(findColorPixels(image)),
          corrector(manager.members.layerManager.createTreeCorrector(
              image, CorrectorScope::WholeTree, this))
    {}

    void analyse()
    {
        if (!corrector)
            return;

        const bool succeeded = correctAllRows();
        manager.announceEnd(succeeded && !manager.isAborted());
    }

private:
    /// Never throws, for a listener that has heard of the begin must hear of the end.
    bool correctAllRows()
    {
        // Should something throw before `announceBegin`, the participant list is still empty and
        // `announceEnd` reaches nobody.
        try {
            ColCor* const correctors[] = {corrector.get()};
            const TUtils::ColCorSeries series(correctors, ColCor::kApplyForDisplay, true,
                                              kAnalysisColorSpace);
            manager.announceBegin(x1, y1);
            // Without colour pixels there are no rows to visit, and the analysis counts as a
            // success.
            return !pixels ||
                   MultiThreaded::run(&manager.members.threadManager, manager.workerCount) == 0;
        } catch (...) {
            return false;
        }
    }

    int run(std::atomic<int>& stop, std::atomic<int>&, int shareIndex, int shareCount) override
    {
        std::vector<Color> row(x1);
        const auto [first, end] = getChunkRange(shareIndex, shareCount);
        for (int y = first; y < end; ++y) {
            if (shouldStop(stop))
                return 0;

            // Row 2 of an image 1920 wide begins at pixel 3840. The product is formed in 64 bits,
            // since 50000 rows of 50000 pixels exceed a 32-bit `int`.
            pixels->readColorRun(row.data(), std::int64_t{y} * x1, x1);
            corrector->apply(row.data(), nullptr, x1, 0, y, ColCor::kApplyForDisplay);
        }
        return 1;
    }

    bool beforeApplyLayer(const Layer* layer, const Color* input, const Color* alpha, int count,
                          int x, int y, int context) override
    {
        if (manager.isAborted())
            return false;

        manager.notify([&](ImageAnalysisObserver& observer) {
            if (manager.takesPart(observer))
                observer.onAnalysisLayer(layer, input, alpha, count, x, y, context);
        });
        // Asked again, because the analysis may have been cancelled while the observers were being
        // called.
        return !manager.isAborted();
    }

    ImageAnalysisManager& manager;
    const TUtils::ChunkedBuffer* const pixels;
    const std::unique_ptr<LayerTreeColCorr> corrector;
};

// With 8 threads, 7 work here; with 1, the `max` keeps the count at 1 instead of 0.
ImageAnalysisManager::ImageAnalysisManager(CoreMembers& members)
    : members(members), workerCount(std::max(1, TUtils::getNumThreads() - 1))
{}

ImageAnalysisManager::~ImageAnalysisManager()
{
    // Detaching first keeps the view from requesting another analysis while the thread is being
    // stopped.
    detach();
    stop();
}

void ImageAnalysisManager::attach()
{
    RenderViewObserver::attach(members.renderView);
}

void ImageAnalysisManager::detach()
{
    RenderViewObserver::detach();
}

void ImageAnalysisManager::addObserver(ImageAnalysisObserver* observer)
{
    // Comes before the request, which does nothing as long as there is no observer.
    Observed::addObserver(observer);
    requestAnalysis();
}

void ImageAnalysisManager::removeObserver(ImageAnalysisObserver* observer)
{
    forceAbort();
    Observed::removeObserver(observer);

    const std::scoped_lock guard(participantLock);
    // A stale address left here could let a later observer at the same address pass `takesPart`
    // without a begin.
    std::erase(participants, observer);
}

void ImageAnalysisManager::requestAnalysis()
{
    if (!hasObservers())
        return;

    // Cancelling comes before waking; the other way round it could hit the very pass that was
    // asked for.
    forceAbort();
    wake();
}

void ImageAnalysisManager::start()
{
    if (isRunning())
        return;

    // In this order a request that is already waiting does not bring a second analysis.
    wake();
    startThread(members.threadManager);
}

void ImageAnalysisManager::stop()
{
    stopThread();
}

void ImageAnalysisManager::pause(bool wait)
{
    if (wait)
        KELMCImageUpdateProcBase::pause();
    else
        forceAbort();
}

ImageAnalysisManager::State ImageAnalysisManager::getState()
{
    if (!isRunning())
        return State::NotStarted;
    // Tested before the abort flag, so a cancelled pass reads as `Idle` once it has ended.
    if (!isBusy())
        return State::Idle;
    return isAborted() ? State::Cancelled : State::Analysing;
}

bool ImageAnalysisManager::runPass()
{
    if (!hasObservers())
        return false;

    if (const ShownImage image(members.renderView); image)
        LayersTreeWithBeforeApplyMT(*this, *image).analyse();
    return false;
}

void ImageAnalysisManager::onShownImageChanged()
{
    requestAnalysis();
}

void ImageAnalysisManager::onRedrawNeeded(bool, const Rect&)
{
    requestAnalysis();
}

void ImageAnalysisManager::onRenderingChanged(bool rendering, bool)
{
    if (rendering) {
        // Pausing comes before the abort, so that no new pass slips in between the two.
        KELMCImageUpdateProcBase::pause(false);
        forceAbort();
    } else {
        resume();
        requestAnalysis();
    }
}

void ImageAnalysisManager::announceBegin(int width, int height)
{
    notify([&](ImageAnalysisObserver& observer) {
        {
            // Held only for the insertion. The observer may call `removeObserver` from its begin,
            // which takes this same non-recursive mutex.
            const std::scoped_lock guard(participantLock);
            participants.push_back(&observer);
        }
        observer.onAnalysisBegin(width, height);
    });
}

void ImageAnalysisManager::announceEnd(bool complete)
{
    notify([&](ImageAnalysisObserver& observer) {
        if (takesPart(observer))
            observer.onAnalysisEnd(complete);
    });

    // Cleared only after the last end call, since `takesPart` decides who gets one.
    const std::scoped_lock guard(participantLock);
    participants.clear();
}

bool ImageAnalysisManager::takesPart(const ImageAnalysisObserver& observer) const
{
    const std::scoped_lock guard(participantLock);
    return std::ranges::find(participants, &observer) != participants.end();
}

} // namespace kelm
