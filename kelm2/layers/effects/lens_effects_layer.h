// The layer of the host's glare and bloom.
#pragma once

#include "kelm2/layers/effects/post_effect_layer_base.h"

namespace kelm {

class LayerPE_LensFX final : public LayerPostEffectBase {
public:
    static constexpr const char* kClassId = layer_class::kLensEffects;

    using LayerPostEffectBase::LayerPostEffectBase;

    const char* getClassId() const override { return kClassId; }
    int getIconId() const override { return kIconLensEffect; }
    bool isSingleInstance() const override { return true; }
    bool hasResult() const override { return false; }
};

} // namespace kelm
