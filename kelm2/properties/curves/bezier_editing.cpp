// The operations of `BezierFunction` that change and select its points.
#include "kelm2/properties/curves/bezier_function.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TUtils::Bezier {

namespace {

/// How far an automatic point stays from its neighbours, so that the spline keeps a slope.
constexpr float kAutomaticPointGap = 0.001f;

/// `handle` shortened along its direction until its x is `reach`.
Vector2d shortened(Vector2d handle, float reach)
{
    // A zero reach or a vertical handle gives no handle, which also avoids dividing by zero.
    // Otherwise the direction is kept: (0.4, 0.2) with a reach of 0.1 becomes (0.1, 0.05).
    if (reach == 0 || handle.x == 0)
        return {};
    return {reach, handle.y * (reach / handle.x)};
}

/// The place of what is selected in a point.
Vector2d selectedPlace(const BezierPoint& point)
{
    switch (point.selection) {
    case PointSelection::LeftHandle:
        return point.centre + point.left;
    case PointSelection::RightHandle:
        return point.centre + point.right;
    default:
        return point.centre;
    }
}

} // namespace

BezierPoint& BezierFunction::editPoint(int index)
{
    // The caller may change anything through the reference, so the whole table goes stale first. A
    // later insertion or removal can leave the reference dangling.
    table.invalidate();
    return points[index];
}

const BezierPoint* BezierFunction::insertPoint(float x, float y, PointType type, EditFlags flags)
{
    if (!range.contains({x, y}))
        return nullptr;

    // Relies on the points ascending in x. A point at the same x as an old one goes in front of
    // it: 0.5 put into 0, 0.5, 1 gets index 1.
    const auto next = std::ranges::find_if(points, [x](auto& old) { return old.centre.x >= x; });
    const int index = static_cast<int>(next - points.begin());
    points.insert(next, {.centre = {x, y}});

    setPointType(index, type, flags);
    // Needed even after setPointType, which returns early when the new point already has the type
    // asked for.
    clampHandlesAround(index, flags);
    invalidateSegments(index - 1, index, flags);
    return &points[index];
}

bool BezierFunction::removePoint(int index, EditFlags flags)
{
    if (isEnd(index)) {
        points[index].selection = PointSelection::None;
        return false;
    }

    // Afterwards index names the point that followed. The gap between the two neighbours has only
    // grown, so their handles need no clamping.
    points.erase(points.begin() + index);
    invalidateSegments(index - 1, index, flags);
    return true;
}

void BezierFunction::clearPoints()
{
    points.clear();
    table.invalidate();
}

void BezierFunction::setPointType(int index, PointType type, EditFlags flags)
{
    if (type == PointType::Smooth && !flags.ends && isEnd(index))
        type = PointType::Broken;

    BezierPoint& point = points[index];
    if (type == point.type)
        return;

    if (type == PointType::Corner && point.isSelected())
        point.selection = PointSelection::Centre;

    // The direction comes from two places on the curve beside the point, read while it still has
    // its old type and handles. An automatic point skips this and keeps the handles it has.
    if (type == PointType::Smooth && point.type != PointType::Automatic) {
        const Vector2d before = pointAt(previousOrSelf(index), point, 1 - 4 * hitTolerance);
        const Vector2d after = pointAt(point, nextOrSelf(index), 4 * hitTolerance);
        makeSmooth(index, after - before, hitTolerance);
    }

    point.type = type;
    // With ends off, the outward handle that an end point got from makeSmooth is cut to nothing,
    // even where the caller's flags would leave it open.
    if (type == PointType::Smooth)
        clampHandles(index, {.local = flags.local, .ends = false});
    clampHandlesAround(index, flags);
    invalidateSegments(index - 1, index, flags);
}

void BezierFunction::makeSmooth(int index, Vector2d direction, float lengthFactor)
{
    BezierPoint& point = points[index];
    point.type = PointType::Smooth;

    // Each handle gets the length 4 * lengthFactor, so 0.04 for a factor of 0.01. A zero direction
    // gives a result that is not finite, and the handles then stay as they were. Clamping and
    // invalidating are left to the caller.
    const Vector2d handle = direction / direction.length() * (4 * lengthFactor);
    if (handle.isFinite()) {
        point.right = handle;
        point.left = -handle;
    }
}

void BezierFunction::movePoint(int index, float x, float y, EditFlags flags)
{
    if (!Vector2d{x, y}.isFinite())
        return;

    BezierPoint& point = points[index];
    point.centre = {limitedX(index, x, flags.moveEnds), clampToYRange(y)};
    // The neighbours' handles may now reach past the moved centre, so they are cut back.
    clampHandles(index - 1, flags);
    clampHandles(index + 1, flags);

    if (flags.moveEnds && isEnd(index)) {
        (index == 0 ? range.min.x : range.max.x) = point.centre.x;
        table.validate();
    }
    invalidateSegments(index - 1, index, flags);
}

float BezierFunction::limitedX(int index, float x, bool moveEnds) const
{
    const BezierPoint& point = points[index];
    if (isEnd(index) && !moveEnds)
        return point.centre.x;

    const float previous = index > 0 ? points[index - 1].centre.x : -kUnbounded;
    const float next = index + 1 < getPointCount() ? points[index + 1].centre.x : kUnbounded;

    const bool automatic = point.type == PointType::Automatic;
    // The point keeps room for its own handles: with the previous point at 0.2 and a left handle
    // whose x is -0.1, it stops at 0.3.
    x = std::max(x, previous + (automatic ? kAutomaticPointGap : -point.activeLeft().x));
    x = std::min(x, next - (automatic ? kAutomaticPointGap : point.activeRight().x));

    // Where the neighbours leave no room for the margins, the order of the points comes first.
    return std::min(std::max(x, previous), next);
}

void BezierFunction::setLeftHandle(int index, float x, float y, EditFlags flags)
{
    if (flags.ends || index > 0)
        setHandle(index, Side::Left, {x, y}, flags);
}

void BezierFunction::setRightHandle(int index, float x, float y, EditFlags flags)
{
    if (flags.ends || index + 1 < getPointCount())
        setHandle(index, Side::Right, {x, y}, flags);
}

void BezierFunction::setHandle(int index, Side side, Vector2d end, EditFlags flags)
{
    if (!end.isFinite())
        return;

    BezierPoint& point = points[index];
    const bool left = side == Side::Left;
    Vector2d& handle = left ? point.left : point.right;
    Vector2d& opposite = left ? point.right : point.left;

    const float oldLength = handle.length();
    handle = end - point.centre;
    // A handle may not cross to the other side of its point; dragged too far, it becomes vertical
    // and keeps its y.
    handle.x = left ? std::min(handle.x, 0.0f) : std::max(handle.x, 0.0f);

    if (point.type == PointType::Automatic)
        point.type = PointType::Smooth;

    // A smooth point keeps its handles in line. With keepRatio, stretching this one from 0.1 to
    // 0.2 takes the opposite one from 0.05 to 0.1; without it, 0.05 stays. A negligible length has
    // no usable direction and leaves the opposite handle alone.
    const bool smooth = point.type == PointType::Smooth;
    if (const float length = handle.length(); smooth && !isNegligible(length)) {
        const float ratio = flags.keepRatio && !isNegligible(oldLength) ? length / oldLength : 1;
        opposite = -handle / length * (opposite.length() * ratio);
    }

    clampHandles(index, flags);
    // Segment i runs from point i to point i + 1, so a left handle shapes segment index - 1 and a
    // right one segment index; a smooth point changes both.
    invalidateSegments(left || smooth ? index - 1 : index, !left || smooth ? index : index - 1,
                       flags);
}

// Unlike limitedX, this also counts the neighbours' active handles, so that a move within the
// limits need not shorten them. A previous point at 0.2 with a right handle of 0.15 and an own
// left handle of -0.1 give a low of 0.35. A side without a neighbour is unbounded.
MoveLimits BezierFunction::getMoveLimits(int index) const
{
    const BezierPoint& point = points[index];
    MoveLimits limits{-kUnbounded, kUnbounded};

    if (index > 0) {
        const BezierPoint& previous = points[index - 1];
        limits.low = previous.centre.x + std::max(previous.activeRight().x, -point.activeLeft().x);
    }
    if (index + 1 < getPointCount()) {
        const BezierPoint& next = points[index + 1];
        limits.high = next.centre.x + std::min(next.activeLeft().x, -point.activeRight().x);
    }
    return limits;
}

void BezierFunction::clearSelection()
{
    for (BezierPoint& point : points)
        point.selection = PointSelection::None;
}

int BezierFunction::getSelectedCount() const
{
    return static_cast<int>(std::ranges::count_if(points, &BezierPoint::isSelected));
}

int BezierFunction::getSelectedIndex(int n) const
{
    for (int index = 0; index < getPointCount(); ++index) {
        // n counts down only at selected points: with points 1 and 4 selected, n = 1 answers 4.
        if (points[index].isSelected() && n-- == 0)
            return index;
    }
    return -1;
}

int BezierFunction::selectInRect(Vector2d min, Vector2d max, bool clearFirst)
{
    if (clearFirst)
        clearSelection();

    int count = 0;
    for (BezierPoint& point : points) {
        // Only centres are tested, and a point whose handle was selected switches to its centre.
        // The count leaves out points selected earlier that lie outside.
        if (Box2d{min, max}.contains(point.centre)) {
            point.selection = PointSelection::Centre;
            ++count;
        }
    }
    return count;
}

void BezierFunction::moveSelection(float dx, float dy, EditFlags flags)
{
    const bool rightwards = dx >= 0;
    const int count = getPointCount();

    float pointDx = dx;
    for (int index = 0; index < count; ++index) {
        const BezierPoint& ahead = rightwards ? nextOrSelf(index) : previousOrSelf(index);
        // Only the front point of each selected group limits the move, and the tightest limit
        // holds for all selected centres, which keeps their spacing. With points at 0.2 and 0.4
        // selected, the next at 0.7 and no handles, a dx of 0.5 becomes 0.3.
        if (!points[index].isSelected() || ahead.isSelected())
            continue;

        const auto [low, high] = getMoveLimits(index);
        const float x = points[index].centre.x;
        pointDx = rightwards ? std::min(pointDx, high - x) : std::max(pointDx, low - x);
    }

    // The leading point goes first, to make room for those behind it.
    for (int step = 0; step < count; ++step) {
        const int index = rightwards ? count - 1 - step : step;
        const BezierPoint& point = points[index];
        const Vector2d offset{point.selection == PointSelection::Centre ? pointDx : dx, dy};
        moveSelectedItem(index, selectedPlace(point) + offset, flags);
    }
}

int BezierFunction::setSelectionPosition(float x, float y, EditFlags flags)
{
    for (int index = 0; index < getPointCount(); ++index)
        moveSelectedItem(index, {x, y}, flags);
    // Counts the selected points, not those that really moved.
    return getSelectedCount();
}

void BezierFunction::moveSelectedItem(int index, Vector2d target, EditFlags flags)
{
    switch (points[index].selection) {
    case PointSelection::None:
        break;
    case PointSelection::Centre:
        movePoint(index, target.x, target.y, flags);
        break;
    case PointSelection::LeftHandle:
        setLeftHandle(index, target.x, target.y, flags);
        break;
    case PointSelection::RightHandle:
        setRightHandle(index, target.x, target.y, flags);
        break;
    }
}

int BezierFunction::hitTest(float x, float y, bool handles, bool allPoints) const
{
    const auto distanceTo = [&](Vector2d place) {
        return Vector2d{(place.x - x) * hitScale.x, (place.y - y) * hitScale.y}.length();
    };

    // Starting from the tolerance makes it a strict upper bound, and on a tie the lower index
    // stays. With a hitScale of (1, 0.5), a vertical distance of 0.04 counts as 0.02.
    float best = hitTolerance;
    int result = -1;
    for (int index = 0; index < getPointCount(); ++index) {
        const BezierPoint& point = points[index];
        if (handles && (point.isCorner() || !(allPoints || point.isSelected())))
            continue;

        const float distance = handles ? std::min(distanceTo(point.centre + point.left),
                                                  distanceTo(point.centre + point.right))
                                       : distanceTo(point.centre);
        if (distance < best) {
            best = distance;
            result = index;
        }
    }
    return result;
}

const BezierPoint& BezierFunction::previousOrSelf(int index) const
{
    return points[std::max(index - 1, 0)];
}

const BezierPoint& BezierFunction::nextOrSelf(int index) const
{
    return points[std::min(index + 1, getPointCount() - 1)];
}

void BezierFunction::clampHandles(int index, EditFlags flags)
{
    // An index out of range does nothing, so callers may pass index - 1 and index + 1 unchecked.
    if (index < 0 || index >= getPointCount() || points[index].isCorner())
        return;

    const bool openLeft = flags.ends && index == 0;
    const bool openRight = flags.ends && index == getPointCount() - 1;
    const float previousX = openLeft ? -kUnbounded : previousOrSelf(index).centre.x;
    const float nextX = openRight ? kUnbounded : nextOrSelf(index).centre.x;

    BezierPoint& point = points[index];
    const BezierPoint before = point;
    const float x = point.centre.x;

    // A handle on the wrong side is dropped, and one that reaches past the neighbour is cut to it.
    // At x 0.5 with a neighbour at 0.4, (-0.2, 0.1) becomes (-0.1, 0.05).
    if (point.left.x > 0)
        point.left = {};
    else if (x + point.left.x < previousX)
        point.left = shortened(point.left, previousX - x);

    if (point.right.x < 0)
        point.right = {};
    else if (x + point.right.x > nextX)
        point.right = shortened(point.right, nextX - x);

    // A neighbour's far handle shapes a segment that the edit itself does not touch.
    if (point.left != before.left)
        invalidateSegments(index - 1, index - 1, flags);
    if (point.right != before.right)
        invalidateSegments(index, index, flags);
}

void BezierFunction::clampHandlesAround(int index, EditFlags flags)
{
    for (const int each : {index - 1, index, index + 1})
        clampHandles(each, flags);
}

void BezierFunction::invalidateSegments(int first, int last, EditFlags flags)
{
    if (!flags.local || !table.isValid()) {
        table.invalidate();
        return;
    }

    constexpr float kBeyond = std::numeric_limits<float>::max();
    // Reads the current centres, so the points must be changed first. For points at 0, 0.3, 0.6
    // and 1, segments 0 to 1 give the interval from 0 to 0.6; past either end of the list it
    // stretches outwards without limit.
    table.invalidateBetween(first >= 0 ? points[first].centre.x : -kBeyond,
                            last + 1 < getPointCount() ? points[last + 1].centre.x : kBeyond);
}

} // namespace TUtils::Bezier
