// The folder whose layers make the source image when the source is a composite.
#pragma once

#include "kelm2/layers/layer_bases.h"

namespace kelm {

/// The layers panel shows its children directly under the source folder.
class CompositeFolder final : public LayerFolder {
public:
    static constexpr const char* kClassId = layer_class::kComposite;

    CompositeFolder(LayerManager& manager, const CharString& name) : LayerFolder(manager, name)
    {
        setPropertiesHidden(true);
    }

    const char* getClassId() const override { return kClassId; }
    int getIconId() const override { return kIconSourceComposite; }
    bool hasBlending() const override { return false; }
    bool hasOwnTreeRow() const override { return false; }
};

} // namespace kelm
