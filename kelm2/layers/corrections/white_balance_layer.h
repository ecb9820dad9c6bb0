// Makes the light of one colour temperature white.
#pragma once

#include "kelm2/layers/layer_bases.h"

namespace kelm {

// Holds no settings beside the slider. makeCorrector reads the temperature once, so a corrector
// keeps the factors that it was made with.
class LayerCC_WhiteBalance final : public LayerColorCorrectionBase {
public:
    LayerCC_WhiteBalance(LayerManager& manager, const CharString& name);

    const char* getClassId() const override { return layer_class::kWhiteBalance; }
    int getIconId() const override { return kIconWhiteBalance; }
    std::unique_ptr<LayerColorCorrector> makeCorrector(const TUtils::TNRegionData& image) override;

private:
    // Created and owned through the property list; in kelvins.
    PropertyFloat* temperature = nullptr;
};

} // namespace kelm
