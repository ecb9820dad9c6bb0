// Fills and copies of 8-bit images; large ones use the pool, if there is one.
#pragma once

#include "image/rgb24_image.h"
#include "kelm2/core/api/geometry.h"

namespace TUtils {
class ThreadManager;
}

namespace kelm {

void fillImage(RGB24Image& image, TUtils::RGB24 color, TUtils::ThreadManager* threads);

/// Copies a block from the corner `from` to the corner `to`. Negative corners are raised to 0, and
/// `size` is cut to what fits into both images.
void copyImage(const RGB24Image& source, Point from, Size size, RGB24Image& destination, Point to,
               TUtils::ThreadManager* threads);

} // namespace kelm
