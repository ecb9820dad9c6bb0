// The frame buffer's own post effect, which hands the source folder's image to the host's effects.
#pragma once

#include "foundation/vocabulary.h"
#include "kelm2/core/api/post_effects.h"
#include "kelm2/layers/sources/source_effect_link.h"

#include <atomic>

namespace kelm {

class KELMPostEffectsManager;
class LayerManager;

/// An effect that the post-effects manager calls before and after each run, under the layer
/// manager's lock.
class KELM2PostEffect : public TUtils::PostEffect {
public:
    virtual ErrorChain fillApplyParams(const TUtils::TNRegionData&, TUtils::PostEffectsApplyData&)
    {
        return {};
    }

    virtual void afterApply(TUtils::PostEffectsApplyData&) {}
};

/// Runs first, and writes the image as the layers below the post-effect layers compose it into a
/// channel. The host's effects work on that channel, and the source folder reads it back.
class SourceLayerPostEffect final : public KELM2PostEffect, private SourceEffect {
public:
    /// The source folders of `layers` report to this effect for as long as it lives.
    SourceLayerPostEffect(KELMPostEffectsManager& manager, LayerManager& layers);
    ~SourceLayerPostEffect() override;

    /// Compiles the source folder as it is now, and decides whether the effect runs.
    ErrorChain fillApplyParams(const TUtils::TNRegionData& image,
                               TUtils::PostEffectsApplyData& applyData) override;

    ErrorChain apply(TUtils::TNRegionData& image, TUtils::ThreadManager* threads,
                     TUtils::ProgressCallback* progress, int sourceChannel, int destinationChannel,
                     TUtils::PostEffectsApplyData* applyData) override;

    /// Points the source folder at the channel that `apply` completed.
    void afterApply(TUtils::PostEffectsApplyData& applyData) override;

    int flags() const override;
    int id() const override { return TUtils::kPostEffectSourceLayer; }
    const char* name() const override { return "KELM2Composite"; }
    int channelId() const override;

    void getParams(TUtils::PostEffectParams&) const override {}
    bool setParams(const TUtils::PostEffectParams&) override { return true; }

private:
    void markChanged() override;
    void requestUpdate() override;

    KELMPostEffectsManager& manager;
    LayerManager& layers;
    std::atomic<bool> needsImage = false;
    std::atomic<bool> active = false;
    std::atomic<bool> sourceIsSorvel = false;
};

} // namespace kelm
