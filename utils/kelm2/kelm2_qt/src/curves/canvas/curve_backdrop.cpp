/*
 * Draws the layers behind the curves, in pixels that CurveView works out from curve values.
 * drawGrid asks both axes for their lines, paints these first, the origin axes over them and the
 * labels last. HistogramPainter has traceHistogram turn the buckets of a channel into a polygon,
 * by way of a spline, and keeps the result in `outlines`. Repaints with the same buckets and view
 * then reuse it.
 */
#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_backdrop.h"

#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_theme.h"

#include <QPainter>

#include <algorithm>

namespace kelm {
namespace {

/// Of the graph's height.
constexpr double kTallestBucket = 0.9;

/// Leaves out each label that would crowd the one before. `place` gives the box of a label's size.
template <class Place>
void drawAxisLabels(QPainter& painter, const std::vector<GridLine>& lines, Place place)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const QMargins blank = QMargins() + metrics.horizontalAdvance(' ');

    QRect previous;
    for (const GridLine& line : lines) {
        const QRect box =
            place(line.pixel, QSize(metrics.horizontalAdvance(line.label), metrics.height()));
        // The new box grows by one blank and the last one drawn by two, so labels in a row stand
        // at least three blanks apart: 12 pixels for a blank of 4. `previous` starts empty and
        // intersects nothing, and a skipped label leaves it as it was.
        if (line.label.isEmpty() || (box + blank).intersects(previous))
            continue;

        painter.drawText(box, Qt::AlignCenter, line.label);
        previous = box + 2 * blank;
    }
}

QPolygon traceHistogram(const CurveHistogram& histogram, const CurveView& view)
{
    const QRect& graph = view.graph;
    // A graph 200 pixels high and a peak of 50 give 3.6 pixels for one count, so the peak reaches
    // 180.
    const double heightOfOne = graph.height() * kTallestBucket / histogram.peak;

    std::vector<Vector2d> knots;
    for (const auto& [bucket, count] : *histogram.buckets) {
        // The middle of the bucket: number 3 of width 0.1 lies at 0.35.
        const double x = view.x.toExactPixel((bucket + 0.5) * histogram.bucketWidth);
        knots.push_back({static_cast<float>(x), static_cast<float>(count * heightOfOne)});
    }
    // A hash map yields its buckets in no useful order, while the curve runs from left to right.
    std::ranges::sort(knots, {}, &Vector2d::x);
    const CurveSpline spline(std::move(knots));

    const int first = std::max(view.x.toPixel(histogram.min), graph.left());
    const int last = std::min(view.x.toPixel(histogram.max) + 1, graph.right());
    if (first > last)
        return {};

    // Starts and ends on the bottom edge, so that the closed polygon fills down to it.
    QPolygon polygon({QPoint(first, graph.bottom())});
    for (int x = first; x <= last; ++x) {
        // Between uneven buckets the spline swings beyond them.
        const float height = spline.valueAt(static_cast<float>(x));
        polygon << QPoint(
            x, graph.bottom() - (height > 0 ? qRound(std::min<float>(height, graph.height())) : 0));
    }
    return polygon << QPoint(last, graph.bottom());
}

} // namespace

QColor mixColors(const QColor& from, const QColor& to, double share)
{
    // Truncates, so going from 0 to 255 by a half gives 127. The result is opaque whatever the
    // alpha of the two colours.
    const auto mix = [share](int a, int b) { return a + static_cast<int>((b - a) * share); };
    return {mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue())};
}

void drawGrid(QPainter& painter, const CurveView& view, const CurveTheme& theme)
{
    const QRect& graph = view.graph;
    const int dashWidth = painter.fontMetrics().horizontalAdvance('-');
    const std::vector<GridLine> columns = view.x.makeGrid(dashWidth);
    const std::vector<GridLine> rows = view.y.makeGrid(dashWidth);

    const auto drawColumn = [&](int x, const QPen& pen) {
        painter.setPen(pen);
        painter.drawLine(x, graph.bottom(), x, graph.top());
    };
    const auto drawRow = [&](int y, const QPen& pen) {
        painter.setPen(pen);
        painter.drawLine(graph.left(), y, graph.right(), y);
    };
    const auto colorOf = [&](const GridLine& line) {
        // Level 0 keeps the full grid colour, level 1 a quarter of it and level 2 an eighth; the
        // rest is background.
        const double strength = line.level == 0 ? 1 : std::ldexp(0.5, -line.level);
        return mixColors(theme.gridColor, theme.backgroundColor, 1 - strength);
    };

    for (const GridLine& line : columns)
        drawColumn(line.pixel, colorOf(line));
    for (const GridLine& line : rows)
        drawRow(line.pixel, colorOf(line));

    const QPoint origin = view.toPixel({0, 0});
    // One coordinate is known to lie inside the graph, so the test is about the other: whether the
    // origin is in view.
    if (theme.xOriginAxisThickness > 0 && graph.contains(graph.left(), origin.y()))
        drawRow(origin.y(), QPen(theme.xOriginAxisColor, theme.xOriginAxisThickness));
    if (theme.yOriginAxisThickness > 0 && graph.contains(origin.x(), graph.top()))
        drawColumn(origin.x(), QPen(theme.yOriginAxisColor, theme.yOriginAxisThickness));

    if (theme.hasBehavior(CurveTheme::kFixedUnitView))
        return;

    const int blank = painter.fontMetrics().horizontalAdvance(' ');
    painter.setPen(theme.axisTextColor);
    drawAxisLabels(painter, columns, [&](int x, QSize size) {
        return QRect({x - size.width() / 2, graph.bottom() + blank}, size);
    });
    drawAxisLabels(painter, rows, [&](int y, QSize size) {
        return QRect({graph.left() - blank - size.width(), y - size.height() / 2}, size);
    });
}

void HistogramPainter::drawHistograms(QPainter& painter, const CurveScene& scene,
                                      const CurveTheme& theme)
{
    const int fillAlpha = std::clamp(theme.histogramAlpha, 0, 255);

    for (const int channel : scene.shownChannels()) {
        const CurveHistogram& histogram = scene.curves.getHistogram(channel);
        if (!histogram.buckets || histogram.buckets->size() < 2)
            return;

        Outline& outline = outlines[channel];
        // Buckets are compared by address. The outline shares their ownership, so a new map cannot
        // get the same address while the old one is remembered.
        if (outline.buckets != histogram.buckets || outline.view != scene.view)
            outline = {histogram.buckets, scene.view, traceHistogram(histogram, scene.view)};

        QColor color = theme.channelColor(channel);
        // Halfway between the fill and opaque: a fill of 55 gives an outline of 155.
        color.setAlpha(255 - (255 - fillAlpha) / 2);
        painter.setPen(color);

        const bool filled = !theme.hasBehavior(CurveTheme::kFillHoveredHistogramOnly) ||
                            scene.hoveredChannel == channel;
        color.setAlpha(fillAlpha);
        painter.setBrush(filled ? QBrush(color) : QBrush());
        painter.drawPolygon(outline.polygon);
    }
}

} // namespace kelm
