// The experimental levels layer.
#pragma once

#include "kelm2/layers/layer_bases.h"

namespace kelm {

/// It has no settings and no corrector: it only blends the image with itself.
class LayerCC_Levels final : public LayerColorCorrectionBase {
public:
    using LayerColorCorrectionBase::LayerColorCorrectionBase;

    const char* getClassId() const override { return layer_class::kLevels; }
    int getIconId() const override { return kIconLevels; }
};

} // namespace kelm
