// Where the curve canvas shows which values, and the grid that follows from that.
#pragma once

#include "kelm2/properties/curves/bezier_function.h"

#include <QRect>
#include <QString>

#include <optional>
#include <vector>

namespace kelm {

struct CurveTheme;

using TUtils::Bezier::Box2d;
using TUtils::Bezier::Vector2d;

struct GridLine {
    int pixel = 0;
    int level = 0; ///< 0 is a major line, which alone has a value and a label.
    float value = 0;
    QString label = {};
};

/// The linear map between the values and the pixels of one axis.
struct CurveAxis {
    /// Limited to a million pixels either way; NaN gives the first pixel.
    double toExactPixel(double value) const;
    int toPixel(double value) const;
    float toValue(double pixel) const;
    double valuesPerPixel() const;

    /// The lines inside the graph, ascending in pixels. None are as close as `leastGap`.
    std::vector<GridLine> makeGrid(int leastGap) const;

    /// The value of the major line within a third of a step of `pixel`, if there is one.
    std::optional<float> snap(double pixel) const;

    bool operator==(const CurveAxis&) const = default;

    float firstValue = 0;
    float lastValue = 1;
    int firstPixel = 0; ///< The left column, or the bottom row.
    int lastPixel = 1;
};

struct CurveView {
    /// Lays the graph out in `widget` and shows `range`. An axis keeps its old range unless the new
    /// one spans more than 0.001 and less than 100.
    void setRange(const Box2d& range, const QRect& widget, const CurveTheme& theme);
    Box2d getRange() const { return {{x.firstValue, y.firstValue}, {x.lastValue, y.lastValue}}; }

    QPoint toPixel(Vector2d value) const { return {x.toPixel(value.x), y.toPixel(value.y)}; }
    QPointF toExactPixel(Vector2d value) const
    {
        return {x.toExactPixel(value.x), y.toExactPixel(value.y)};
    }
    Vector2d toValue(QPointF pixel) const { return {x.toValue(pixel.x()), y.toValue(pixel.y())}; }

    /// A box of `size` whose corner lies at `anchor`, on the sides where it stays in the graph.
    QRect placeBeside(QPoint anchor, QSize size) const;

    bool operator==(const CurveView&) const = default;

    QRect graph;
    CurveAxis x;
    CurveAxis y;
};

/// With as many decimals as `step` needs, and a point whatever the locale.
QString formatCurveNumber(double value, double step);

} // namespace kelm
