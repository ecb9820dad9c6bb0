// Lays an image file over or under the render.
#pragma once

#include "kelm2/core/cache/img_cache_entry.h"
#include "kelm2/layers/layer_color_corrector.h"

namespace kelm {

struct ExternalPlacement {
    bool asForeground = false;
    bool keepAspect = false; ///< Fit the image into the render, centred, and do not stretch it.
};

/// The corrector keeps `entry` alive and takes its nearest pixel. Null when the file failed to
/// load, has no area or no colour channel, or is a foreground without alpha.
std::unique_ptr<LayerColorCorrector> makeExternalCorrector(ImgCacheRef entry,
                                                           const TUtils::TNRegionData& target,
                                                           ExternalPlacement placement);

} // namespace kelm
