/*
 * Applies edits to the selected points of one curve at a time, and works out from a whole scene
 * what the pointer is over and which range the view should show. The edits answer whether they
 * found something to act on, from which the canvas decides whether to report a change or drop its
 * undo entry. Undo, repainting and signals are left to the caller. Hovering writes its result into
 * the scene as pick, hovered channel and marker, on which later drags and commands build, while
 * the range functions only return a box.
 */
#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_editing.h"

#include <algorithm>
#include <cfloat>

namespace kelm {
namespace {

// The share of the range added on each side. The divisor in getRangeAroundSelection depends on it:
// curves of width 1 get a view of width 1.1, whose margin of 0.05 is 1.1 / 22. Change both
// together.
constexpr float kViewMargin = 0.05f;

Box2d including(const Box2d& box, Vector2d point)
{
    return {{std::min(box.min.x, point.x), std::min(box.min.y, point.y)},
            {std::max(box.max.x, point.x), std::max(box.max.y, point.y)}};
}

/// An end point whose outer handle has no direction gets the mirror of its inner one.
void setPointType(BezierFunction& curve, int index, PointType type)
{
    curve.setPointType(index, type, kEditorFlags);
    if (index != 0 && index != curve.getPointCount() - 1)
        return;

    BezierPoint& point = curve.editPoint(index);
    const auto isUnset = [&point](Vector2d handle) {
        return TUtils::Bezier::isNegligible(point.centre.x * handle.x + point.centre.y * handle.y);
    };
    if (isUnset(point.left))
        point.left = -point.right;
    if (isUnset(point.right))
        point.right = -point.left;
}

// Walks by index, so the action must not add or remove points. The answer tells whether anything
// is selected, not whether the action changed it.
template <class Action>
bool forEachSelected(BezierFunction& curve, Action action)
{
    for (int index = 0; index < curve.getPointCount(); ++index) {
        if (curve.getPoint(index).isSelected())
            action(index);
    }
    return curve.getSelectedCount() > 0;
}

/// `onCurve` is the pointer moved onto the curve when only one is shown. A point under the pointer
/// itself comes first, since where the curve is steep the place below the pointer can be nearer to
/// another point.
std::optional<CurvePick> findPick(const CurveScene& scene, int channel, Vector2d pointer,
                                  Vector2d onCurve, float best)
{
    const BezierFunction& curve = scene.curve(channel);
    for (const Vector2d probe : {pointer, onCurve}) {
        if (const int index = curve.hitTest(probe.x, probe.y); index >= 0) {
            const Vector2d offset = curve.getPoint(index).centre - pointer;
            if (Vector2d{offset.x, offset.y * curve.getHitScale().y}.length() < best)
                return CurvePick{channel, index};
        }
    }

    // Handles are tried only when neither probe found a point near enough. They are stored
    // relative to their point, hence the sums; at equal distance the right one wins.
    if (const int index = curve.hitTest(pointer.x, pointer.y, true); index >= 0) {
        const BezierPoint& point = curve.getPoint(index);
        const float toLeft = (point.centre + point.left - pointer).length();
        const float toRight = (point.centre + point.right - pointer).length();
        if (std::min(toLeft, toRight) < best)
            return CurvePick{channel, index,
                             toRight <= toLeft ? PointSelection::RightHandle
                                               : PointSelection::LeftHandle};
    }
    return std::nullopt;
}

} // namespace

bool setSelectedPointsType(BezierFunction& curve, PointType type)
{
    return forEachSelected(curve, [&](int index) { setPointType(curve, index, type); });
}

bool resetSelectedTangents(BezierFunction& curve)
{
    return forEachSelected(curve, [&](int index) {
        // Becoming smooth gives a point the default handles.
        const PointType type = curve.getPoint(index).type;
        // A point that is smooth already would not become so, hence the detour through Broken. The
        // last call restores the former type and also serves the outer handles of end points.
        curve.setPointType(index, PointType::Broken, kEditorFlags);
        curve.setPointType(index, PointType::Smooth, kEditorFlags);
        setPointType(curve, index, type);
    });
}

bool deleteSelectedPoints(BezierFunction& curve)
{
    bool removed = false;
    // Each removal shifts the later indices, so the first selected one is looked up afresh. The
    // loop relies on the selected count falling with each call, even if removePoint answers false.
    while (curve.getSelectedCount() > 0)
        removed |= curve.removePoint(curve.getSelectedIndex(0), kEditorFlags);
    return removed;
}

void selectAllPoints(BezierFunction& curve, bool withEnds)
{
    curve.selectInRect(curve.getRange().min, curve.getRange().max, true);
    if (!withEnds) {
        curve.setSelection(0, PointSelection::None);
        curve.setSelection(curve.getPointCount() - 1, PointSelection::None);
    }
}

// The points stay selected, but as a whole, so that no handle is left held once the pointer is
// free.
void releaseHandles(BezierFunction& curve)
{
    forEachSelected(curve, [&](int index) { curve.setSelection(index, PointSelection::Centre); });
}

// Always returns the index of a point. The height is limited to the domain: with a top of 1, a y
// of 1.2 becomes 1.
int addPoint(BezierFunction& curve, Vector2d place)
{
    const Box2d domain = curve.getRange();
    const float y = std::max(std::min(place.y, domain.max.y), domain.min.y);
    if (const BezierPoint* added =
            curve.insertPoint(place.x, y, PointType::Automatic, kEditorFlags))
        return curve.indexOf(added);

    // No point was inserted, so an end is moved to the place instead. In a domain from 0 to 1, x =
    // -0.2 moves the first point and x = 1.3 the last.
    const int end = place.x >= domain.min.x ? curve.getPointCount() - 1 : 0;
    curve.movePoint(end, place.x, y, kEditorFlags);
    return end;
}

void findHovered(CurveScene& scene, Vector2d pointer)
{
    scene.pick.reset();
    scene.hoveredChannel.reset();
    scene.marker.reset();

    const std::vector<int> channels = scene.shownChannels();
    float best = FLT_MAX;
    for (const int channel : channels) {
        const BezierFunction& curve = scene.curve(channel);
        const Vector2d below{pointer.x, curve.evaluate(pointer.x)};
        // With a single curve the probe lies on it, so the distance is 0 and the marker follows
        // the pointer at any height. With several, the pointer must come within twice the hit
        // tolerance of a curve.
        const Vector2d probe = channels.size() == 1 ? below : pointer;
        const float distance = std::abs((probe.y - below.y) * curve.getHitScale().y);

        if (const auto pick = findPick(scene, channel, pointer, probe, best)) {
            scene.pick = pick;
            scene.hoveredChannel = channel;
        } else if (!scene.pick && distance < 2 * curve.getHitTolerance() && distance < best) {
            scene.hoveredChannel = channel;
            scene.marker = below;
            best = distance;
        }
    }
}

Box2d getFittingRange(const CurveScene& scene)
{
    // Starts inside out, so that the first bounds replace it entirely.
    Box2d bounds{{FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX}};
    for (const int channel : scene.shownChannels()) {
        const Box2d own = scene.curve(channel).getBounds();
        bounds = including(including(bounds, own.min), own.max);
    }

    const Vector2d margin = (bounds.max - bounds.min) * kViewMargin;
    return {bounds.min - margin, bounds.max + margin};
}

Box2d getRangeAroundSelection(const CurveScene& scene)
{
    // With nothing selected this stays inside out, both comparisons below fail, and the view comes
    // back unchanged.
    Box2d selected{{FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX}};
    Box2d range = scene.view.getRange();

    // The margin of a fitted view, less a little so that rounding alone never widens that.
    const Vector2d nearness = (range.max - range.min) / 22.01f;
    const Box2d safe{range.min + nearness, range.max - nearness};

    for (const int channel : scene.shownChannels()) {
        for (const BezierPoint& point : scene.curve(channel).getPoints()) {
            if (point.isSelected()) {
                selected = including(selected, point.centre);
                range = including(range, point.centre);
            }
        }
    }

    const Vector2d margin = (range.max - range.min) * kViewMargin;
    for (const auto axis : {&Vector2d::x, &Vector2d::y}) {
        // Only a side that a selected point crosses or nearly touches is widened; the range never
        // shrinks. In a view from 0 to 1, a point at 1.2 gives 0 to 1.26, and one at 0.97 gives 0
        // to 1.05.
        if (selected.min.*axis < safe.min.*axis)
            range.min.*axis -= margin.*axis;
        if (selected.max.*axis > safe.max.*axis)
            range.max.*axis += margin.*axis;
    }
    return range;
}

} // namespace kelm
