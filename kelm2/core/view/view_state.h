// What part of the image a view shows, and the conversions between its coordinates.
#pragma once

#include "kelm2/core/api/geometry.h"
#include "kelm2/core/api/rounding.h"

namespace kelm {

/// A snapshot: convert many values against one without locking again. Rectangles come out sorted.
struct ViewState {
    NormPoint viewDeltaToNorm(Point delta) const;
    NormPoint viewToNorm(Point point) const;
    NormRect viewRectToNorm(const Rect& viewRect) const;

    Point normToView(NormPoint point, Rounding rounding) const;

    /// `first` rounds the corner (x0, y0) and `second` the corner (x1, y1).
    Rect normRectToViewRounded(const NormRect& area, Rounding first, Rounding second) const;

    /// The view pixels whose top left corner lies inside `area`, as the display image samples
    /// them: so every row and column of an image shows at a zoom of 1 and more, whatever its
    /// offset. All zero when there are none.
    Rect getCoveredPixels(const NormRect& area) const;

    bool operator==(const ViewState&) const = default;

    NormRect rect; ///< May reach beyond the image on every side.
    int width = 2; ///< Of the view, in pixels.
    int height = 2;
};

/// A value within 1e-9 of a whole number counts as that number, so that the noise of a conversion
/// never costs a pixel. The result stays within a billion of 0, and NaN gives 0.
int roundToPixel(double value, Rounding rounding);

Point normToPixels(NormPoint point, int width, int height, Rounding rounding);

/// Rounded to nearest and sorted.
Rect normRectToPixels(const NormRect& area, int width, int height);

/// Sorted.
NormRect pixelRectToNorm(const Rect& pixels, Size size);

} // namespace kelm
