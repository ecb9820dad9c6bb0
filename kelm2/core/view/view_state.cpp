/*
 * Converts between view pixels, image pixels and normalized coordinates, in which the image spans
 * 0 to 1 on each axis. Conversions to pixels end in `roundToPixel`, so they share its tolerance
 * and its limits. The way back is plain arithmetic in doubles. Nothing here locks or stores
 * anything.
 */
#include "kelm2/core/view/view_state.h"

#include <algorithm>
#include <cmath>

namespace kelm {

namespace {

constexpr double kSnapDistance = 1e-9;

/// Leaves room for the difference of two coordinates in an int.
constexpr double kCoordinateLimit = 1e9;

} // namespace

int roundToPixel(double value, Rounding rounding)
{
    // NaN has to go first: it would pass through `clamp` unchanged, and its cast to int is
    // undefined.
    if (std::isnan(value))
        return 0;

    // Infinity ends at the limit too. Two limits are at most 2,000,000,000 apart, which is below
    // the int maximum of 2,147,483,647.
    value = std::clamp(value, -kCoordinateLimit, kCoordinateLimit);
    switch (rounding) {
    case Rounding::Down:
        // 2.9999999999 gives 3 here, where a bare `floor` would give 2.
        return static_cast<int>(std::floor(value + kSnapDistance));
    case Rounding::Up:
        return static_cast<int>(std::ceil(value - kSnapDistance));
    case Rounding::Nearest:
        // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
        return static_cast<int>(std::floor(value + 0.5 + kSnapDistance));
    default:
        // Cuts towards zero, so the nudge has to point away from it: -2.9999999999 gives -3.
        return static_cast<int>(value + std::copysign(kSnapDistance, value));
    }
}

Point normToPixels(NormPoint point, int width, int height, Rounding rounding)
{
    return {roundToPixel(width * point.x, rounding), roundToPixel(height * point.y, rounding)};
}

Rect normRectToPixels(const NormRect& area, int width, int height)
{
    const Point first = normToPixels({area.x0, area.y0}, width, height, Rounding::Nearest);
    const Point second = normToPixels({area.x1, area.y1}, width, height, Rounding::Nearest);
    return sortRect(Rect{first.x, first.y, second.x, second.y});
}

NormRect pixelRectToNorm(const Rect& pixels, Size size)
{
    const double width = size.width;
    const double height = size.height;
    return sortRect(
        NormRect{pixels.x0 / width, pixels.y0 / height, pixels.x1 / width, pixels.y1 / height});
}

NormPoint ViewState::viewDeltaToNorm(Point delta) const
{
    // The cast comes before the division, which would otherwise drop the fraction. A delta of 1 in
    // a view 4 pixels wide that shows 0.5 of the image gives 0.125.
    return {static_cast<double>(delta.x) / width * rect.width(),
            static_cast<double>(delta.y) / height * rect.height()};
}

NormPoint ViewState::viewToNorm(Point point) const
{
    const NormPoint offset = viewDeltaToNorm(point);
    return {rect.x0 + offset.x, rect.y0 + offset.y};
}

NormRect ViewState::viewRectToNorm(const Rect& viewRect) const
{
    const NormPoint first = viewToNorm({viewRect.x0, viewRect.y0});
    const NormPoint second = viewToNorm({viewRect.x1, viewRect.y1});
    return sortRect(NormRect{first.x, first.y, second.x, second.y});
}

Point ViewState::normToView(NormPoint point, Rounding rounding) const
{
    // The place within the shown part, 0 at its left or top edge and 1 at the other. It is not
    // limited, so points outside the view get pixels below 0 or beyond its size.
    const NormPoint share{(point.x - rect.x0) / rect.width(), (point.y - rect.y0) / rect.height()};
    return normToPixels(share, width, height, rounding);
}

Rect ViewState::normRectToViewRounded(const NormRect& area, Rounding first, Rounding second) const
{
    const Point a = normToView({area.x0, area.y0}, first);
    const Point b = normToView({area.x1, area.y1}, second);
    return sortRect(Rect{a.x, a.y, b.x, b.y});
}

Rect ViewState::getCoveredPixels(const NormRect& area) const
{
    // Rounding both corners up makes neighbouring areas meet without gap or overlap: 1.3 to 2.6
    // covers pixel 2, and 2.6 to 3.9 covers pixel 3.
    const Point a = normToView({area.x0, area.y0}, Rounding::Up);
    const Point b = normToView({area.x1, area.y1}, Rounding::Up);
    const Rect covered{a.x, a.y, b.x, b.y};
    // An area that holds no pixel corner, such as 1.2 to 1.7, rounds to 2 and 2 and is replaced by
    // zeros.
    return covered.isEmpty() ? Rect{} : covered;
}

} // namespace kelm
