/*
 * Fits a natural cubic spline through knots and answers its value and slope. The constructor and
 * `build` both end in `compute`, which solves a tridiagonal system for the second derivatives and
 * turns them into one polynomial per segment. `points` and `coefficients` must change together,
 * since a lookup uses one index for both. `rescaleHandle` stands apart and works on a single
 * handle.
 */
#include "kelm2/properties/curves/curve_spline.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kelm {

using TUtils::Bezier::Vector2d;

namespace {

/// The quotient, or 0 where there is no finite one.
float ratioOrZero(float numerator, float denominator)
{
    const float ratio = numerator / denominator;
    return std::isfinite(ratio) ? ratio : 0;
}

float slopeOf(Vector2d chord)
{
    return ratioOrZero(chord.y, chord.x);
}

/// The second derivative at each knot; 0 at both ends.
std::vector<float> curvaturesAt(std::span<const Vector2d> knots)
{
    // The initial row reads "1 times the unknown equals 0", which the first and last knot keep.
    std::vector<TridiagonalRow> rows(knots.size(), {0, 1, 0, 0});
    for (std::size_t i = 1; i + 1 < knots.size(); ++i) {
        const Vector2d before = knots[i] - knots[i - 1];
        const Vector2d after = knots[i + 1] - knots[i];
        rows[i] = {before.x, 2 * (before.x + after.x), after.x,
                   6 * (slopeOf(after) - slopeOf(before))};
    }
    return solveTridiagonal(std::move(rows));
}

} // namespace

CurveSpline::CurveSpline(std::vector<Vector2d> knots) : points(std::move(knots))
{
    compute();
}

void CurveSpline::build(const TUtils::Bezier::BezierFunction& curve)
{
    points.clear();
    for (const auto& point : curve.getPoints())
        points.push_back(point.centre);
    compute();
}

void CurveSpline::compute()
{
    const std::vector<float> curvatures = curvaturesAt(points);

    coefficients.clear();
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Vector2d chord = points[i + 1] - points[i];
        const float start = curvatures[i];
        const float end = curvatures[i + 1];
        // The polynomial runs in the offset from the left knot. Knots (0, 0), (1, 1), (2, 0) have
        // second derivatives 0, -3, 0, so the first segment gets a = -0.5, b = 0, c = 1.5, d = 0
        // and reaches 1 at offset 1.
        coefficients.push_back({.a = ratioOrZero(end - start, 6 * chord.x),
                                .b = start / 2,
                                .c = slopeOf(chord) - (2 * start + end) * chord.x / 6,
                                .d = points[i].y});
    }
}

std::size_t CurveSpline::segmentAt(float x) const
{
    // Needs two points or more, which callers ensure by testing `coefficients`. Without the outer
    // knots in the search, an x beyond either end falls to the first or last segment.
    const auto inner = std::span(points).subspan(1, points.size() - 2);
    return std::ranges::lower_bound(inner, x, {}, &Vector2d::x) - inner.begin();
}

float CurveSpline::valueAt(float x) const
{
    if (coefficients.empty())
        return 0;

    const std::size_t index = segmentAt(x);
    const auto [a, b, c, d] = coefficients[index];
    const float t = x - points[index].x;
    return ((a * t + b) * t + c) * t + d;
}

float CurveSpline::slopeAt(float x) const
{
    if (coefficients.empty())
        return 0;

    const std::size_t index = segmentAt(x);
    const Segment& segment = coefficients[index];
    const float t = x - points[index].x;
    return (3 * segment.a * t + 2 * segment.b) * t + segment.c;
}

std::vector<float> solveTridiagonal(std::vector<TridiagonalRow> rows)
{
    // Each row is reduced by the one above, already reduced itself, so the order must be
    // ascending; the second loop then solves from the last row up.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const float factor = ratioOrZero(rows[i].below, rows[i - 1].diagonal);
        rows[i].diagonal -= factor * rows[i - 1].above;
        rows[i].value -= factor * rows[i - 1].value;
    }

    std::vector<float> unknowns(rows.size());
    float next = 0;
    for (std::size_t i = rows.size(); i-- > 0;) {
        next = ratioOrZero(rows[i].value - rows[i].above * next, rows[i].diagonal);
        unknowns[i] = next;
    }
    return unknowns;
}

Vector2d rescaleHandle(Vector2d handle, float length)
{
    const float extent = TUtils::Bezier::isNegligible(length) ? 1 : length;
    // Scales to a width in x, not to a vector length: (-0.2, 0.1) with 0.5 becomes (-0.5, 0.25). A
    // handle with x = 0 gives no finite result and comes back unchanged.
    const Vector2d rescaled = handle / std::abs(handle.x) * extent;
    return rescaled.isFinite() ? rescaled : handle;
}

} // namespace kelm
