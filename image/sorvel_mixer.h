// Sums the per-light channels of an image, each with its own strength and tint.
#pragma once

#include "image/color.h"

#include <span>

namespace kelm {

/// One light of the Sorvel layer.
struct SorvelElement {
    int channelIndex = -1;
    bool on = true;
    float multiplier = 1.0f;
    TUtils::Color color{1.0f};
};

} // namespace kelm

namespace TUtils {

class TNRegionData;

/// Borrows the image and the lights. Any number of threads may use it at once.
struct SorvelMixer {
    const TNRegionData& image;
    std::span<const kelm::SorvelElement> lights;

    /// Adds `count` pixels of row `y` from column `x`, counted from the image's first pixel, of
    /// every light that is on and names a `kAliasLight` colour channel with pixels. Whatever of
    /// the run lies outside the image is left as it is.
    void addChannels(Color* out, int count, int x, int y) const;
};

} // namespace TUtils
