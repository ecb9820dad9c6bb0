// The base of the layers that stand for an effect which the host computes.
#pragma once

#include "kelm2/layers/layer_bases.h"

namespace TUtils {
class PostEffectParams;
struct PostEffectsRun;
} // namespace TUtils

namespace kelm {

class LayerPostEffectBase : public LayerWithBlendBase {
public:
    using LayerWithBlendBase::LayerWithBlendBase;

    LayerKind getKind() const final { return LayerKind::PostEffect; }

    /// Whether a change of `property` alters the displayed image without a new run of the effect.
    virtual bool isRecomposeOnly(const Property* /*property*/) const { return true; }

    /// Whether the host computes a result for this layer.
    virtual bool hasResult() const { return true; }

    /// Fills the host's record of this effect, and answers whether the host should run it.
    virtual bool fillHostSettings(TUtils::PostEffectParams& /*settings*/) { return false; }

    /// Hands the host's effect the settings that it has not seen yet, right before `run`.
    virtual void flushSettings(const TUtils::PostEffectsRun& /*run*/) {}
};

} // namespace kelm
