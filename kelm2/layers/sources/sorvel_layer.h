// The layer that rebuilds the image as a mix of the render's per-light channels.
#pragma once

#include "kelm2/layers/layer.h"

namespace kelm {

class LayerRef_Sorvel final : public Layer {
public:
    static constexpr const char* kClassId = layer_class::kSorvel;

    LayerRef_Sorvel(LayerManager& manager, const CharString& name) : Layer(manager, name)
    {
        setPropertiesHidden(true);
    }

    LayerKind getKind() const override { return LayerKind::Reference; }
    const char* getClassId() const override { return kClassId; }
    int getIconId() const override { return kIconSorvel; }
    bool isSingleInstance() const override { return true; }
    bool hasOwnTreeRow() const override { return false; }

    /// Whether a change of `property`, which may be null, changes the mix.
    bool isImageProperty(const Property* /*property*/) const { return true; }
};

} // namespace kelm
