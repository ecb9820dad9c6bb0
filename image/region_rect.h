// A rectangle of pixels together with its size.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace TUtils {

/// The most pixels that an image may have.
constexpr std::int64_t kMaxPixelCount = std::numeric_limits<std::int32_t>::max();

/// `x1` and `y1` are exclusive. Whoever changes a corner keeps the size in step.
struct RegionRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    int width = 0;
    int height = 0;

    constexpr RegionRect() = default;

    /// A side too long for an int becomes -1, which makes the rectangle invalid.
    constexpr RegionRect(int left, int top, int right, int bottom)
        : x0(left),
          y0(top),
          x1(right),
          y1(bottom),
          width(side(left, right)),
          height(side(top, bottom))
    {}

    /// No negative side, and at most `kMaxPixelCount` pixels.
    constexpr bool isValid() const
    {
        return width >= 0 && height >= 0 && std::int64_t{width} * height <= kMaxPixelCount;
    }

    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }

    constexpr std::int64_t pixelCount() const
    {
        return isEmpty() ? 0 : std::int64_t{width} * height;
    }

    constexpr bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }

    /// The place of a contained pixel when the rectangle is stored row after row.
    constexpr std::int64_t indexOf(int x, int y) const
    {
        return (std::int64_t{y} - y0) * width + (std::int64_t{x} - x0);
    }

    /// Empty when the two do not overlap.
    constexpr RegionRect intersection(const RegionRect& other) const
    {
        return {std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1),
                std::min(y1, other.y1)};
    }

    friend constexpr bool operator==(const RegionRect&, const RegionRect&) = default;

private:
    static constexpr int side(int from, int to)
    {
        const std::int64_t length = std::int64_t{to} - from;
        return length == static_cast<int>(length) ? static_cast<int>(length) : -1;
    }
};

} // namespace TUtils
