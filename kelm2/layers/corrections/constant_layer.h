// One colour everywhere, for the blend mode to combine with the image.
#pragma once

#include "kelm2/layers/corrections/tint_row.h"
#include "kelm2/layers/layer_bases.h"

namespace kelm {

class LayerCC_Constant final : public LayerColorCorrectionBase {
public:
    LayerCC_Constant(LayerManager& manager, const CharString& name);

    const char* getClassId() const override { return layer_class::kConstant; }
    int getIconId() const override { return kIconConstant; }
    std::unique_ptr<LayerColorCorrector> makeCorrector(const TUtils::TNRegionData& image) override;

    void setColor(const TUtils::Color& color) { tint.color->setValue(color); }
    void setMultiplier(float multiplier) { tint.multiplier->setValue(multiplier); }

private:
    TintRow tint;
};

} // namespace kelm
