/*
 * Applies exposure, highlight burn and contrast to each run, in that order, so each step works on
 * the result of the one before. The settings are copied when the corrector is made.
 */
#include "kelm2/layers/corrections/exposure_layer.h"

#include "kelm2/layers/color/grading.h"
#include "kelm2/layers/color/linear_transform.h"
#include "kelm2/layers/corrections/run_corrector.h"

#include <cmath>

namespace kelm {
namespace {

constexpr float kNegligible = 1e-6f;

} // namespace

LayerCC_Exposure::LayerCC_Exposure(LayerManager& manager, const CharString& name)
    : LayerColorCorrectionBase(manager, name)
{
    addFloat({"exposure", verbatim("曝光")}, 0, &settings.exposure, {-5, 5}, {-20, 20});
    addFloat({"hilight_burn", verbatim("高光增强")}, 1, &settings.burn, {0, 1});
    addFloat({"contrast", verbatim("对比度")}, 0, &settings.contrast, {-1, 1});
}

std::unique_ptr<LayerColorCorrector> LayerCC_Exposure::makeCorrector(const TUtils::TNRegionData&)
{
    const Settings chosen = snapshot(settings);
    // Exposure counts in stops: 1 doubles the values and -1 halves them. The factor is computed
    // once for all runs.
    const float factor = std::exp2(chosen.exposure);

    return makeRunCorrector([chosen, factor](TUtils::Color* pixels, std::size_t count) {
        // A setting at its neutral value skips its pass over the pixels; for burn that value is 1,
        // not 0.
        if (std::abs(chosen.exposure) >= kNegligible)
            scaleValues(components(pixels), 3 * count, factor);
        if (std::abs(chosen.burn - 1) > kNegligible)
            burnHighlights(components(pixels), 3 * count, chosen.burn);
        if (std::abs(chosen.contrast) >= kNegligible)
            adjustContrast(components(pixels), 3 * count, chosen.contrast);
    });
}

} // namespace kelm
