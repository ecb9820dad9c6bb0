/*
 * Scales red, green and blue so that light of the chosen temperature comes out white. The factors
 * are computed once, in the colour space of the image, when the corrector is made.
 */
#include "kelm2/layers/corrections/white_balance_layer.h"

#include "image/color_spaces.h"
#include "image/region_data.h"
#include "kelm2/layers/color/linear_transform.h"
#include "kelm2/layers/corrections/run_corrector.h"

#include <algorithm>

namespace kelm {
namespace {

using TUtils::Color;

constexpr float kWarmest = 3000;
constexpr float kNeutral = 6500;
constexpr float kColdest = 10000;

Color gradientStop(float kelvin)
{
    const Color color = TUtils::getBlackbodyColor(kelvin, TUtils::kColorSpaceLinearSrgb);
    // Brings the largest component to 1, so the stops differ in colour but not in peak level.
    return color / std::max({color.r, color.g, color.b});
}

} // namespace

LayerCC_WhiteBalance::LayerCC_WhiteBalance(LayerManager& manager, const CharString& name)
    : LayerColorCorrectionBase(manager, name)
{
    temperature = addFloat({"temp", verbatim("色温")}, kNeutral, nullptr, {kWarmest, kColdest});
    temperature->setGradientColors(
        {gradientStop(kWarmest), gradientStop(kNeutral), gradientStop(kColdest)});
}

std::unique_ptr<LayerColorCorrector>
LayerCC_WhiteBalance::makeCorrector(const TUtils::TNRegionData& image)
{
    // Any setup value other than ACEScg is handled as linear sRGB.
    const bool aces = image.getSetupValue() == TUtils::kColorSpaceAcesCg;
    const int space = aces ? TUtils::kColorSpaceAcesCg : TUtils::kColorSpaceLinearSrgb;
    // A light of (1, 0.8, 0.5) gives the factors (1, 1.25, 2), which turn it into (1, 1, 1).
    const Color factors = Color(1) / TUtils::getBlackbodyColor(temperature->getValue(), space);

    return makeRunCorrector([factors](Color* pixels, std::size_t count) {
        scaleColors(components(pixels), count, {factors.r, factors.g, factors.b});
    });
}

} // namespace kelm
