/*
 * Brackets the host's post-effect runs so that the layer tree is compiled before them and takes up
 * their results afterwards. A change reaches requestUpdate, which queues a run on the update
 * thread; that thread calls requestPostEffects, and the host calls beforePostEffects and
 * afterPostEffects around its effects. Each bracket takes the tree lock for itself and gives it
 * back, so runsInProgress spans the time between them and keeps isResultStable false outside a
 * render.
 */
#include "kelm2/layers/effects/post_effects_manager.h"

#include "image/region_data.h"
#include "kelm2/core/api/post_effects_list.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/layers/effects/post_effect_layer_common.h"
#include "kelm2/layers/layer_manager.h"
#include "kelm2/layers/sources/source_folder.h"

namespace kelm {

KELMPostEffectsManager::KELMPostEffectsManager(CoreMembers& members)
    : members(members), sourceEffect(*this, members.layerManager), updateProc(*this, members)
{
    // Comes last, because the thread calls back into the manager and needs its members built.
    startUpdateThread();
}

KELMPostEffectsManager::~KELMPostEffectsManager()
{
    // The thread has to end before the list goes, and the list has to drop sourceEffect, which it
    // only borrows, before that member is destroyed.
    stopUpdateThread();
    setPostEffectsList(nullptr);
}

void KELMPostEffectsManager::setPostEffectsList(TUtils::PostEffectsList* newList)
{
    const auto tree = members.layerManager.lockTree();

    TUtils::PostEffectsList* const previous = list.exchange(newList);
    // Setting the current list again removes nothing, and the contains test below keeps the effect
    // from being inserted twice.
    if (previous && previous != newList)
        previous->removeEffect(sourceEffect);
    if (newList && !newList->contains(sourceEffect))
        newList->insertEffect(0, TUtils::borrowHandle<TUtils::PostEffect>(sourceEffect));
}

template <class Visit>
void KELMPostEffectsManager::forEachEffectLayer(Visit visit)
{
    // A class without a layer is skipped. The cast is unchecked, so a class id added here must
    // belong to a LayerPostEffectCommon, and the caller must hold the tree lock.
    for (const char* classId : {layer_class::kDenoiser, layer_class::kLensEffects}) {
        if (Layer* layer = members.layerManager.findLayerByClass(classId))
            visit(static_cast<LayerPostEffectCommon&>(*layer));
    }
}

void KELMPostEffectsManager::beforePostEffects(TUtils::PostEffectsRun& run)
{
    // Raised before waiting for the lock, so the result counts as unstable from here on.
    // Overlapping runs add up: with two begun and one ended the count is 1.
    ++runsInProgress;
    if (members.renderView.isRendering())
        updateProc.dropPendingRequests();

    const auto tree = members.layerManager.lockTree();
    if (auto* folder = members.layerManager.findLayer<SourceFolder>())
        folder->takeSourceChanged();
    forEachEffectLayer([&](LayerPostEffectCommon& layer) { layer.flushSettings(run); });

    // Emptied for each run, so that findOwnParams cannot meet the params of an earlier one. A run
    // that borrows this member keeps pointing to it until afterPostEffects.
    applyData.clear();
    if (!run.applyData)
        run.applyData = &applyData;

    // The host learns of a failure from the effect's flags and from its `apply`.
    if (run.image)
        sourceEffect.fillApplyParams(*run.image, *run.applyData).ignore();
}

void KELMPostEffectsManager::afterPostEffects(TUtils::PostEffectsRun& run)
{
    {
        const auto tree = members.layerManager.lockTree();

        // First, so that a failure below cannot leave the results unstable for good. Nobody can
        // build a corrector before the lock is released.
        --runsInProgress;

        if (run.applyData)
            sourceEffect.afterApply(*run.applyData);
        forEachEffectLayer([&](LayerPostEffectCommon& layer) { layer.onAfterPostEffects(run); });
    }

    // What was drawn during a run of the host's own lacks the effects.
    if (!members.renderView.isRendering() && isResultStable())
        members.renderView.redraw();
}

void KELMPostEffectsManager::requestUpdate(const TUtils::PostEffect& effect)
{
    // The lock keeps a run from beginning or ending before the layers have heard of the change.
    const auto tree = members.layerManager.lockTree();
    // The request is counted before the observers hear of it, so one that asks isResultStable
    // outside a render already gets false.
    updateProc.requestRun();
    notify(&KELMPostEffectsManagerObserver::effectInputChanged, effect);
}

bool KELMPostEffectsManager::isResultStable() const
{
    // For a run of the update thread this is still false when afterPostEffects asks, since inRun
    // falls only after the host has returned; runPass then does the redraw.
    return members.renderView.isRendering() || (updateProc.isSettled() && runsInProgress <= 0);
}

int KELMPostEffectsManager::requestPostEffects(TUtils::TNRegionData& image,
                                               TUtils::ProgressCallback* progress, int mode,
                                               std::atomic<bool>& guard)
{
    std::int32_t result = 0;
    // Both run and result live in this stack frame, so the pointer sent to the host is good only
    // until this method returns.
    TUtils::PostEffectsRun run{.image = &image,
                               .threadManager = &members.threadManager,
                               .progress = progress,
                               .mode = mode,
                               .result = &result};

    guard = true;
    const std::optional<int> answer =
        members.sendToHost(HostCommand::RunPostEffects, reinterpret_cast<std::intptr_t>(&run));
    guard = false;
    return answer.value_or(0);
}

void KELMPostEffectsManager::startUpdateThread()
{
    // Requests are counted even while no thread runs, so a new thread must be woken for those it
    // finds.
    if (updateProc.startThread(members.threadManager) && hasPendingRequests())
        updateProc.wake();
}

bool KELMPostEffectsManager::resumeUpdates()
{
    const bool wasPaused = updateProc.resume();
    if (wasPaused && hasPendingRequests())
        updateProc.wake();
    return wasPaused;
}

bool isPostEffectResultValid(const TUtils::PostEffectsRun& run)
{
    // Without an image or a marker channel this is -1 and the result counts as valid; only a
    // hidden marker makes it stale.
    const int marker = run.image ? run.image->findChannelByAlias(TUtils::kAliasEffectsResult) : -1;
    return marker < 0 || (run.image->getChannelFlags(marker) & TUtils::kChannelHidden) == 0;
}

} // namespace kelm
