// An 8-bit picture together with its place in the view.
#pragma once

#include "image/rgb24_image.h"
#include "kelm2/core/api/geometry.h"

namespace kelm {

struct DisplayImage {
    /// Leaves nothing to show, and keeps the buffer.
    void clear()
    {
        rect = {};
        image.clear();
    }

    Rect rect;        ///< In view pixels; it may reach beyond the view. All zero without an image.
    RGB24Image image; ///< Has the size of `rect`.
};

} // namespace kelm
