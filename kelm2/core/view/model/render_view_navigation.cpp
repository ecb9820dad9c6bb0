// The render view's zoom, pan, render region and compare split.
#include "kelm2/core/view/render_view.h"

#include "kelm2/core/core_members.h"
#include "kelm2/core/display/image_cache_update_proc.h"
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/history/history.h"

#include <algorithm>

namespace kelm {

namespace {

// Turns requests to zoom, pan, resize, set the render region or move the compare split into
// changes of the view state, and then tells those who depend on it. Zoom calls meet in applyZoom
// and pan calls in pan; both lead to announceViewChange, which asks for a full update before
// notifying the observers. Resizing and zooming announce only when the state reports a change,
// while a pan does so each time. The render region and the split have their own notifications.
constexpr double kMinZoomFactor = 0.001;

} // namespace

double RenderView::getOutsideMargin() const
{
    return members.userPreferences.renderView.outsideMargin->getValue();
}

Point RenderView::getViewCentre() const
{
    const Size size = getViewSize(true);
    return {size.width / 2, size.height / 2};
}

void RenderView::announceViewChange(bool dropRunningPass)
{
    updateProc->requestFullUpdate(dropRunningPass);
    notify(&RenderViewObserver::onViewChanged);
}

void RenderView::setViewSize(int width, int height)
{
    if (!resizeView({width, height}, getOutsideMargin()))
        return;

    announceViewChange(false);
    // The host gets at least 1 on each axis: a view of 0 by 300 is reported as 1 by 300.
    members.sendToHost(HostCommand::ViewResized, std::max(width, 1), std::max(height, 1));
}

void RenderView::setImageSize(int width, int height)
{
    if (!resizeImage({width, height}, getOutsideMargin()))
        return;

    announceViewChange(false);
    notify(&RenderViewObserver::onImageSizeChanged, std::max(width, 1), std::max(height, 1));
}

void RenderView::applyZoom(Point pivot, double factor)
{
    if (members.userPreferences.renderView.zoomOnSplit->getValue()) {
        const CompareMode mode = members.history.getCompareMode();
        // Moves the pivot onto the split on each axis that has one, so the zoom is centred there
        // instead of at the given point.
        if (mode == CompareMode::Horizontal || mode == CompareMode::Quadrants)
            pivot.x = getSplitX();
        if (mode == CompareMode::Vertical || mode == CompareMode::Quadrants)
            pivot.y = getSplitY();
    }

    if (zoomAbout(pivot, factor, getOutsideMargin()))
        announceViewChange(false);
}

void RenderView::zoomAt(Point pivot, double factor)
{
    // Also drops zero, negative and NaN factors, none of which pass this comparison.
    if (factor >= kMinZoomFactor)
        applyZoom(pivot, factor);
}

void RenderView::zoomInAt(Point pivot)
{
    zoomAt(pivot, members.userPreferences.renderView.zoomMultiplier->getValue());
}

void RenderView::zoomOutAt(Point pivot)
{
    zoomAt(pivot, 1.0 / members.userPreferences.renderView.zoomMultiplier->getValue());
}

void RenderView::setZoom(double zoom)
{
    // applyZoom takes a factor, not a target: going from zoom 0.5 to 2 passes 4. The lower limit
    // in zoomAt does not apply here.
    applyZoom(getViewCentre(), zoom / getZoom());
}

void RenderView::zoomIn()
{
    zoomInAt(getViewCentre());
}

void RenderView::zoomOut()
{
    zoomOutAt(getViewCentre());
}

void RenderView::pan(NormPoint delta)
{
    moveBy(delta);
    announceViewChange(true); // The picture must follow the mouse.
}

void RenderView::panByViewPixels(Point delta)
{
    pan(viewDeltaToNorm(delta));
}

void RenderView::panByImagePixels(Point delta)
{
    pan(pixelsToNorm(delta));
}

void RenderView::fitToView()
{
    const NormRect region = getRenderRegion();
    if (region.isEmpty() || !isRenderRegionEnabled())
        return;

    toggleFit(region);
    announceViewChange(false);
}

void RenderView::setRenderRegion(const NormRect& region, bool noHost)
{
    // Kept for the observers, as the properties are overwritten below.
    const NormRect oldRegion = getRenderRegion();
    const NormRect snapped = snapRectToPixels(region);
    renderRegionX0->setValue(snapped.x0);
    renderRegionY0->setValue(snapped.y0);
    renderRegionX1->setValue(snapped.x1);
    renderRegionY1->setValue(snapped.y1);

    notify(&RenderViewObserver::onRenderRegionChanged, oldRegion, snapped);
    if (!noHost)
        members.sendToHost(HostCommand::RenderRegionChanged);
}

void RenderView::onRenderRegionSwitched()
{
    const bool enabled = isRenderRegionEnabled();
    notify(&RenderViewObserver::onRenderRegionEnabled, enabled);
    // With an empty region only the observers hear of the switch, not the host.
    if (!getRenderRegion().isEmpty())
        members.sendToHost(HostCommand::RenderRegionSwitched, enabled);
}

void RenderView::setSplitX(int x)
{
    const int before = getSplitX();
    moveSplitX(x);
    // Read back, since the split may not settle on x itself. A move from 100 to 140 redraws 100 to
    // 141, which takes in both the old and the new line.
    const int after = getSplitX();
    onSplitMoved({std::min(before, after), 0, std::max(before, after) + 1, getViewRect().height});
}

void RenderView::setSplitY(int y)
{
    const int before = getSplitY();
    moveSplitY(y);
    const int after = getSplitY();
    onSplitMoved({0, std::min(before, after), getViewRect().width, std::max(before, after) + 1});
}

void RenderView::onSplitMoved(const Rect& area)
{
    // The pixel being read out may now belong to another compare image.
    refreshPixelInfo();
    notify(&RenderViewObserver::onRedrawNeeded, false, area);
    updateProc->requestRecompose();
}

Rect RenderView::getCompareSlotRect(int slot) const
{
    // One state serves for both size and split, so the two match even if the view changes
    // meanwhile.
    const ViewState state = getViewRect();
    const Point split = getSplit(state);
    return History::getCompareRect({0, 0, state.width, state.height}, split.x, split.y,
                                   members.history.getCompareMode(), slot);
}

} // namespace kelm
