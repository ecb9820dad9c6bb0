/*
 * Shifts hue, saturation and lightness by a copy of the settings taken when the corrector is made,
 * and keeps the saturation slider's gradient in step with the other two sliders.
 */
#include "kelm2/layers/corrections/hue_sat_layer.h"

#include "kelm2/layers/corrections/run_corrector.h"

namespace kelm {

using TUtils::Color;

LayerCC_HueSat::LayerCC_HueSat(LayerManager& manager, const CharString& name)
    : LayerColorCorrectionBase(manager, name)
{
    hue = addFloat({"hue", verbatim("Hue")}, 0, &shift.hue, {-180, 180});
    saturation = addFloat({"sat", verbatim("饱和度")}, 0, &shift.saturation, {-1, 1});
    lightness = addFloat({"lightness", verbatim("亮度")}, 0, &shift.lightness, {-1, 1});

    hue->setGradientColors(
        {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}});
    lightness->setGradientColors({Color(0), Color(1)});
    updateSaturationGradient();
}

std::unique_ptr<LayerColorCorrector> LayerCC_HueSat::makeCorrector(const TUtils::TNRegionData&)
{
    return makeRunCorrector([chosen = snapshot(shift)](Color* pixels, std::size_t count) {
        shiftHueSat(pixels, count, chosen);
    });
}

void LayerCC_HueSat::onPropertyChanged(Property* property)
{
    // Null stands for a change of no particular property. Saturation itself is left out because
    // its gradient does not depend on it.
    if (!property || property == hue || property == lightness)
        updateSaturationGradient();
}

void LayerCC_HueSat::updateSaturationGradient()
{
    // Maps the sliders to fractions from 0 to 1: lightness 0 gives level 0.5, and hue -90 gives
    // 0.25.
    const float level = (lightness->getValue() + 1) / 2;
    const float hueFraction = (hue->getValue() + 180) / 360;
    saturation->setGradientColors({Color(level), saturatedColor(hueFraction, level)});
}

} // namespace kelm
