// One point of a tone curve, with its two handles.
#pragma once

#include <cmath>
#include <cstdint>

namespace TUtils::Bezier {

struct Vector2d {
    float x = 0;
    float y = 0;

    float length() const { return std::hypot(x, y); }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y); }

    Vector2d operator+(Vector2d other) const { return {x + other.x, y + other.y}; }
    Vector2d operator-(Vector2d other) const { return {x - other.x, y - other.y}; }
    Vector2d operator-() const { return {-x, -y}; }
    Vector2d operator*(float factor) const { return {x * factor, y * factor}; }
    Vector2d operator/(float divisor) const { return {x / divisor, y / divisor}; }
    bool operator==(const Vector2d&) const = default;
};

/// The numbers are stored in files.
enum class PointType : std::int32_t {
    Corner = 0,    ///< The handles take no part.
    Broken = 1,    ///< The handles are independent.
    Smooth = 2,    ///< The handles stay collinear and opposite.
    Automatic = 3, ///< The curve set derives the handles from the channel's spline.

    /// Not a type: the number of them. A new type goes just before it.
    Count
};

/// The numbers are stored in files.
enum class PointSelection : std::int32_t { None = 0, Centre = 1, LeftHandle = 2, RightHandle = 3 };

/// Laid out as the point record of a native curve file.
struct BezierPoint {
    bool isSelected() const { return selection != PointSelection::None; }
    bool isCorner() const { return type == PointType::Corner; }

    /// The handles as they shape the curve: a corner has none.
    Vector2d activeLeft() const { return isCorner() ? Vector2d{} : left; }
    Vector2d activeRight() const { return isCorner() ? Vector2d{} : right; }

    Vector2d centre;
    Vector2d left{};  ///< Relative to the centre; x is never above 0.
    Vector2d right{}; ///< Relative to the centre; x is never below 0.
    PointSelection selection = PointSelection::None;
    PointType type = PointType::Corner;
};

} // namespace TUtils::Bezier
