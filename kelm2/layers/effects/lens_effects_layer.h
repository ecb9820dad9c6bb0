// The layer of the host's glare and bloom.
#pragma once

#include "kelm2/layers/effects/lens_controls.h"
#include "kelm2/layers/effects/post_effect_layer_common.h"

namespace kelm {

/// Adds the host's glare channel, times "glare_weight", to the image. The layer's settings hold:
/// it takes the host's only when it is created.
class LayerPE_LensFX final : public LayerPostEffectCommon {
public:
    static constexpr const char* kClassId = layer_class::kLensEffects;

    LayerPE_LensFX(LayerManager& manager, const CharString& name);
    ~LayerPE_LensFX() override { disconnectObservers(); }

    const char* getClassId() const override { return kClassId; }
    int getIconId() const override { return kIconLensEffect; }
    int getEffectId() const override { return TUtils::kPostEffectLensEffects; }
    bool hasResult() const override { return controls.glareOn->getValue(); }
    bool isRecomposeOnly(const Property* property) const override;
    bool fillHostSettings(TUtils::PostEffectParams& settings) override;

    /// With "interactive" off, only after "update" or a change of the effect's input.
    void flushSettings(const TUtils::PostEffectsRun& run) override;

    /// Takes the host's settings for the layer's own, and asks for no run.
    void importSettings(const SettingsLensEffects& settings);

    /// Also says which layers the glare misses, since the tree is compiled after each change.
    std::unique_ptr<LayerColorCorrector> makeCorrector(const TUtils::TNRegionData& image) override;

private:
    void onEdited(Property* property) override;
    void onShownImageChanged() override { requestUpdate(); }
    void effectInputChanged(const TUtils::PostEffect& effect) override;
    void pushSettings() override;
    void fetchResults(const TUtils::PostEffectsRun& run) override;

    std::unique_ptr<LayerColorCorrector>
    makeResultCorrector(const TUtils::TNRegionData& image) const override;

    void showMissedInput();

    void setApertureImage(const LensEffectResults& results);

    LensControls controls{*this};
    int lastApplyMode = 0;
    std::atomic<bool> resultsPending = false;
    std::atomic<bool> updateRequested = false; ///< The host must compute anew, changed or not.
};

} // namespace kelm
