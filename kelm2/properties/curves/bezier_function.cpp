/*
 * Computes y for an x on a chain of cubic segments, exactly or through a table of samples.
 * `evaluate` finds the segment that spans x and lets `Cubic` solve it by bisection; beyond the
 * outermost points it follows a straight line. `evaluateCached` fills the table entry by entry and
 * `setSampling` in one pass, both from `evaluate`. The search relies on points that ascend in x.
 */
#include "kelm2/properties/curves/bezier_function.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

namespace TUtils::Bezier {

namespace {

/// Held to the finite floats.
float toFloat(double value)
{
    // Converting a double beyond the float range is undefined, so the clamp has to come first.
    return static_cast<float>(std::clamp(value, -double{FLT_MAX}, double{FLT_MAX}));
}

/// A segment in the power basis, so that bisection works out the coefficients once. It works in
/// double precision, which no point or handle of float coordinates can overflow.
class Cubic {
public:
    Cubic(const BezierPoint& from, const BezierPoint& to)
    {
        const Place c0 = place(from.centre);
        const Place c1 = c0 + place(from.activeRight());
        const Place c3 = place(to.centre);
        const Place c2 = c3 + place(to.activeLeft());

        constant = c0;
        // The factor 3 of the linear and square terms is left to `atPlace`, so the two must change
        // together. From (0, 0) to (1, 1) without handles, square is (1, 1) and cube is (-2, -2);
        // t = 0.5 then gives 0.75 - 0.25 = 0.5.
        linear = c1 - c0;
        square = c2 - c1 * 2 + c0;
        cube = c3 - c2 * 3 + c1 * 3 - c0;
    }

    Vector2d at(float t) const
    {
        const Place reached = atPlace(t);
        return {toFloat(reached.x), toFloat(reached.y)};
    }

    float valueAt(float x) const
    {
        float low = 0;
        float high = 1;
        float middle = 0;
        // Bisection needs x to rise with t, which holds while both handles stay within the
        // segment's x span. The interval falls below 1e-6 after 20 halvings, so the loop ends even
        // when no middle hits x.
        while (high - low >= 1e-6f) {
            middle = (low + high) / 2;
            const double reached = atPlace(middle).x;
            if (reached > x)
                high = middle;
            else if (reached < x)
                low = middle;
            else
                break;
        }
        return toFloat(atPlace(middle).y);
    }

private:
    struct Place {
        double x;
        double y;

        Place operator+(Place other) const { return {x + other.x, y + other.y}; }
        Place operator-(Place other) const { return {x - other.x, y - other.y}; }
        Place operator*(double factor) const { return {x * factor, y * factor}; }
    };

    static Place place(Vector2d vector) { return {vector.x, vector.y}; }

    Place atPlace(double t) const
    {
        return constant + linear * (3 * t) + square * (3 * t * t) + cube * (t * t * t);
    }

    Place constant{};
    Place linear{};
    Place square{};
    Place cube{};
};

} // namespace

BezierFunction::BezierFunction() : BezierFunction(0, 1, 0, 1)
{
    // Opened only now, because the delegate takes the range's diagonal as handle direction, and
    // these limits would make it all but vertical.
    range.min.y = -kUnbounded;
    range.max.y = kUnbounded;
}

BezierFunction::BezierFunction(float xMin, float xMax, float yMin, float yMax)
    : BezierFunction({{.centre = {xMin, yMin}}, {.centre = {xMax, yMax}}},
                     {{xMin, yMin}, {xMax, yMax}})
{
    for (const int index : {0, 1}) {
        makeSmooth(index, range.max - range.min, 0.1f);
        clampHandles(index, {});
    }
}

BezierFunction::BezierFunction(std::vector<BezierPoint> points, const Box2d& range,
                               float sampleStep)
    : points(std::move(points)), range(range)
{
    // In this body `points` names the parameter, which has already been moved from.
    table.reset(sampleStep, range.min.x, range.max.x);
}

int BezierFunction::indexOf(const BezierPoint* point) const
{
    for (int index = 0; index < getPointCount(); ++index) {
        if (&points[index] == point)
            return index;
    }
    return -1;
}

Vector2d BezierFunction::pointAt(const BezierPoint& from, const BezierPoint& to, float t)
{
    return Cubic(from, to).at(t);
}

float BezierFunction::evaluate(float x) const
{
    if (points.empty() || !std::isfinite(x))
        return x;

    // A file may hold a curve whose ends lie inside its range.
    const BezierPoint& first = points.front();
    const BezierPoint& last = points.back();
    // These two tests also guard the search below: x is now above the first centre, so `std::prev`
    // has a point to go to, and not above the last, so the search finds one. With centres at 0,
    // 0.5, 0.5 and 1, x = 0.5 takes the segment that ends at the first 0.5.
    if (x <= range.min.x || x <= first.centre.x)
        return extrapolate(first, first.activeLeft(), x);
    if (x >= range.max.x || x > last.centre.x)
        return extrapolate(last, last.activeRight(), x);

    const auto to = std::ranges::find_if(points, [x](auto& point) { return x <= point.centre.x; });
    return clampToYRange(Cubic(*std::prev(to), *to).valueAt(x));
}

float BezierFunction::extrapolate(const BezierPoint& end, Vector2d handle, float x) const
{
    // Also keeps the division below from a zero divisor. Otherwise an end at (1, 1) with handle
    // (0.1, 0.2) has slope 2, so x = 1.5 gives 2 before clamping.
    if (handle.x == 0)
        return end.centre.y;

    // In double precision, so that a steep handle cannot make 0 times infinity.
    const double slope = static_cast<double>(handle.y) / handle.x;
    return clampToYRange(toFloat(end.centre.y + (static_cast<double>(x) - end.centre.x) * slope));
}

float BezierFunction::clampToYRange(float y) const
{
    return std::min(std::max(y, range.min.y), range.max.y);
}

float BezierFunction::evaluateCached(float x)
{
    if (!table.covers(x))
        return evaluate(x);
    if (!table.isValid())
        table.validate();

    const int index = table.indexAt(x);
    if (index < 0)
        return evaluate(x);

    // Evaluated at the entry's own position and not at x, so the stored value does not depend on
    // which x asked first.
    if (!table.isFresh(index))
        table.store(index, evaluate(table.positionOf(index)));
    return table.valueAt(index);
}

void BezierFunction::setSampleStep(float step, float from, float to)
{
    table.setStep(step, from, to, SampleTable::kDefaultMinIntervals);
}

void BezierFunction::setSampling(int count, float from, float to)
{
    count = std::clamp(count, 1, SampleTable::kMaxIntervals);
    from = std::max(range.min.x, from);
    to = std::min(range.max.x, to);

    // An empty range is widened by an amount that depends on the step, hence the second round.
    table.setStep((to - from) / static_cast<float>(count), from, to, count);
    table.setStep(table.getStep(), from, to, count);

    table.validate();
    for (int index = 0; table.isValid() && index < table.getCount(); ++index)
        table.store(index, evaluate(table.positionOf(index)));
}

Box2d BezierFunction::getBounds() const
{
    Box2d bounds{{range.min.x, 0}, {range.max.x, 0}};
    if (!points.empty()) {
        const auto height = [](const BezierPoint& point) { return point.centre.y; };
        // Handles are ignored, so the curve between two points may pass beyond these bounds.
        const auto [lowest, highest] = std::ranges::minmax(points, {}, height);
        bounds.min.y = lowest.centre.y;
        bounds.max.y = highest.centre.y;
    }
    return bounds;
}

bool BezierFunction::isAcvConvertible() const
{
    constexpr Box2d kUnitSquare{{0, 0}, {1, 1}};
    const Box2d bounds = getBounds();
    // Two opposite corners inside the square put the whole box inside. The y limits of the range
    // take no part, so the default curve passes although it is unbounded in y.
    return getPointCount() <= kMaxAcvPoints && kUnitSquare.contains(bounds.min) &&
           kUnitSquare.contains(bounds.max);
}

} // namespace TUtils::Bezier
