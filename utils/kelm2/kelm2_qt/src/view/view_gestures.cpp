/*
 * Turns pointer events into moves of split lines, region edits, panning and a point for rendering
 * to follow. Each event refreshes what is hovered, advances the running drag, and ends in
 * finishEvent, which sets the cursor and remembers the position. Panning measures from that
 * remembered position, so it must be replaced only after the pan. In compare mode a left press can
 * take hold of split lines only; otherwise it begins a handle drag or a new region.
 */
#include "utils/kelm2/kelm2_qt/src/view/view_gestures.h"

#include "kelm2/core/core_members.h"
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/view/regions_gen_manager.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/history/history.h"

#include <QWidget>

#include <algorithm>

namespace kelm {
namespace {

/// A smaller drag, in view pixels, is taken for a slip of the hand.
constexpr int kSmallestNewRegion = 7;

/// The side of the pixel under `pressed` that faces away from `cursor`, so that a new region
/// starts with the pixel that the probe names there.
double pressedPixelSide(double pressed, double cursor, int size)
{
    // Without pixels, the clamp below would have an upper bound under its lower one, and the
    // division could be by zero.
    if (size <= 0)
        return pressed;

    // With 100 pixels, a press at 0.505 lies in pixel 50. A cursor to its left gives 0.51, one to
    // its right 0.50, so pixel 50 is inside either way. The clamp puts a press at 1.0 into pixel
    // 99.
    const int pixel = std::clamp(roundToPixel(pressed * size, Rounding::Down), 0, size - 1);
    return static_cast<double>(cursor < pressed ? pixel + 1 : pixel) / size;
}

} // namespace

ViewGestures::ViewGestures(CoreMembers& members, QWidget& widget, const RegionOverlay& overlay)
    : members(members), view(members.renderView), widget(widget), overlay(overlay)
{}

void ViewGestures::move(Point position, bool symmetric)
{
    updateHoveredHandle(position);
    updateSplitHover(position);

    dragSplits(position);
    if (handleDrag.isDragging())
        handleDrag.drag(view, position, symmetric);
    else if (newRegion)
        dragNewRegion(position, symmetric);

    if (panning)
        panTo(position);
    if (members.regionsGen.isFollowMouseEnabled()) {
        const Point pixel = view.viewToImage(position, Rounding::Down);
        members.regionsGen.setFollowPoint(pixel.x, pixel.y);
    }
    finishEvent(position);
}

void ViewGestures::press(Qt::MouseButton button, Point position)
{
    updateHoveredHandle(position);
    updateSplitHover(position);

    // The button test must come first, because grab starts a drag as a side effect.
    if (button == Qt::LeftButton && !grab(position) && view.isPixelInfoLocked())
        view.setLockedPosition(view.viewToNorm(position));
    if (button == Qt::MiddleButton)
        panning = true;
    finishEvent(position);
}

void ViewGestures::release(Qt::MouseButton button, Point position, bool symmetric)
{
    updateHoveredHandle(position);
    updateSplitHover(position);

    if (button == Qt::LeftButton) {
        // The pointer may have moved since the last move event, so each drag takes a final step to
        // the release position before it ends.
        dragSplits(position);
        if (handleDrag.isDragging())
            handleDrag.endDrag(view, position, symmetric);
        else if (newRegion)
            dragNewRegion(position, symmetric);

        draggedSplits = {};
        newRegion.reset();
        widget.update();
    }
    // A middle release without a press that reached this class pans nothing.
    if (button == Qt::MiddleButton && std::exchange(panning, false))
        panTo(position);
    finishEvent(position);
}

// Leaves the last position alone, so a pan in progress does not lose the distance up to the next
// move.
void ViewGestures::refreshSplitHover(Point position)
{
    updateSplitHover(position);
    updateCursor();
}

RegionActivity ViewGestures::getRegionActivity() const
{
    if (handleDrag.isDragging())
        return {.handle = handleDrag.getActiveHandle(), .dragging = true};
    // Counts as drawing from the press on, even while the new region is still too small to be set.
    return newRegion ? RegionActivity{.drawing = true} : RegionActivity{.handle = hoveredHandle};
}

void ViewGestures::updateHoveredHandle(Point position)
{
    const auto handle = RenderRegionEditor::hitTest(overlay.layoutHandles(), position);
    // In compare mode the region is not painted, so a change of handle needs no repaint there.
    if (std::exchange(hoveredHandle, handle) != handle && !isComparing())
        repaintRegion();
}

void ViewGestures::updateSplitHover(Point position)
{
    const CompareMode mode = members.history.getCompareMode();
    const int tolerance = members.userPreferences.renderView.splitHitTolerance->getValue();
    // The distance must be smaller than the tolerance: 5 accepts up to 4 pixels, and 0 makes the
    // line impossible to grab.
    hoveredSplits.vertical =
        splitsLeftFromRight(mode) && std::abs(view.getSplitX() - position.x) < tolerance;
    hoveredSplits.horizontal =
        splitsTopFromBottom(mode) && std::abs(view.getSplitY() - position.y) < tolerance;
}

/// Leaves a cursor that a plug-in has set alone, as long as no split line is near.
void ViewGestures::updateCursor()
{
    // A dragged line counts like a hovered one, so the cursor keeps its shape when the pointer
    // gets ahead of the line.
    const bool vertical = isComparing() && (hoveredSplits.vertical || draggedSplits.vertical);
    const bool horizontal = isComparing() && (hoveredSplits.horizontal || draggedSplits.horizontal);

    std::optional<Qt::CursorShape> wanted;
    if (vertical)
        wanted = horizontal ? Qt::SizeAllCursor : Qt::SplitHCursor;
    else if (horizontal)
        wanted = Qt::SplitVCursor;

    if (std::exchange(cursor, wanted) != wanted)
        wanted ? widget.setCursor(*wanted) : widget.unsetCursor();
}

void ViewGestures::finishEvent(Point position)
{
    updateCursor();
    lastPosition = position;
}

bool ViewGestures::grab(Point position)
{
    if (isComparing()) {
        // Where the two lines cross, both are hovered and move together.
        draggedSplits = hoveredSplits;
        dragSplits(position);
        return draggedSplits.vertical || draggedSplits.horizontal;
    }
    if (!view.isRenderRegionEnabled())
        return false;

    if (hoveredHandle == RenderRegionEditor::kNoHandle)
        newRegion = NewRegion{view.viewToNorm(position)};
    else
        handleDrag.beginDrag(view, hoveredHandle, position);
    repaintRegion();
    // False for a new region, which may turn out to be a mere click, so that such a press still
    // moves a locked probe.
    return handleDrag.isDragging();
}

void ViewGestures::dragSplits(Point position)
{
    if (draggedSplits.vertical)
        view.setSplitX(position.x);
    if (draggedSplits.horizontal)
        view.setSplitY(position.y);
}

void ViewGestures::dragNewRegion(Point position, bool symmetric)
{
    const NormPoint to = view.viewToNorm(position);
    const NormPoint origin = newRegion->origin;
    const Size image = view.getImageSize();
    // Symmetric drawing takes the origin as the centre: origin 0.5 and cursor 0.7 give 0.3 for the
    // opposite side.
    const NormPoint from = symmetric ? NormPoint{2 * origin.x - to.x, 2 * origin.y - to.y}
                                     : NormPoint{pressedPixelSide(origin.x, to.x, image.width),
                                                 pressedPixelSide(origin.y, to.y, image.height)};
    const NormRect region = sortRect(NormRect{from.x, from.y, to.x, to.y});

    // The snapped copy serves only the tests below; the region itself is handed over unsnapped.
    const NormRect snapped = view.snapRectToPixels(region);
    const Rect shown = view.normRectToView(snapped);
    const bool largeEnough =
        shown.width() >= kSmallestNewRegion && shown.height() >= kSmallestNewRegion;
    // The size counts only until the region has started, after which it may shrink again, though
    // never to an empty one. A plain click thus leaves the existing region as it is.
    if ((newRegion->started || largeEnough) && !view.normRectToImage(snapped).isEmpty()) {
        newRegion->started = true;
        view.setRenderRegion(region, false);
    }
}

void ViewGestures::panTo(Point position)
{
    // The sign is opposite to the pointer's movement: from 100 to 110 pans by -10.
    view.panByViewPixels({lastPosition.x - position.x, lastPosition.y - position.y});
}

void ViewGestures::repaintRegion()
{
    widget.update(overlay.regionRepaintRect(view.getRenderRegion()));
}

bool ViewGestures::isComparing() const
{
    return members.history.getCompareMode() != CompareMode::Off;
}

} // namespace kelm
