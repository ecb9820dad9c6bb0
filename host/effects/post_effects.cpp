/*
 * Runs the listed post effects in order, feeding each the output channel of the last one that
 * succeeded. The host's own run and the frame buffer's request end in the same `run`, which
 * brackets the effects with two calls to the core. `lendTo` must come before both, as the core
 * pointer is null until then.
 */
#include "host/effects/post_effects.h"

#include "host/effects/denoiser.h"
#include "host/effects/lens_effect.h"

namespace host {

PostEffects::PostEffects(TUtils::ThreadManager& pool, Log& log) : pool(pool), log(log)
{
    list.insertEffect(0, std::make_shared<Denoiser>());
    list.insertEffect(1, std::make_shared<LensEffect>());
}

void PostEffects::lendTo(kelm::TovanKELM2Core& borrower)
{
    core = &borrower;
    core->setPostEffectsList(&list);
}

void PostEffects::runOnRenderImage(TUtils::ProgressCallback& progress)
{
    TUtils::PostEffectsRun request;
    request.image = core->lockImage();
    request.threadManager = &pool;
    request.progress = &progress;
    // The lock may yield no image; the unlock below follows either way.
    if (request.image)
        run(request, true);
    core->unlockImage();
}

void PostEffects::run(TUtils::PostEffectsRun& request, bool newPixels)
{
    // Held until `afterPostEffects` returns, because an effect may keep results that a second run
    // would replace.
    const std::scoped_lock guard(oneRunAtATime);
    TUtils::TNRegionData& image = *request.image;
    core->beforePostEffects(request);

    // Each effect works on the result of the one before. The frame buffer's own comes first.
    int source = image.findChannelByAlias(TUtils::kAliasRgb);
    for (const auto& entry : list.getEntries()) {
        TUtils::PostEffect& effect = *entry.effect;
        const bool aborted = request.progress && request.progress->checkAbort();
        // A skipped effect leaves `source` alone, so the next one reads what this one would have
        // read. After an abort the rest are skipped, but the closing call to the core is still
        // made.
        if (aborted || !(effect.flags() & TUtils::kPostEffectRuns))
            continue;

        const int destination = image.findChannelByAlias(effect.channelId());
        if (const auto error = effect.apply(image, &pool, request.progress, source, destination,
                                            request.applyData))
            log.add(TUtils::getErrorChainText(error).ptr());
        else
            source = destination;
    }

    core->afterPostEffects(request, false, newPixels);
}

} // namespace host
