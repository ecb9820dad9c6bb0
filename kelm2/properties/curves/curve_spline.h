// The natural cubic spline through a curve's points, from which automatic handles take their slope.
#pragma once

#include "kelm2/properties/curves/bezier_function.h"

#include <span>
#include <vector>

namespace kelm {

class CurveSpline {
public:
    using Vector2d = TUtils::Bezier::Vector2d;

    /// y = ((a t + b) t + c) t + d, where t is the distance from the segment's first knot.
    struct Segment {
        float a = 0;
        float b = 0;
        float c = 0;
        float d = 0;
    };

    CurveSpline() = default;

    /// The knots ascend in x. A segment without width has slope 0.
    explicit CurveSpline(std::vector<Vector2d> knots);

    /// Runs the spline through the centres of the curve's points.
    void build(const TUtils::Bezier::BezierFunction& curve);

    std::span<const Vector2d> getPoints() const { return points; }

    /// The outer segments go on beyond the knots. With fewer than two knots both give 0.
    float valueAt(float x) const;
    float slopeAt(float x) const;

private:
    void compute();
    std::size_t segmentAt(float x) const;

    std::vector<Vector2d> points;
    std::vector<Segment> coefficients;
};

/// One equation: `below` u[i - 1] + `diagonal` u[i] + `above` u[i + 1] = `value`.
struct TridiagonalRow {
    float below;
    float diagonal;
    float above;
    float value;
};

/// The unknowns u; one that its row leaves undetermined is 0.
std::vector<float> solveTridiagonal(std::vector<TridiagonalRow> rows);

/// `handle` scaled along its direction to the x extent `length`, or 1 when that is negligible. A
/// handle without x extent stays as it is.
TUtils::Bezier::Vector2d rescaleHandle(TUtils::Bezier::Vector2d handle, float length);

} // namespace kelm
