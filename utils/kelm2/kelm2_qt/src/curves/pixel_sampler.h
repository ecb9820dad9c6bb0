// Finds what enters a layer around one pixel of the image.
#pragma once

#include "image/color.h"
#include "kelm2/core/api/geometry.h"

namespace TUtils {
class TNRegionData;
}

namespace kelm {

class Layer;
class LayerManager;

struct PixelSample {
    TUtils::Color raw{};
    TUtils::Color displayCorrected{};
};

/// The means over the pixels of a square of `size` that lie inside the image; black without any.
/// Any thread. `target` is only compared, so it may have been deleted.
PixelSample sampleLayerInput(LayerManager& layers, const Layer* target,
                             const TUtils::TNRegionData& image, Point centre, int size);

} // namespace kelm
