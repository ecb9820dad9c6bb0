// The layer of the host's denoiser.
#pragma once

#include "kelm2/layers/effects/post_effect_layer_base.h"

namespace kelm {

class LayerPE_Denoiser final : public LayerPostEffectBase {
public:
    static constexpr const char* kClassId = layer_class::kDenoiser;

    using LayerPostEffectBase::LayerPostEffectBase;

    const char* getClassId() const override { return kClassId; }
    int getIconId() const override { return kIconDenoiser; }
    bool isSingleInstance() const override { return true; }
    bool hasResult() const override { return false; }
};

} // namespace kelm
