// Exposure in stops, highlight burn and contrast.
#pragma once

#include "kelm2/layers/layer_bases.h"

namespace kelm {

// Keeps its values in `settings`, to whose fields the constructor ties the properties. A corrector
// works on a snapshot, so later edits do not reach it.
class LayerCC_Exposure final : public LayerColorCorrectionBase {
public:
    LayerCC_Exposure(LayerManager& manager, const CharString& name);

    const char* getClassId() const override { return layer_class::kExposure; }
    int getIconId() const override { return kIconExposure; }
    std::unique_ptr<LayerColorCorrector> makeCorrector(const TUtils::TNRegionData& image) override;

private:
    struct Settings {
        float exposure = 0;
        // Burn is neutral at 1, the other two at 0.
        float burn = 1;
        float contrast = 0;
    };

    Settings settings;
};

} // namespace kelm
