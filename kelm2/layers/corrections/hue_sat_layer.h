// Turns the hue, and changes saturation and lightness.
#pragma once

#include "kelm2/layers/color/grading.h"
#include "kelm2/layers/layer_bases.h"

namespace kelm {

// The sliders feed `shift`, from which a corrector takes its own copy. The pointers to them serve
// the gradients.
class LayerCC_HueSat final : public LayerColorCorrectionBase {
public:
    LayerCC_HueSat(LayerManager& manager, const CharString& name);

    const char* getClassId() const override { return layer_class::kHueSaturation; }
    int getIconId() const override { return kIconHueSaturation; }
    std::unique_ptr<LayerColorCorrector> makeCorrector(const TUtils::TNRegionData& image) override;
    void onPropertyChanged(Property* property) override;

private:
    // Reads the hue and lightness sliders, so all three sliders must exist before the first call.
    void updateSaturationGradient();

    HueSatShift shift;
    PropertyFloat* hue = nullptr;
    PropertyFloat* saturation = nullptr;
    PropertyFloat* lightness = nullptr;
};

} // namespace kelm
