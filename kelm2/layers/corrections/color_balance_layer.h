// Tints the shadows, the middle tones and the highlights.
#pragma once

#include "kelm2/layers/color/grading.h"
#include "kelm2/layers/layer_bases.h"

namespace kelm {

class LayerCC_ColorBalance final : public LayerColorCorrectionBase {
public:
    LayerCC_ColorBalance(LayerManager& manager, const CharString& name);

    const char* getClassId() const override { return layer_class::kColorBalance; }
    int getIconId() const override { return kIconColorBalance; }
    std::unique_ptr<LayerColorCorrector> makeCorrector(const TUtils::TNRegionData& image) override;
    void onPropertyChanged(Property* property) override;

private:
    void showChosenGroup();

    ColorBalance balance;
    PropertyInt* shownGroup = nullptr;
    std::vector<PropertyFloat*> sliders; ///< Three to a group.
};

} // namespace kelm
