// The curve canvas under the mouse, and under the pixel picker.
#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_canvas.h"

#include "utils/kelm2/kelm2_qt/src/common/wheel_delta.h"
#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_editing.h"

#include <QMouseEvent>

namespace kelm {
namespace {

// In pixels. It caps the distance that applyAxisLock derives from the font, so that a large font
// does not make the lock sluggish.
constexpr int kLongestLockThreshold = 10;

} // namespace

// Works out the mode from `buttons`, the pick and the modifiers, so `buttons` and `lastPointer`
// must be up to date before the call. Shift and Alt count only when held alone: with the left
// button and no pick, Shift pans, but Ctrl+Shift selects a region.
void TovanQtCurveWidget::updateInteractionMode(Qt::KeyboardModifiers modifiers)
{
    const bool left = buttons & Qt::LeftButton;
    const bool shift = modifiers == Qt::ShiftModifier;
    const bool alt = modifiers == Qt::AltModifier;

    const Mode before = mode;
    mode.panning = !hasBehavior(kFixedUnitView) &&
                   ((buttons & Qt::MiddleButton) || (left && shift && !scene.pick));
    mode.dragging = left && scene.pick;
    mode.selectingRegion = left && !shift && !scene.pick;
    mode.rightDrag = alt && (buttons & Qt::RightButton);
    mode.modifiers = modifiers;

    if (mode.dragging)
        setCursor(Qt::SizeAllCursor);
    else
        setCursor(mode.panning ? Qt::OpenHandCursor : Qt::ArrowCursor);

    // The view widens towards the selected points only between drags. During one, a changing view
    // would put a different value under a pointer that has not moved.
    if (!mode.dragging && !markerDragOrigin) {
        scene.movingPoints = false;
        setViewRange(getRangeAroundSelection(scene));
    }

    // The band starts only on the change into this mode, so a key pressed halfway does not restart
    // it. It ends as soon as the mode does, be it by releasing the button or by pressing Shift,
    // and the modifiers stored above decide whether it replaces the selection.
    if (mode.selectingRegion && !before.selectingRegion)
        scene.rubberBand = QRect(lastPointer, lastPointer);
    if (!mode.selectingRegion && scene.rubberBand)
        finishRegionSelection();

    if (!alt || mode.rightDrag != before.rightDrag)
        releaseAxisLock();
    // Only now, since releaseAxisLock needs to know whether a lock was in force. The next movement
    // chooses its axis anew.
    axisLock.reset();

    // The movements of one drag are merged into one undo step. Ending the merge when the mode
    // changes gives the next drag a step of its own.
    if (mode != before)
        closeMerge();
    update();
}

/// A point that the lock has held back gets the pointer back.
void TovanQtCurveWidget::releaseAxisLock()
{
    // A drag puts the point where the pointer is, so without this jump the next free movement
    // would throw the point to wherever the pointer had strayed along the blocked axis. Held
    // handles are left out.
    if (axisLock && scene.pick && scene.pickedPoint().selection == PointSelection::Centre)
        QCursor::setPos(mapToGlobal(scene.view.toPixel(scene.pickedPoint().centre)));
}

/// False while the pointer has not yet moved far enough to choose an axis.
bool TovanQtCurveWidget::applyAxisLock(QPointF& position, QPointF reference)
{
    if (mode.modifiers != Qt::AltModifier && !hasBehavior(kAlwaysLockAxis))
        return true;

    if (!axisLock) {
        // The threshold is the width of a dash, but at most 10 pixels. If it is 7, a movement by
        // (8, 3) locks horizontally and one by (3, 8) vertically. The horizontal test comes first,
        // so (8, 12) locks horizontally too.
        const int threshold =
            std::min(QFontMetrics(fixedFont()).horizontalAdvance('-'), kLongestLockThreshold);
        if (std::abs(position.x() - reference.x()) > threshold)
            axisLock = Qt::Horizontal;
        else if (std::abs(position.y() - reference.y()) > threshold)
            axisLock = Qt::Vertical;
        else
            return false;
        setCursor(axisLock == Qt::Horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    }

    // The blocked coordinate is taken from the reference: with a horizontal lock, position (120,
    // 57) and reference (100, 50) give (120, 50).
    axisLock == Qt::Horizontal ? position.setY(reference.y()) : position.setX(reference.x());
    return true;
}

void TovanQtCurveWidget::mousePressEvent(QMouseEvent* event)
{
    // Both are set first because updateInteractionMode reads the buttons and starts the rubber
    // band at lastPointer.
    buttons = event->buttons();
    lastPointer = event->pos();
    updateInteractionMode(event->modifiers());

    // Pressing a point that is already selected keeps the selection, so that a whole group can be
    // dragged. Pressing an unselected one, or empty space, starts a new selection, except with
    // Ctrl; in empty space a pan or the right button leaves it alone too. The picked point is
    // selected only after this, or it would be cleared again.
    const bool startsAfresh =
        scene.pick ? !scene.pickedPoint().isSelected() && mode.modifiers != Qt::ControlModifier
                   : !mode.panning && !(buttons & Qt::RightButton) &&
                         mode.modifiers != Qt::ControlModifier;
    if (startsAfresh)
        deselectAll();

    if (scene.pick) {
        pushState(UndoAction::SelectPoints, true);
        scene.curve(scene.pick->channel).setSelection(scene.pick->index, scene.pick->part);
    }
}

void TovanQtCurveWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Read before updateInteractionMode works out rightDrag from the new buttons, which would
    // forget that this press was used for a drag.
    const bool asksForMenu = event->button() == Qt::RightButton && !mode.rightDrag;
    buttons = event->buttons();
    updateInteractionMode(event->modifiers());

    if (asksForMenu)
        scene.pick ? showPointContextMenu(event->globalPos())
                   : showGeneralContextMenu(event->globalPos());
}

void TovanQtCurveWidget::mouseDoubleClickEvent(QMouseEvent* /*event*/)
{
    // Qt sends this event in place of the second press, so `buttons` stays empty and moving before
    // the release drags nothing.
    addPointAtMarker(scene.hoveredChannel);
}

void TovanQtCurveWidget::mouseMoveEvent(QMouseEvent* event)
{
    // A menu or a popup that opens during a drag takes the release.
    const Qt::MouseButtons stillHeld = buttons & event->buttons();
    // Buttons can only drop out here, never join. The modifiers are compared as well because key
    // events reach the canvas only while it has the focus.
    if (std::exchange(buttons, stillHeld) != stillHeld || event->modifiers() != mode.modifiers)
        updateInteractionMode(event->modifiers());

    const CurveView& view = scene.view;
    QPointF position = event->pos();
    if (mode.panning) {
        // Both ends of the range move by the same amount, so the scale stays and the curves follow
        // the pointer. Both positions are converted with the view as it was before the shift.
        const Vector2d shift = view.toValue(lastPointer) - view.toValue(position);
        setViewRange({view.getRange().min + shift, view.getRange().max + shift});
    } else if (mode.dragging) {
        // The pick is tested again because the mode is worked out only when buttons or keys
        // change: pressing Delete during a drag takes the pick away while `dragging` stays set.
        if (scene.pick && applyAxisLock(position, view.toExactPixel(scene.pickedPoint().centre)))
            dragPickedTo(position);
    } else if (scene.rubberBand) {
        scene.rubberBand->setBottomRight(event->pos());
        update();
    } else if (buttons & Qt::RightButton) {
        // Returning here leaves lastPointer alone, so small steps add up until one axis wins:
        // three steps of 4 pixels make 12 and exceed any threshold.
        if (!applyAxisLock(position, lastPointer))
            return;
        dragZoom(position);
    } else {
        hover(event->pos());
    }
    lastPointer = event->pos();
}

void TovanQtCurveWidget::wheelEvent(QWheelEvent* event)
{
    if (hasBehavior(kFixedUnitView))
        return;

    // Half the range when zooming in, one and a half times when zooming out. The value under the
    // pointer keeps its place: range 0 to 1 with the pivot at 0.25 becomes 0.125 to 0.625.
    const float factor = getWheelDelta(*event) > 0 ? 0.5f : 1.5f;
    const Vector2d pivot = scene.view.toValue(event->position());
    const auto [min, max] = scene.view.getRange();
    scene.marker.reset();
    setViewRange({pivot + (min - pivot) * factor, pivot + (max - pivot) * factor});
}

/// To the right or upwards zooms in, along the locked axis.
void TovanQtCurveWidget::dragZoom(QPointF position)
{
    // Set even when nothing is zoomed, so that releasing the button after a movement does not open
    // a menu.
    mode.rightDrag = true;
    if (!axisLock)
        return;

    // The locked axis leaves the other offset at zero. Both ends move inwards by the offset: range
    // 0 to 1 and an offset of 0.1 give 0.1 to 0.9, while 0.6 would give 0.6 to 0.4 and is refused.
    const Vector2d offset = scene.view.toValue(position) - scene.view.toValue(lastPointer);
    const auto [min, max] = scene.view.getRange();
    scene.marker.reset();

    // A long stride must not turn the axis round.
    if (min.x + offset.x < max.x - offset.x && min.y + offset.y < max.y - offset.y)
        setViewRange({min + offset, max - offset});
}

/// Nothing is under the pointer any more. A drag goes on without it, and so does the picker's.
void TovanQtCurveWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (buttons != Qt::NoButton || markerDragOrigin)
        return;

    for (const int channel : scene.shownChannels())
        releaseHandles(scene.curve(channel));

    const bool shown = scene.pick || scene.marker;
    scene.pick.reset();
    scene.hoveredChannel.reset();
    scene.marker.reset();
    setCursor(Qt::ArrowCursor);
    if (shown)
        update();
}

void TovanQtCurveWidget::hover(QPoint position)
{
    // Not only the picked point's: an undo brings back the handle that was held at the time.
    for (const int channel : scene.shownChannels())
        releaseHandles(scene.curve(channel));

    // A tuple of copies, since findHovered overwrites both members. The repaint is skipped while
    // the pointer moves without changing either.
    const auto before = std::tuple(scene.pick, scene.marker);
    findHovered(scene, scene.view.toValue(position));
    setCursor(scene.pick ? Qt::CrossCursor : Qt::ArrowCursor);
    if (std::tie(scene.pick, scene.marker) != before)
        update();
}

void TovanQtCurveWidget::dragPickedTo(QPointF target)
{
    // Needs a pick, which both callers check.
    const auto [channel, index, part] = *scene.pick;
    Vector2d place = scene.view.toValue(target);

    if (part == PointSelection::LeftHandle) {
        pushState(UndoAction::MoveLeftTangent, true);
        scene.curve(channel).setLeftHandle(index, place.x, place.y, getEditFlags());
    } else if (part == PointSelection::RightHandle) {
        pushState(UndoAction::MoveRightTangent, true);
        scene.curve(channel).setRightHandle(index, place.x, place.y, getEditFlags());
    } else {
        if (snapToGrid)
            place = {scene.view.x.snap(target.x()).value_or(place.x),
                     scene.view.y.snap(target.y()).value_or(place.y)};

        // Measured from the picked point before it moves, then applied to the selected points of
        // all shown curves, so a group keeps its shape: if the picked point goes from 0.5 to 0.6,
        // one at 0.2 is sent to 0.3.
        const Vector2d offset = place - scene.pickedPoint().centre;
        pushState(UndoAction::MovePoints, true);
        scene.movingPoints = true;
        for (const int shown : scene.shownChannels())
            scene.curve(shown).moveSelection(offset.x, offset.y, getEditFlags());
    }

    // The marker goes along with the dragged point, or stays on the curve that a handle bends.
    if (scene.marker) {
        if (part == PointSelection::Centre)
            scene.marker = scene.pickedPoint().centre;
        else
            scene.marker->y = scene.curve(channel).evaluate(scene.marker->x);
    }
    curvesEdited();
}

void TovanQtCurveWidget::finishRegionSelection()
{
    // The exchange removes the band on every path. A plain click leaves a rectangle one pixel wide
    // and high, which is too small to count as a region.
    const QRect band = *std::exchange(scene.rubberBand, std::nullopt);
    if (std::abs(band.width()) < 2 || std::abs(band.height()) < 2)
        return;

    // The corners are sorted because the band can be drawn in any direction, and because values
    // grow upwards while pixels grow downwards.
    const Vector2d a = scene.view.toValue(band.topLeft());
    const Vector2d b = scene.view.toValue(band.bottomRight());
    const Vector2d min{std::min(a.x, b.x), std::min(a.y, b.y)};
    const Vector2d max{std::max(a.x, b.x), std::max(a.y, b.y)};

    pushState(UndoAction::SelectRegion);
    const bool replaces = mode.modifiers != Qt::ControlModifier;
    if (!editShownCurves(
            [&](BezierFunction& curve) { return curve.selectInRect(min, max, replaces) > 0; }))
        dropLastEntry();
}

void TovanQtCurveWidget::deselectAll()
{
    // The callback only asks and changes nothing. A click into the empty graph with nothing
    // selected thus adds no undo step.
    if (!editShownCurves([](BezierFunction& curve) { return curve.getSelectedCount() > 0; }))
        return;

    pushState(UndoAction::DeselectPoints);
    for (const int channel : scene.shownChannels())
        scene.curve(channel).clearSelection();
}

/// Takes the point that is there already. True when a point is picked afterwards.
bool TovanQtCurveWidget::addPointAtMarker(std::optional<int> wanted)
{
    if (!scene.marker || scene.channelMask == 0)
        return scene.pick.has_value();

    const int channel = wanted.value_or(scene.shownChannels().front());
    BezierFunction& curve = scene.curve(channel);
    curve.clearSelection();

    // The curve may have changed since the marker was put on it.
    scene.marker->y = curve.evaluate(scene.marker->x);
    const Vector2d place = *scene.marker;
    int index = curve.hitTest(place.x, place.y);
    const bool adds = index < 0;
    // Has to be known before addPoint, which may move an end point and with it the range of the
    // curve.
    const bool extends = place.x < curve.getRange().min.x || place.x > curve.getRange().max.x;
    if (adds) {
        // The first press of the double click has deselected; both make one step.
        if (getUndoAction() == UndoAction::DeselectPoints)
            dropLastEntry();
        pushState(UndoAction::AddPoint);
        index = addPoint(curve, place);
    }

    curve.setSelection(index, PointSelection::Centre);
    scene.pick = CurvePick{channel, index};
    scene.hoveredChannel = channel;
    if (adds && extends) {
        scene.marker = scene.pickedPoint().centre;
        fitView();
    }
    // Taking an existing point changes only the selection, so listeners are told of a change only
    // when a point was added.
    curvesEdited(adds);
    return true;
}

TUtils::Bezier::EditFlags TovanQtCurveWidget::getEditFlags() const
{
    TUtils::Bezier::EditFlags flags = kEditorFlags;
    flags.keepRatio = !(mode.modifiers & Qt::ShiftModifier);
    return flags;
}

void TovanQtCurveWidget::updateSelectedPixel(TUtils::Color color)
{
    if (scene.channelMask == 0 || markerDragOrigin || mode.dragging)
        return;

    const int channel = scene.shownChannels().front();
    // The master curve takes the mean of the colour, the others their own component, counted from
    // red as 0.
    const float input = channel == MultiCurveBezier::kMaster
                            ? color.average()
                            : color[channel - MultiCurveBezier::kRed];
    const Vector2d place{input, scene.curve(channel).evaluate(input)};
    // A pixel can hold an infinity or NaN, for which there is no place in the graph.
    if (!place.isFinite())
        return;

    const int index = scene.curve(channel).hitTest(place.x, place.y);
    scene.marker = place;
    scene.pick = index >= 0 ? std::optional(CurvePick{channel, index}) : std::nullopt;
    scene.hoveredChannel = channel;
    update();
}

bool TovanQtCurveWidget::beginMarkerDrag()
{
    if (!scene.marker || scene.channelMask == 0)
        return false;

    // This one entry stands for the whole drag. Recording is off from here until endMarkerDrag, so
    // adding the point, changing its type and each movement push nothing more.
    pushState(UndoAction::AddPoint);
    recording = false;
    addPointAtMarker(std::nullopt);
    setSelectedPointsType(PointType::Automatic);
    // Taken last, since adding a point beyond the ends moves the marker and refits the view.
    markerDragOrigin = scene.view.toExactPixel(*scene.marker);
    return true;
}

void TovanQtCurveWidget::dragMarkerBy(int offset)
{
    // The offset counts from the start of the drag, not from the last call: 5 and then 8 leave the
    // point 8 pixels below its origin, not 13.
    if (markerDragOrigin && scene.pick)
        dragPickedTo(*markerDragOrigin + QPointF(0, offset));
}

void TovanQtCurveWidget::endMarkerDrag()
{
    if (!std::exchange(markerDragOrigin, std::nullopt))
        return;

    // Done while recording is still off, so the final change of type belongs to the same undo step
    // as the drag.
    setSelectedPointsType(PointType::Smooth);
    recording = true;
    scene.movingPoints = false;
    fitView();
}

} // namespace kelm
