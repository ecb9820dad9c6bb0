/*
 * Fills each run with a single colour, the tint's colour times its multiplier. The product is
 * taken when the corrector is made, so later edits need a new one.
 */
#include "kelm2/layers/corrections/constant_layer.h"

#include "kelm2/layers/corrections/run_corrector.h"

#include <algorithm>

namespace kelm {

LayerCC_Constant::LayerCC_Constant(LayerManager& manager, const CharString& name)
    : LayerColorCorrectionBase(manager, name)
{
    tint.addTo(*this, "Color");
}

std::unique_ptr<LayerColorCorrector> LayerCC_Constant::makeCorrector(const TUtils::TNRegionData&)
{
    return makeRunCorrector([color = tint.getProduct()](TUtils::Color* pixels, std::size_t count) {
        std::fill_n(pixels, count, color);
    });
}

} // namespace kelm
