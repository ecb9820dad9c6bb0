/*
 * Composes the image below the post-effect layers into a channel for the host's effects to work
 * on. For each run, fillApplyParams compiles the source folder and the layers above it into a
 * corrector, apply runs that corrector over the rows, shared out among threads, and afterApply
 * tells the folder which channel to read back. The three must come in this order, and they pass
 * their state along in one SourceEffectApplyParams inside the run's apply data. The atomic members
 * outlive a run and decide what flags and channelId answer.
 */
#include "kelm2/layers/effects/source_layer_effect.h"

#include "foundation/progress_callback.h"
#include "image/region_data.h"
#include "image/row_job.h"
#include "kelm2/core/api/post_effects_list.h"
#include "kelm2/layers/effects/post_effects_manager.h"
#include "kelm2/layers/layer_manager.h"
#include "kelm2/layers/sources/read_channel_corrector.h"
#include "kelm2/layers/sources/source_folder.h"

#include <vector>

namespace kelm {
namespace {

using TUtils::ChunkedBuffer;
using TUtils::Color;

constexpr int kErrorCode = 1;

/// Runs, has a hidden output, and two more bits that the host gives a meaning.
constexpr int kFlagsWithImage = 0xF;

// Carries nothing but the effect's id, which is all that markChanged has to tell the host's list.
struct SourceEffectsParam final : TUtils::PostEffectParams {
    int getEffectId() const override { return TUtils::kPostEffectSourceLayer; }
};

// The state of one run: fillApplyParams creates it, apply uses the corrector and records the
// channel, and afterApply reads the record. The defaults of -1 and null stand when apply never got
// that far, and the folder then has no channel to read back.
struct SourceEffectApplyParams final : TUtils::PostEffectApplyParams {
    int getEffectId() const override { return TUtils::kPostEffectSourceLayer; }

    std::unique_ptr<LayerTreeColCorr> corrector;
    LayerKind sourceKind = LayerKind::Folder;
    int destinationChannel = -1;                 ///< Set once every row of it is written.
    const TUtils::TNRegionData* image = nullptr; ///< The one that holds that channel.
};

// Null when the run holds no params under this id, or holds some of another type.
SourceEffectApplyParams* findOwnParams(const TUtils::PostEffectsApplyData& applyData)
{
    return dynamic_cast<SourceEffectApplyParams*>(
        applyData.findParams(TUtils::kPostEffectSourceLayer));
}

/// Corrects a whole channel in place, each row right after it was copied there.
class MTApplyLayers final : public MTCreateCCPreviewBase {
public:
    /// Without a `source` nothing is copied.
    MTApplyLayers(const TUtils::TNRegionData& image, ColCor& corrector, const ChunkedBuffer* source,
                  ChunkedBuffer& destination, TUtils::ProgressCallback* progress)
        : MTCreateCCPreviewBase(0, 0, image.getWidth(), image.getHeight(), progress),
          corrector(corrector),
          source(source),
          alpha(image.getColorBuffer(image.findChannelByAlias(TUtils::kAliasAlpha))),
          destination(destination)
    {}

    using MTCreateCCPreviewBase::run;

    // Ask only after the job has run. The rectangle starts at row 0, so y1 is also the number of
    // rows: if one of two shares of 540 rows stops after 100, rowsDone is 640 rather than 1080 and
    // the channel is incomplete.
    bool isComplete() const { return rowsDone == y1; }

private:
    int run(std::atomic<int>& stop, std::atomic<int>&, int shareIndex, int shareCount) override
    {
        const RowRange rows = getChunkRange(shareIndex, shareCount);
        // Each share has its own scratch rows, so the threads never write to a common one.
        std::vector<Color> pixels(static_cast<std::size_t>(x1));
        std::vector<Color> alphas(alpha ? pixels.size() : 0);
        int y = rows.first;
        for (; y < rows.end && !shouldStop(stop); ++y)
            correctRow(y, pixels, alphas);

        // Added once per share and also after a stop, where y is the first row left undone. The
        // return value is 0 either way, so only this count tells a stopped job from a finished
        // one.
        rowsDone += y - rows.first;
        return 0;
    }

    /// The display may be reading both channels meanwhile, and the render's alpha may still be
    /// receiving buckets: the corrector works on copies, so that only the copying takes part in
    /// those races.
    void correctRow(int y, std::vector<Color>& pixels, std::vector<Color>& alphas)
    {
        // Widened before multiplying, because the element index can exceed 32 bits: row 49999 of
        // an image 50000 wide starts at 2499950000.
        const std::int64_t first = std::int64_t{y} * x1;
        if (source)
            destination.copyElements(first, *source, first, x1);

        // Read from the destination and not from the source, so the same path serves a job that
        // copies nothing and corrects what the channel already holds.
        destination.readColorRun(pixels.data(), first, x1);
        if (alpha)
            alpha->readColorRun(alphas.data(), first, x1);
        corrector.apply(pixels.data(), alpha ? alphas.data() : nullptr, x1, 0, y,
                        ColCor::kApplyForDisplay);
        destination.writeRun(pixels.data(), first, x1);
    }

    ColCor& corrector;
    const ChunkedBuffer* const source;
    const ChunkedBuffer* const alpha;
    ChunkedBuffer& destination;
    std::atomic<int> rowsDone = 0;
};

} // namespace

SourceLayerPostEffect::SourceLayerPostEffect(KELMPostEffectsManager& manager, LayerManager& layers)
    : manager(manager), layers(layers)
{
    // The manager is still under construction here, since this effect is one of its members and
    // the list and the update thread's object come later. The constructor may therefore keep the
    // reference but not call through it.
    layers.getSourceEffectLink().setEffect(this);
}

SourceLayerPostEffect::~SourceLayerPostEffect()
{
    // Leaves the link without a pointer to a destroyed effect.
    layers.getSourceEffectLink().setEffect(nullptr);
}

ErrorChain SourceLayerPostEffect::fillApplyParams(const TUtils::TNRegionData& image,
                                                  TUtils::PostEffectsApplyData& applyData)
{
    // Cleared first, so that every early return below leaves the effect switched off.
    needsImage = active = sourceIsSorvel = false;

    SourceFolder* const folder = layers.getSourceEffectLink().getFolder();
    const Layer* const source = folder ? folder->getSource() : nullptr;
    Table<Layer*> input = folder ? folder->collectLayersAbove() : Table<Layer*>();
    // Also covers a missing folder, which yields neither a source nor layers; past this point
    // folder is not null. Having nothing to compose is no error.
    if (!source && input.count() == 0)
        return {};
    input.insert(0, folder);

    // Without a channel to read back, the folder compiles into what its children do.
    folder->setSourceChannel(-1, nullptr);

    auto params = std::make_shared<SourceEffectApplyParams>();
    params->sourceKind = source ? source->getKind() : LayerKind::Folder;
    params->corrector = layers.createCorrectorForLayers(image, input);
    if (!params->corrector)
        return makeError("kelm::SourceLayerPostEffect::fillApplyParams", kErrorCode,
                         "Failed to create layers corrector");

    applyData.addParams(std::move(params));
    // Set only after the params are stored, so a failed compilation leaves the effect off. The
    // params are kept even when the folder has no active effects.
    needsImage = active = folder->hasActiveEffects();
    sourceIsSorvel = source && source->isOfClass(layer_class::kSorvel);
    return {};
}

ErrorChain SourceLayerPostEffect::apply(TUtils::TNRegionData& image, TUtils::ThreadManager* threads,
                                        TUtils::ProgressCallback* progress, int sourceChannel,
                                        int destinationChannel,
                                        TUtils::PostEffectsApplyData* applyData)
{
    const auto fail = [](const char* reason) {
        return makeError("kelm::SourceLayerPostEffect::apply", kErrorCode, "%s", reason);
    };

    if (!applyData)
        return fail("No apply data");

    SourceEffectApplyParams* const params = findOwnParams(*applyData);
    // With active set this is no failure: markChanged can set it without any params being made,
    // while fillApplyParams sets it only after adding them.
    if (!params)
        return active ? ErrorChain() : fail("No apply params for this effect");

    ChunkedBuffer* const destination = image.getChannelBuffer(destinationChannel);
    if (!destination || !isColorChannel(image, destinationChannel))
        return fail("No destination buffer");

    // A reference builds the image by itself.
    const bool copies =
        params->sourceKind != LayerKind::Reference && sourceChannel != destinationChannel;
    // With source channel 3 and destination 7 each row is copied and then corrected; with 7 for
    // both, the null source has the channel corrected in place.
    MTApplyLayers job(image, *params->corrector,
                      copies ? image.getChannelBuffer(sourceChannel) : nullptr, *destination,
                      progress);

    ColCor* const correctors[] = {params->corrector.get()};
    // No later line names this object, but it has to be in scope while the job below runs.
    const TUtils::ColCorSeries series(correctors, ColCor::kApplyForDisplay, true,
                                      image.getSetupValue());
    job.run(threads);

    // A stopped job is not reported as an error. The -1 carries the news to afterApply instead, so
    // the folder never reads a half-written channel.
    params->destinationChannel = job.isComplete() ? destinationChannel : -1;
    params->image = &image;
    return {};
}

void SourceLayerPostEffect::afterApply(TUtils::PostEffectsApplyData& applyData)
{
    needsImage = active = false;

    SourceFolder* const folder = layers.getSourceEffectLink().getFolder();
    const SourceEffectApplyParams* const params = findOwnParams(applyData);
    if (!folder || !params)
        return;

    folder->setSourceChannel(params->destinationChannel, params->image);
    // The request is counted while the run is still being closed, so the display waits for the
    // next run. It locks the tree again although afterPostEffects already holds that lock, so the
    // lock must admit the same thread twice.
    if (folder->isSourceChanged())
        requestUpdate();
}

int SourceLayerPostEffect::flags() const
{
    if (!manager.getPostEffectsList())
        return 0;
    // The order matters, because a run with active effects sets both members and must get the
    // wider flags. After markChanged alone only active is set, and the answer is kPostEffectRuns.
    if (needsImage)
        return kFlagsWithImage;
    return active ? TUtils::kPostEffectRuns : 0;
}

int SourceLayerPostEffect::channelId() const
{
    // Follows the source that the last fillApplyParams found, and afterApply leaves it as it is.
    return sourceIsSorvel ? TUtils::kAliasSorvel : TUtils::kAliasUser;
}

void SourceLayerPostEffect::markChanged()
{
    // Without a list only active is set. The run itself is asked for separately, through
    // requestUpdate.
    if (TUtils::PostEffectsList* list = manager.getPostEffectsList())
        list->setParams(SourceEffectsParam());
    active = true;
}

void SourceLayerPostEffect::requestUpdate()
{
    manager.requestUpdate(*this);
}

} // namespace kelm
