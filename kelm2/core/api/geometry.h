// Points and rectangles, in whole pixels and in normalised image coordinates.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kelm {

/// A pixel, or an offset in pixels.
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const Point&) const = default;
};

struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }

    bool operator==(const Size&) const = default;
};

/// The pixels from (x0, y0) up to, but without, column x1 and row y1.
struct Rect {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;

    std::int32_t width() const { return x1 - x0; }
    std::int32_t height() const { return y1 - y0; }
    bool isEmpty() const { return x1 <= x0 || y1 <= y0; }
    bool contains(Point p) const { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; }

    bool operator==(const Rect&) const = default;
};

/// A position on the image: 0 and 1 are its edges, x grows to the right and y downwards.
struct NormPoint {
    double x = 0.0;
    double y = 0.0;

    bool operator==(const NormPoint&) const = default;
};

/// An area in the coordinates of `NormPoint`; the whole image unless told otherwise.
struct NormRect {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 1.0;
    double y1 = 1.0;

    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    bool isEmpty() const { return !(x1 > x0 && y1 > y0); }

    bool operator==(const NormRect&) const = default;
};

/// A bucket or an updated area as the host describes it.
struct RegionRecord {
    Rect rect;               ///< Image pixels; the corners may come in any order.
    double hostData[2] = {}; ///< Handed on to observers and never read.
};

/// `rect` with x0 <= x1 and y0 <= y1.
inline Rect sortRect(const Rect& rect)
{
    return {std::min(rect.x0, rect.x1), std::min(rect.y0, rect.y1), std::max(rect.x0, rect.x1),
            std::max(rect.y0, rect.y1)};
}

inline NormRect sortRect(const NormRect& rect)
{
    return {std::min(rect.x0, rect.x1), std::min(rect.y0, rect.y1), std::max(rect.x0, rect.x1),
            std::max(rect.y0, rect.y1)};
}

/// The pixels that two sorted rectangles share; all zero when there are none.
inline Rect intersect(const Rect& a, const Rect& b)
{
    const Rect shared{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
                      std::min(a.y1, b.y1)};
    return shared.isEmpty() ? Rect{} : shared;
}

} // namespace kelm
