/*
 * Lays out the handles around the render region, finds the one under the mouse and turns its drag
 * into a new region. Only the left and top shapes are computed; mirroring them about the region's
 * middle gives the rest. A press records the region and the cursor, each mouse move derives a
 * region from the active handle, and the release applies one last move before the handle is
 * dropped. Layout and hit test work in view pixels, the drag in normalized coordinates.
 */
#include "kelm2/core/view/render_region_editor.h"

#include "kelm2/core/preferences/render_region_properties.h"
#include "kelm2/core/view/render_view.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kelm {

namespace {

using Handle = RenderRegionEditor::Handle;

/// The most that the centre control reaches from the centre, in view pixels.
constexpr int kMaxCentreReach = 10;

/// Zoomed in, a region's corners lie far outside the view. Within these no sum overflows.
constexpr int kMaxCoordinate = 1 << 27;
// Limits the distance, thickness and hit tolerance, so that together they add little to a
// coordinate.
constexpr int kMaxPreference = 1 << 16;

// The edges that follow the cursor while a handle is dragged; a corner moves two.
struct MovedEdges {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
};

/// By handle, up to the last corner.
constexpr MovedEdges kMovedEdges[] = {
    {.left = true},
    {.right = true},
    {.top = true},
    {.bottom = true},
    {.left = true, .top = true},
    {.right = true, .bottom = true},
    {.top = true, .right = true},
    {.left = true, .bottom = true},
};
// This checks the number of rows, not their order: the rows must follow HandleId, or a handle
// would move the wrong edges.
static_assert(std::size(kMovedEdges) == RenderRegionEditor::kBottomLeft + 1,
              "one row for each handle that resizes");

// Negative values pass within the bound, so a handle distance below zero puts the bars inside the
// frame.
int limit(int value, int bound)
{
    return std::clamp(value, -bound, bound);
}

// The fraction is cut off: a ratio of 0.25 of 50 pixels gives 12. The bound is the widest that a
// limited frame can be.
int shareOf(int length, const PropertyFloat* ratio)
{
    const float share = ratio->getValue() * static_cast<float>(length);
    return limit(roundToPixel(share, Rounding::TowardZero), 2 * kMaxCoordinate);
}

Rect grow(const Rect& rect, int left, int top, int right, int bottom)
{
    return {rect.x0 - left, rect.y0 - top, rect.x1 + right, rect.y1 + bottom};
}

/// Applies `change` to each rectangle that the handle uses.
template <class Change>
Handle transformed(Handle handle, Change change)
{
    for (Rect* rect : {&handle.draw[0], &handle.draw[1], &handle.hit[0], &handle.hit[1]}) {
        // Unused rectangles must stay all zero; mirrored in a region from 100 to 300, one would
        // land at x = 400. Mirroring also swaps the two sides, which sortRect puts right.
        if (*rect != Rect{})
            *rect = sortRect(change(*rect));
    }
    return handle;
}

/// About the middle of `region`.
Handle mirrorX(const Handle& handle, const Rect& region)
{
    // Subtracting from the sum avoids halving, so odd widths mirror exactly. In a region from 100
    // to 300 a bar from 90 to 96 becomes 304 to 310, with the same gap of 4.
    const int sum = region.x0 + region.x1;
    return transformed(handle, [=](Rect r) { return Rect{sum - r.x0, r.y0, sum - r.x1, r.y1}; });
}

Handle mirrorY(const Handle& handle, const Rect& region)
{
    const int sum = region.y0 + region.y1;
    return transformed(handle, [=](Rect r) { return Rect{r.x0, sum - r.y0, r.x1, sum - r.y1}; });
}

/// The handles on the left and on the top of a region; the others are their mirror images.
class HandleShapes {
public:
    // The initializers of reach and inward read distance, so distance must stay declared before
    // them.
    HandleShapes(const RenderRegionProperties& preferences, const Rect& region)
        : region(region),
          centre{(region.x0 + region.x1) / 2, (region.y0 + region.y1) / 2},
          distance(limit(preferences.handleDistance->getValue(), kMaxPreference)),
          reach(distance + limit(preferences.handleThickness->getValue(), kMaxPreference)),
          outward(limit(preferences.handleHitTolerance->getValue(), kMaxPreference)),
          inward(std::max(distance, 0)),
          corner{shareOf(region.width(), preferences.handleCornerRatio),
                 shareOf(region.height(), preferences.handleCornerRatio)},
          middle{shareOf(region.width(), preferences.handleMiddleRatio),
                 shareOf(region.height(), preferences.handleMiddleRatio)},
          moveWidth(shareOf(region.width(), preferences.handleMoveRatio))
    {}

    Handle left() const
    {
        // With distance 4, thickness 6 and tolerance 5, a region starting at x = 100 gets a bar
        // from 90 to 96 and a hit area from 85 to 100, right up to the frame.
        const int top = centre.y - middle.height / 2;
        const Rect bar{region.x0 - reach, top, region.x0 - distance, top + middle.height};
        return {{bar}, {grow(bar, outward, 0, inward, 0)}};
    }

    Handle top() const { return topBar(centre.x, middle.width); }

    Handle topLeft() const
    {
        const int x = region.x0;
        const int y = region.y0;
        // The two bars form an L. The upright one starts where the level one ends, so they do not
        // overlap when drawn; their hit areas may, as either counts.
        const Rect across{x - reach, y - reach, x + corner.width, y - distance};
        const Rect down{x - reach, y - distance, x - distance, y + corner.height};
        return {
            {across, down},
            {grow(across, outward, outward, 0, inward), grow(down, outward, outward, inward, 0)}};
    }

    /// Each lies halfway between a corner and the top handle.
    Handle moveBars() const
    {
        // The gap runs from the end of the corner bar to the start of the top bar. With x0 = 100,
        // corner 40, centre 200 and middle 60 that is 140 to 170, so the bar is centred on 155.
        const int gapCentre = (region.x0 + corner.width + centre.x - middle.width / 2) / 2;
        const Handle first = topBar(gapCentre, moveWidth);
        const Handle second = mirrorX(first, region);
        return {{first.draw[0], second.draw[0]}, {first.hit[0], second.hit[0]}};
    }

    Handle moveCentre() const
    {
        // A quarter of the shorter side, at most 10, plus twice the tolerance: a region 24 wide
        // and 200 high with tolerance 3 gives 6 + 6 = 12 each way. Nothing is drawn.
        const int half =
            std::min({region.width() / 4, region.height() / 4, kMaxCentreReach}) + 2 * outward;
        return {{}, {Rect{centre.x - half, centre.y - half, centre.x + half, centre.y + half}}};
    }

private:
    Handle topBar(int centreX, int width) const
    {
        const int x = centreX - width / 2;
        // The right side is taken from x, not from the centre, so an odd width is kept whole.
        const Rect bar{x, region.y0 - reach, x + width, region.y0 - distance};
        return {{bar}, {grow(bar, 0, outward, 0, inward)}};
    }

    const Rect region;
    const Point centre;
    const int distance; ///< From the frame to the near side of a bar.
    const int reach;    ///< From the frame to its far side.
    const int outward;  ///< How far a hit area reaches beyond its bar, away from the frame.
    // The gap between bar and frame, or zero when the bar lies inside the frame.
    const int inward;
    // The lengths of the bars: width for those along the top, height for those along the side.
    const Size corner;
    const Size middle;
    const int moveWidth;
};

// Keeps the range inside 0 to 1 without changing its length. For 0.25 to 0.5, a shift of 0.75 is
// cut to 0.5 and one of -0.5 to -0.25.
double limitShift(double shift, double low, double high)
{
    return shift > 1.0 - high ? 1.0 - high : std::max(shift, -low);
}

/// Sets a range about `centre` that reaches `cursor`, as far as the image allows.
void spanAbout(double centre, double cursor, double onePixel, double& low, double& high)
{
    // The nearer border limits both sides alike: centre 0.7 with the cursor at 0.2 gives 0.4 to
    // 1.0. The lower bound keeps the range from collapsing when the cursor is on the centre.
    const double half =
        std::max(onePixel, std::min({std::abs(cursor - centre), centre, 1 - centre}));
    low = centre - half;
    high = centre + half;
}

} // namespace

RenderRegionEditor::Handles
RenderRegionEditor::layoutHandles(const RenderRegionProperties& preferences, const Rect& region)
{
    const Rect frame{limit(region.x0, kMaxCoordinate), limit(region.y0, kMaxCoordinate),
                     limit(region.x1, kMaxCoordinate), limit(region.y1, kMaxCoordinate)};
    const HandleShapes shapes(preferences, frame);

    Handles handles;
    handles[kLeft] = shapes.left();
    handles[kRight] = mirrorX(handles[kLeft], frame);
    handles[kTop] = shapes.top();
    handles[kBottom] = mirrorY(handles[kTop], frame);
    handles[kTopLeft] = shapes.topLeft();
    handles[kTopRight] = mirrorX(handles[kTopLeft], frame);
    handles[kBottomRight] = mirrorY(handles[kTopRight], frame);
    handles[kBottomLeft] = mirrorY(handles[kTopLeft], frame);

    // Just one of the two move handles is filled in; the preference decides which.
    if (preferences.regionCenterMove->getValue())
        handles[kMoveCentre] = shapes.moveCentre();
    else
        handles[kMoveBars] = shapes.moveBars();
    return handles;
}

RenderRegionEditor::HandleId RenderRegionEditor::hitTest(const Handles& handles, Point point)
{
    // The first match wins, so where hit areas overlap an edge goes before a corner and resizing
    // before moving. A miss yields the array's size, which is kNoHandle.
    const auto found = std::ranges::find_if(handles, [&](const Handle& handle) {
        return handle.hit[0].contains(point) || handle.hit[1].contains(point);
    });
    return static_cast<HandleId>(found - handles.begin());
}

Rect RenderRegionEditor::getHandleBounds(const Handles& handles, HandleId id)
{
    if (id >= kNoHandle)
        return {};

    const auto& [first, second] = handles[id].draw;
    // Joining with an all-zero rectangle would stretch the bounds to the view's origin.
    if (second.isEmpty())
        return first;
    return {std::min(first.x0, second.x0), std::min(first.y0, second.y0),
            std::max(first.x1, second.x1), std::max(first.y1, second.y1)};
}

void RenderRegionEditor::beginDrag(const RenderView& view, HandleId handle, Point cursor)
{
    // A press beside all handles starts no drag, and drag then returns at once.
    dragging = handle != kNoHandle;
    activeHandle = handle;
    start = view.getRenderRegion();
    origin = view.viewToNorm(cursor);
}

void RenderRegionEditor::drag(RenderView& view, Point cursor, bool symmetric) const
{
    if (activeHandle == kNoHandle)
        return;

    const NormPoint position = view.viewToNorm(cursor);
    const NormPoint onePixel = view.pixelsToNorm({1, 1});

    // Resizing starts from the present region, moving from the one at the press.
    NormRect region = view.getRenderRegion();
    if (activeHandle == kMoveBars || activeHandle == kMoveCentre)
        region = moveRegion(position);
    else if (symmetric)
        region = resizeAboutCentre(region, position, onePixel);
    else
        region = moveEdges(region, position, onePixel);

    // A region that would snap to no image pixel is dropped, and the view keeps its last one.
    // While dragging is true, the flag keeps the host from being told.
    if (!view.normRectToImage(view.snapRectToPixels(region)).isEmpty())
        view.setRenderRegion(region, dragging);
}

void RenderRegionEditor::endDrag(RenderView& view, Point cursor, bool symmetric)
{
    // Cleared before the last drag so that the host hears of it; the handle is reset only
    // afterwards, because drag does nothing without one.
    dragging = false;
    drag(view, cursor, symmetric);
    activeHandle = kNoHandle;
}

NormRect RenderRegionEditor::moveRegion(NormPoint cursor) const
{
    // Measured from the press rather than from the last move, so the pixel snapping of earlier
    // moves does not add up.
    const double dx = limitShift(cursor.x - origin.x, start.x0, start.x1);
    const double dy = limitShift(cursor.y - origin.y, start.y0, start.y1);
    return {start.x0 + dx, start.y0 + dy, start.x1 + dx, start.y1 + dy};
}

NormRect RenderRegionEditor::resizeAboutCentre(NormRect region, NormPoint cursor,
                                               NormPoint onePixel) const
{
    // The table has no rows for the move handles, which drag deals with before it comes here.
    const MovedEdges& moved = kMovedEdges[activeHandle];
    // Left and right act alike, as only the cursor's distance from the centre counts. The centre
    // is that of the region at the press, so it stays put during the drag.
    if (moved.left || moved.right)
        spanAbout((start.x0 + start.x1) / 2, cursor.x, onePixel.x, region.x0, region.x1);
    if (moved.top || moved.bottom)
        spanAbout((start.y0 + start.y1) / 2, cursor.y, onePixel.y, region.y0, region.y1);
    return region;
}

NormRect RenderRegionEditor::moveEdges(const NormRect& region, NormPoint cursor,
                                       NormPoint onePixel) const
{
    const MovedEdges& moved = kMovedEdges[activeHandle];
    // An edge stops one pixel short of the opposite one instead of crossing it: with x1 = 0.6 and
    // a pixel of 0.01, dragging the left edge to 0.8 leaves it at 0.59.
    return {moved.left ? std::min(region.x1 - onePixel.x, cursor.x) : region.x0,
            moved.top ? std::min(region.y1 - onePixel.y, cursor.y) : region.y0,
            moved.right ? std::max(region.x0 + onePixel.x, cursor.x) : region.x1,
            moved.bottom ? std::max(region.y0 + onePixel.y, cursor.y) : region.y1};
}

} // namespace kelm
