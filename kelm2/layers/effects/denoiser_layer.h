// The layer of the host's denoiser.
#pragma once

#include "kelm2/core/api/post_effects.h"
#include "kelm2/layers/effects/post_effect_layer_common.h"

namespace kelm {

/// Replaces the image by the denoised channel. The host's settings hold: the layer takes them
/// whenever another image is shown. While the layer is unavailable it keeps the host's denoiser
/// off, and the user's "active" for when the live render is shown again.
class LayerPE_Denoiser final : public LayerPostEffectCommon {
public:
    static constexpr const char* kClassId = layer_class::kDenoiser;

    LayerPE_Denoiser(LayerManager& manager, const CharString& name);
    ~LayerPE_Denoiser() override { disconnectObservers(); }

    const char* getClassId() const override { return kClassId; }
    int getIconId() const override { return kIconDenoiser; }
    int getEffectId() const override { return TUtils::kPostEffectDenoiser; }
    bool hasResult() const override { return imageReady && activeProperty->getValue(); }

private:
    void onEdited(Property* property) override;
    void onShownImageChanged() override { refreshFromHost(); }
    void refreshFromHost() override;
    void pushSettings() override;

    std::unique_ptr<LayerColorCorrector>
    makeResultCorrector(const TUtils::TNRegionData& image) const override;

    /// False when the host has no denoiser. Announces nothing.
    bool pullHostSettings();
    void checkImage();
    void updateUI();

    PropertyBool* activeProperty = nullptr;
    PropertyInt* presetProperty = nullptr;
    PropertyFloat* strengthProperty = nullptr;
    PropertyFloat* radiusProperty = nullptr;
    PropertyBool* hardwareProperty = nullptr;
    PropertyString* messageProperty = nullptr;

    CharString unavailableMessage;
    int hostHardwareMode = 0;
    bool imageReady = false;  ///< The live render is shown, and has the denoiser's render element.
    bool available = false;   ///< And the host has a denoiser.
    bool heldHostOff = false; ///< The host's denoiser is off only because the layer is unavailable.
};

} // namespace kelm
