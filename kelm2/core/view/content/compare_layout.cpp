/*
 * Finds one canvas for images of different sizes, centres the images on it, and converts points
 * and rectangles between canvas and image coordinates. The layout starts from the common extent of
 * the sizes, scales the images by the fit mode and lets a canvas that was not given grow around
 * the results. Centring comes last, because it needs the final canvas.
 */
#include "kelm2/core/view/content/compare_layout.h"

#include "kelm2/core/preferences/render_view_properties.h"
#include "kelm2/core/view/view_state.h"

#include <algorithm>

namespace kelm {

namespace {

Size enclose(Size a, Size b)
{
    return {std::max(a.width, b.width), std::max(a.height, b.height)};
}

Size fitImage(Size image, Size canvas, CompareFitMode fit)
{
    // Leaves before the division by the height; the empty result later becomes an all-zero
    // placement.
    if (image.isEmpty())
        return {};

    const double aspect = static_cast<double>(image.width) / image.height;
    switch (fit) {
    case CompareFitMode::Horizontal:
        return {canvas.width, roundToPixel(canvas.width / aspect, Rounding::Nearest)};
    case CompareFitMode::Vertical:
        return {roundToPixel(aspect * canvas.height, Rounding::Nearest), canvas.height};
    default:
        return image;
    }
}

NormRect centreOnCanvas(Size fitted, Size canvas)
{
    if (fitted.isEmpty())
        return {0, 0, 0, 0};

    // An odd spare pixel goes to the right or the bottom: a width of 50 on 101 starts at 25 and
    // leaves 26.
    const int left = (canvas.width - fitted.width) / 2;
    const int top = (canvas.height - fitted.height) / 2;
    return pixelRectToNorm({left, top, left + fitted.width, top + fitted.height}, canvas);
}

} // namespace

std::optional<CompareLayout> layoutCompareImages(const SlotSizes& sizes, CompareFitMode fit,
                                                 std::optional<Size> fixedCanvas)
{
    Size canvas;
    for (const Size size : sizes)
        canvas = enclose(canvas, size);
    canvas = fixedCanvas.value_or(canvas);
    if (canvas.isEmpty())
        return std::nullopt;

    SlotSizes fitted;
    // Horizontal fit can grow only the height and vertical fit only the width, so the order of the
    // slots does not matter. Fitting 200x100 and 100x100 horizontally gives 200x100 and 200x200,
    // and the canvas becomes 200x200.
    for (int slot = 1; slot <= kCompareSlotCount; ++slot) {
        fitted[slot] = fitImage(sizes[slot], canvas, fit);
        if (!fixedCanvas)
            canvas = enclose(canvas, fitted[slot]);
    }

    CompareLayout layout{canvas, {}};
    for (int slot = 1; slot <= kCompareSlotCount; ++slot)
        layout.placements[slot] = centreOnCanvas(fitted[slot], canvas);
    return layout;
}

// The placement must not be empty, since its width and height are divisors. In one from 0.25 to
// 0.75, 0.5 maps to 0.5 and 0.125 to -0.25.
NormPoint canvasToImage(NormPoint point, const NormRect& placement)
{
    return {(point.x - placement.x0) / placement.width(),
            (point.y - placement.y0) / placement.height()};
}

NormRect canvasToImage(const NormRect& area, const NormRect& placement)
{
    const NormPoint first = canvasToImage(NormPoint{area.x0, area.y0}, placement);
    const NormPoint second = canvasToImage(NormPoint{area.x1, area.y1}, placement);
    return {first.x, first.y, second.x, second.y};
}

NormRect imageToCanvas(const NormRect& area, const NormRect& placement)
{
    return {placement.x0 + area.x0 * placement.width(), placement.y0 + area.y0 * placement.height(),
            placement.x0 + area.x1 * placement.width(),
            placement.y0 + area.y1 * placement.height()};
}

} // namespace kelm
