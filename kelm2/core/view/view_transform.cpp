/*
 * Keeps the shown part of the image, the two sizes and the compare split in one `Geometry` behind
 * one mutex. Readers copy it through `snapshot` and calculate on the copy, while the changing
 * methods hold the lock from reading the old state to writing the new one. Zooming and resizing
 * pass through `scaleAndClamp`, which keeps the image within reach; `moveBy` and `toggleFit` set
 * the rectangle without that limit. A resize leaves the zoom as it is and changes how much of the
 * image shows.
 */
#include "kelm2/core/view/view_transform.h"

#include <algorithm>
#include <cmath>

namespace kelm {

namespace {

// `zoomAbout` compares these with the zoom before its step, so they bound where a step may start
// and not where it ends.
constexpr double kMaxZoom = 1000.0;
constexpr double kMinZoom = 0.005;

/// What `getViewSize` leaves out on each axis, and how far the split keeps from the edges.
constexpr int kViewBorder = 10;

/// Centres the image on an axis that shows all of it; else limits what shows beyond an edge.
void clampAxis(double& low, double& high, double margin)
{
    // The extent survives every branch, so clamping moves the view but does not change the zoom.
    const double extent = std::abs(high - low);
    const double overhang = margin * extent;
    if (extent > 1.0) {
        low = 0.5 - extent / 2;
        high = 0.5 + extent / 2;
    } else if (low < -overhang) {
        // With a margin of 0.1, a view from -0.2 to 0.3 has an overhang of 0.05 and moves to -0.05
        // to 0.45.
        low = -overhang;
        high = extent - overhang;
    } else if (high > 1.0 + overhang) {
        low = 1.0 + overhang - extent;
        high = 1.0 + overhang;
    }
}

/// Scales `rect` about `pivot`, and then brings the image back into view.
void scaleAndClamp(NormRect& rect, NormPoint pivot, double scaleX, double scaleY, double margin)
{
    // A scale below 1 shrinks the shown part and so zooms in. The pivot keeps its place in the
    // view until the clamping below shifts the rectangle.
    rect = {(rect.x0 - pivot.x) * scaleX + pivot.x, (rect.y0 - pivot.y) * scaleY + pivot.y,
            (rect.x1 - pivot.x) * scaleX + pivot.x, (rect.y1 - pivot.y) * scaleY + pivot.y};
    clampAxis(rect.x0, rect.x1, margin);
    clampAxis(rect.y0, rect.y1, margin);
}

NormPoint centreOf(const NormRect& rect)
{
    return {(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2};
}

Size atLeastOnePixel(Size size)
{
    return {std::max(size.width, 1), std::max(size.height, 1)};
}

double ratio(int numerator, int denominator)
{
    return static_cast<double>(numerator) / denominator;
}

// The largest of the four differences decides. The tolerance lets `toggleFit` recognize a frame
// despite rounding noise in the last digits.
bool nearlyEqual(const NormRect& a, const NormRect& b)
{
    return std::max({std::abs(a.x0 - b.x0), std::abs(a.y0 - b.y0), std::abs(a.x1 - b.x1),
                     std::abs(a.y1 - b.y1)}) <= 1e-12;
}

double snapToPixel(double value, int size)
{
    // For a size of 10, the value 0.26 becomes pixel border 3 and comes back as 0.3. Clamping
    // first keeps the result from 0 to 1.
    return ratio(roundToPixel(std::clamp(value, 0.0, 1.0) * size, Rounding::Nearest), size);
}

int splitToPixel(float share, int size)
{
    const auto pixel = static_cast<int>(std::floor(static_cast<float>(size) * share + 0.5f));
    // A share of 1 would give `size`, one past the last pixel, so it is cut to `size - 1`.
    return std::max(std::min(pixel, size - 1), 0);
}

float pixelToSplit(int pixel, int size)
{
    // `clamp` needs a lower bound that is not above the upper one. At a size of 20 the bounds
    // would be 10 and 9; 21 is the first size that leaves a position, pixel 10.
    if (size <= 2 * kViewBorder)
        return 0.5f;
    // In a view of 100 pixels, pixel 3 is held at 10 and stored as 0.1, and pixel 97 at 89 and
    // stored as 0.89. Storing a share lets the split move along when the view is resized.
    return static_cast<float>(std::clamp(pixel, kViewBorder, size - kViewBorder - 1)) /
           static_cast<float>(size);
}

} // namespace

double ViewTransform::Geometry::getZoom() const
{
    // The width alone decides. Half of an image 2000 pixels wide in a view of 500 pixels shows
    // 1000 pixels, a zoom of 0.5.
    const double shownPixels = view.rect.width() * image.width;
    return shownPixels > 1e-10 ? view.width / shownPixels : 0.0;
}

NormRect ViewTransform::Geometry::fitRect(const NormRect& area) const
{
    const double imageAspect = ratio(image.width, image.height);
    const double viewAspect = ratio(view.width, view.height);
    const NormPoint centre = centreOf(area);

    // Tries the full width of `area` first, with the height that gives both axes the same zoom. A
    // whole image of 2000 by 1000 in a square view needs a height of 2, so it shows from -0.5 to
    // 1.5 vertically.
    const double height = area.width() * imageAspect / viewAspect;
    if (height >= area.height())
        return {area.x0, centre.y - height / 2, area.x1, centre.y + height / 2};

    // The height for the full width would cut `area` off, so its height is kept and the width
    // grows instead.
    const double width = area.height() * viewAspect / imageAspect;
    return {centre.x - width / 2, area.y0, centre.x + width / 2, area.y1};
}

ViewTransform::Geometry ViewTransform::snapshot() const
{
    // The lock lasts for the copy alone. Whoever holds `geometryLock` already must use `geometry`
    // directly, as a second lock of this mutex by the same thread is undefined.
    const std::scoped_lock guard(geometryLock);
    return geometry;
}

ViewState ViewTransform::getViewRect() const
{
    return snapshot().view;
}

Size ViewTransform::getViewSize(bool exact) const
{
    const ViewState state = getViewRect();
    const int border = exact ? 0 : kViewBorder;
    return {state.width - border, state.height - border};
}

Size ViewTransform::getImageSize() const
{
    return snapshot().image;
}

bool ViewTransform::isViewSizeKnown() const
{
    return snapshot().viewSizeKnown;
}

bool ViewTransform::isImageSizeKnown() const
{
    return snapshot().imageSizeKnown;
}

double ViewTransform::getZoom() const
{
    return snapshot().getZoom();
}

NormPoint ViewTransform::viewDeltaToNorm(Point delta) const
{
    return getViewRect().viewDeltaToNorm(delta);
}

NormPoint ViewTransform::viewToNorm(Point point) const
{
    return getViewRect().viewToNorm(point);
}

NormRect ViewTransform::viewRectToNorm(const Rect& viewRect) const
{
    return getViewRect().viewRectToNorm(viewRect);
}

Point ViewTransform::normToView(NormPoint point, Rounding rounding) const
{
    return getViewRect().normToView(point, rounding);
}

Rect ViewTransform::normRectToViewRounded(const NormRect& area, Rounding first,
                                          Rounding second) const
{
    return getViewRect().normRectToViewRounded(area, first, second);
}

Rect ViewTransform::imageRectToView(const Rect& imageRect, Rounding first, Rounding second) const
{
    // One snapshot supplies both the image size and the view, so a resize on another thread cannot
    // fall between the two steps.
    const Geometry now = snapshot();
    return now.view.normRectToViewRounded(pixelRectToNorm(imageRect, now.image), first, second);
}

Point ViewTransform::imageToView(Point pixel, Rounding rounding) const
{
    return normToView(pixelsToNorm(pixel), rounding);
}

Point ViewTransform::viewToImage(Point point, Rounding rounding) const
{
    const Geometry now = snapshot();
    return normToPixels(now.view.viewToNorm(point), now.image.width, now.image.height, rounding);
}

NormPoint ViewTransform::pixelsToNorm(Point pixel) const
{
    const Size image = getImageSize();
    return {ratio(pixel.x, image.width), ratio(pixel.y, image.height)};
}

Rect ViewTransform::normRectToView(const NormRect& area) const
{
    return normRectToViewRounded(area, Rounding::Nearest, Rounding::Nearest);
}

Rect ViewTransform::normRectToImage(const NormRect& area) const
{
    const Size image = getImageSize();
    return normRectToPixels(area, image.width, image.height);
}

NormRect ViewTransform::snapRectToPixels(const NormRect& area) const
{
    const auto [width, height] = getImageSize();
    return sortRect(NormRect{snapToPixel(area.x0, width), snapToPixel(area.y0, height),
                             snapToPixel(area.x1, width), snapToPixel(area.y1, height)});
}

Point ViewTransform::getSplit(const ViewState& state) const
{
    // The shares are the present ones, but the size comes from the caller's `state`, so that the
    // split fits the other values the caller converts with it.
    const Geometry now = snapshot();
    return {splitToPixel(now.splitX, state.width), splitToPixel(now.splitY, state.height)};
}

bool ViewTransform::zoomAbout(Point pivot, double factor, double margin)
{
    // `isnormal` turns away zero, infinity, NaN and denormals, whose reciprocal would be useless
    // as a scale; negative factors need their own test.
    if (!std::isnormal(factor) || factor < 0.0)
        return false;

    const std::scoped_lock guard(geometryLock);
    const double zoom = geometry.getZoom();
    // Beyond a limit just the way back is open: from 900, a factor of 2 still leads to 1800, and
    // after that factors above 1 are refused.
    if ((factor > 1.0 && zoom > kMaxZoom) || (factor < 1.0 && zoom < kMinZoom))
        return false;

    ViewState& view = geometry.view;
    // The pivot becomes an image position while the old rectangle still holds. The factor is
    // inverted because a higher zoom shows less: 2 halves the shown extent.
    scaleAndClamp(view.rect, view.viewToNorm(pivot), 1.0 / factor, 1.0 / factor, margin);
    return true;
}

bool ViewTransform::resizeView(Size size, double margin)
{
    const std::scoped_lock guard(geometryLock);
    ViewState& view = geometry.view;
    if (size == Size{view.width, view.height})
        return false;

    // The stored size serves as a divisor here at the next resize and in the conversions, so it
    // must not be 0.
    size = atLeastOnePixel(size);
    // Growing from 500 to 1000 pixels doubles the shown extent, which keeps the zoom. The old size
    // is needed for this, so it is replaced afterwards.
    scaleAndClamp(view.rect, centreOf(view.rect), ratio(size.width, view.width),
                  ratio(size.height, view.height), margin);
    view.width = size.width;
    view.height = size.height;
    geometry.viewSizeKnown = true;
    return true;
}

bool ViewTransform::resizeImage(Size size, double margin)
{
    const std::scoped_lock guard(geometryLock);
    if (size == geometry.image)
        return false;

    size = atLeastOnePixel(size);
    NormRect& rect = geometry.view.rect;
    // The ratio is old to new, the reverse of `resizeView`: when the image grows from 1000 to 2000
    // pixels, the shown share halves and the same number of image pixels stays in view.
    scaleAndClamp(rect, centreOf(rect), ratio(geometry.image.width, size.width),
                  ratio(geometry.image.height, size.height), margin);
    geometry.image = size;
    geometry.imageSizeKnown = true;
    return true;
}

void ViewTransform::moveBy(NormPoint delta)
{
    const std::scoped_lock guard(geometryLock);
    NormRect& rect = geometry.view.rect;
    rect = {rect.x0 + delta.x, rect.y0 + delta.y, rect.x1 + delta.x, rect.y1 + delta.y};
}

void ViewTransform::toggleFit(const NormRect& region)
{
    const std::scoped_lock guard(geometryLock);
    const NormRect framed = geometry.fitRect(region);
    NormRect& rect = geometry.view.rect;
    // When the view has the frame of `region` already, the second call goes back to the whole
    // image; any other position leads to `region` first.
    rect = nearlyEqual(rect, framed) ? geometry.fitRect(NormRect{}) : framed;
}

void ViewTransform::moveSplitX(int x)
{
    const std::scoped_lock guard(geometryLock);
    geometry.splitX = pixelToSplit(x, geometry.view.width);
}

void ViewTransform::moveSplitY(int y)
{
    const std::scoped_lock guard(geometryLock);
    geometry.splitY = pixelToSplit(y, geometry.view.height);
}

} // namespace kelm
