/*
 * Maps curve values to pixels and back, one linear axis at a time, and derives the grid and its
 * labels from the same mapping. `setRange` settles the values first, then the graph rectangle,
 * then the pixel ends, because the label margin depends on the values. It keeps the value span and
 * the pixel span away from zero, which the divisions elsewhere depend on.
 */
#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_view.h"

#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_theme.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace kelm {
namespace {

constexpr double kFarthestPixel = 1e6;
constexpr double kNarrowestSpan = 0.001;
constexpr double kWidestSpan = 100;
constexpr int kSubdivisions = 5;
constexpr int kMostDecimals = 4;

/// The largest power of ten that fits twice into the axis.
double gridStep(const CurveAxis& axis)
{
    // A span of 1 gives log10(0.5), about -0.3, which is floored to -1 for a step of 0.1. A span
    // of 2 gives a step of 1.
    const double span = std::abs(static_cast<double>(axis.lastValue) - axis.firstValue);
    return std::pow(10.0, std::floor(std::log10(span / 2)));
}

void setAxisRange(CurveAxis& axis, float first, float last)
{
    // NaN fails both comparisons.
    if (const float span = std::abs(last - first); span > kNarrowestSpan && span < kWidestSpan) {
        axis.firstValue = first;
        axis.lastValue = last;
    }
}

/// Divides the `width` pixels that end at `end`, and then each of the parts.
void subdivide(std::vector<GridLine>& lines, int level, double end, double width, int leastGap)
{
    const double part = width / kSubdivisions;
    if (std::abs(part) <= leastGap)
        return;

    for (int i = 0; i < kSubdivisions; ++i) {
        if (i > 0)
            lines.push_back({static_cast<int>(std::floor(end - i * part)), level});
        subdivide(lines, level + 1, end - i * part, part, leastGap);
    }
}

QString widestLabel(const CurveAxis& axis)
{
    const double step = gridStep(axis);
    const QString first = formatCurveNumber(std::trunc(axis.firstValue / step) * step, step);
    const QString last = formatCurveNumber(axis.lastValue, step);
    return first.size() > last.size() ? first : last;
}

} // namespace

double CurveAxis::toExactPixel(double value) const
{
    const double offset = (value - firstValue) / valuesPerPixel();
    return firstPixel +
           (std::isnan(offset) ? 0 : std::clamp(offset, -kFarthestPixel, kFarthestPixel));
}

int CurveAxis::toPixel(double value) const
{
    // A value that was made from a pixel must find that pixel again.
    constexpr double kNoise = 1e-3;
    // Rounding may bring pixel 120 back as 119.99999, which floor alone would turn into 119.
    return static_cast<int>(std::floor(toExactPixel(value) + kNoise));
}

float CurveAxis::toValue(double pixel) const
{
    return static_cast<float>(firstValue + (pixel - firstPixel) * valuesPerPixel());
}

double CurveAxis::valuesPerPixel() const
{
    // Negative for y, whose first pixel is the bottom row: 0 to 1 over rows 300 to 100 gives
    // -0.005.
    return (static_cast<double>(lastValue) - firstValue) / (lastPixel - firstPixel);
}

std::vector<GridLine> CurveAxis::makeGrid(int leastGap) const
{
    const double step = gridStep(*this);
    const auto [low, high] = std::minmax(firstValue, lastValue);

    std::vector<GridLine> lines;
    // Each multiple also fills the step below it, so the loop goes on until one reaches `high`.
    // For 0.25 to 1.25 with a step of 0.1 it runs from 2 to 13; lines outside the graph are erased
    // afterwards.
    for (double multiple = std::floor(low / step); (multiple - 1) * step < high; ++multiple) {
        const double value = multiple * step + 0.0; // Never a negative zero.
        lines.push_back(
            {toPixel(value), 0, static_cast<float>(value), formatCurveNumber(value, step)});
        subdivide(lines, 1, toExactPixel(value), step / valuesPerPixel(), std::max(leastGap, 1));
    }

    std::erase_if(lines, [this](const GridLine& line) {
        return line.pixel < std::min(firstPixel, lastPixel) ||
               line.pixel > std::max(firstPixel, lastPixel);
    });
    std::ranges::sort(lines, {}, &GridLine::pixel);
    return lines;
}

std::optional<float> CurveAxis::snap(double pixel) const
{
    const double reach = std::floor(std::abs(gridStep(*this) / valuesPerPixel()) / 3);
    // The gap of INT_MAX prevents subdivision, so only major lines, which have a value, are
    // compared. Reaching a third of a step, no two of them can both match.
    for (const GridLine& line : makeGrid(INT_MAX)) {
        if (std::abs(line.pixel - pixel) < reach)
            return line.value;
    }
    return std::nullopt;
}

void CurveView::setRange(const Box2d& range, const QRect& widget, const CurveTheme& theme)
{
    const bool fixed = theme.hasBehavior(CurveTheme::kFixedUnitView);
    const Box2d wanted = fixed ? Box2d{{0, 0}, {1, 1}} : range;
    setAxisRange(x, wanted.min.x, wanted.max.x);
    setAxisRange(y, wanted.min.y, wanted.max.y);

    const QFontMetrics metrics(theme.graphFont);
    const int margin = std::clamp(theme.frameMargin, 0, widget.width()) * metrics.xHeight();
    graph = widget.adjusted(margin, margin, -margin, -margin);
    if (!fixed) {
        const int gap = 2 * metrics.horizontalAdvance(' ');
        graph.setLeft(widget.left() + metrics.horizontalAdvance(widestLabel(y)) + gap);
        graph.setBottom(widget.bottom() - gap - metrics.height());
    }
    // At least 2 by 2 pixels keeps `lastPixel - firstPixel` from being zero.
    graph.setSize(graph.size().expandedTo({2, 2}));

    x.firstPixel = graph.left();
    x.lastPixel = graph.right();
    y.firstPixel = graph.bottom();
    y.lastPixel = graph.top();
}

QRect CurveView::placeBeside(QPoint anchor, QSize size) const
{
    QRect box(anchor, size);
    // With the graph's right at 300, a box 40 wide at 290 would end at 329, so its right edge
    // moves to 290.
    if (box.right() > graph.right())
        box.moveRight(anchor.x());
    if (box.bottom() > graph.bottom())
        box.moveBottom(anchor.y());
    return box;
}

QString formatCurveNumber(double value, double step)
{
    // A step of 0.1 needs 1 decimal, and steps of 1 or more need none. Rounding absorbs the
    // inexact logarithm.
    const double decimals = std::clamp<double>(std::round(-std::log10(step)), 0, kMostDecimals);
    return QString::number(value, 'f', static_cast<int>(decimals));
}

} // namespace kelm
