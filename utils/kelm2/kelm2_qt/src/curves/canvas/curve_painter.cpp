/*
 * Paints the curve scene through a borrowed QPainter, turning curve values into pixels with the
 * scene's view. Each curve's line goes down first and its points last, so that points, handles and
 * labels lie on top. The scene is only read. The painter's pen and brush are shared state that the
 * helpers leave changed, so a drawing step sets what it needs or relies on the step just before
 * it.
 */
#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_painter.h"

#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_backdrop.h"
#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_theme.h"

#include <QPainter>

#include <algorithm>

namespace kelm {
namespace {

constexpr QRgb kAutomaticHandleColor = qRgb(75, 75, 75);
constexpr int kLabelPadding = 5;
constexpr int kRubberBandAlpha = 50;

/// Where the way from `inside` to `target` leaves `rect`; `target` when it does not.
QPoint clipSegmentToRect(QPoint inside, QPoint target, const QRect& rect)
{
    // The share of the way that one axis allows: from 10 to 110 with a high border at 60 it is
    // 0.5. Equal ends give 1, which avoids a division by zero.
    const auto shareWithin = [](int from, int to, int low, int high) {
        return to == from ? 1.0
                          : static_cast<double>(std::clamp(to, low, high) - from) / (to - from);
    };
    // The axis that meets its border first decides. `inside` must lie within `rect`. Without a cut
    // the share is exactly 1 and the result equals `target`, which drawHandle tests for.
    const double share = std::min(shareWithin(inside.x(), target.x(), rect.left(), rect.right()),
                                  shareWithin(inside.y(), target.y(), rect.top(), rect.bottom()));
    return inside + (target - inside) * share;
}

Vector2d placeOf(const BezierPoint& point, PointSelection part)
{
    if (part == PointSelection::LeftHandle)
        return point.centre + point.left;
    return part == PointSelection::RightHandle ? point.centre + point.right : point.centre;
}

} // namespace

void CurvePainter::drawIdentityLine()
{
    const float first = view.x.firstValue;
    const float last = view.x.lastValue;

    painter.save();
    // The line follows the x range, so its ends may lie above or below the graph. Save and restore
    // keep the clip from affecting later drawing.
    painter.setClipRect(view.graph);
    painter.setPen(QPen(mixColors(theme.pointColor, theme.backgroundColor), 1, Qt::DashLine));
    painter.drawLine(view.toPixel({first, first}), view.toPixel({last, last}));
    painter.restore();
}

void CurvePainter::drawCurve(int channel)
{
    drawLine(channel);
    if (isCurveDebugOn(CurveDebug::Spline))
        drawDebugSpline(channel);

    const BezierFunction& curve = scene.curve(channel);
    for (int index = 0; index < curve.getPointCount(); ++index)
        drawPoint(channel, index);
    drawDebugPoints(curve);
}

/// Solid inside the graph, and dashed along its border where the curve runs outside.
void CurvePainter::drawLine(int channel)
{
    const QRect& graph = view.graph;
    QPolygonF run;
    bool runIsInside = true;
    const auto drawRun = [&] {
        painter.setPen(QPen(theme.channelColor(channel), theme.curveWidth,
                            runIsInside ? Qt::SolidLine : Qt::DashLine));
        painter.drawPolyline(run);
    };

    for (int x = graph.left(); x < graph.right(); ++x) {
        const double y =
            view.y.toExactPixel(scene.curve(channel).evaluateSampled(view.x.toValue(x)));
        const QPointF shown(x, std::clamp<double>(y, graph.top(), graph.bottom()));

        // The clamp leaves y unchanged exactly when the curve is inside. On a change the old run
        // ends and the new one begins at the same border point, so solid and dashed parts join.
        // Leaving takes the new clamped point; returning takes the outside run's last point, which
        // exists because such a run starts with one.
        if (const bool inside = shown.y() == y; inside != runIsInside) {
            const QPointF onBorder = inside ? run.last() : shown;
            run << onBorder;
            drawRun();
            run = QPolygonF({onBorder});
            runIsInside = inside;
        }
        run << shown;
    }
    drawRun();
}

void CurvePainter::drawPoint(int channel, int index)
{
    const BezierPoint& point = scene.curve(channel).getPoint(index);
    const QPoint centre = view.toPixel(point.centre);
    // A point outside the graph shows no handles or label either, and drawHandle can count on a
    // centre inside.
    if (!view.graph.contains(centre))
        return;

    const bool rings = theme.hasBehavior(CurveTheme::kRingPoints);
    const QColor ownColor = channel == MultiCurveBezier::kMaster
                                ? theme.pointColor
                                : contrasted(theme.channelColor(channel));
    const QColor color = point.isSelected() && !rings ? theme.selectedPointColor : ownColor;
    drawCircle(centre, (point.isSelected() ? theme.selectedPointSize : theme.pointSize) / 2, color,
               color);
    // Covers the middle of the disc with the background at about half its radius, leaving a ring;
    // a selected point stays full.
    if (rings && !point.isSelected())
        drawCircle(centre, theme.pointSize / 4, color, theme.backgroundColor);

    if (scene.pick && scene.pick->channel == channel && scene.pick->index == index) {
        if (const QPoint picked = view.toPixel(placeOf(point, scene.pick->part));
            view.graph.contains(picked))
            drawCircle(picked, theme.selectedPointSize, contrasted(color), {});
    }

    // Handles and labels disappear while points are being moved, unless the debug bit keeps them.
    // A corner has only the label.
    if ((point.isSelected() && !scene.movingPoints) || isCurveDebugOn(CurveDebug::AllHandles)) {
        if (!point.isCorner()) {
            drawHandle(point, point.left);
            drawHandle(point, point.right);
        }
        drawLabel(point);
    }
}

void CurvePainter::drawHandle(const BezierPoint& point, Vector2d handle)
{
    const QPoint centre = view.toPixel(point.centre);
    const QPoint end = view.toPixel(point.centre + handle);
    const QPoint shownEnd = clipSegmentToRect(centre, end, view.graph);
    const bool cutOff = shownEnd != end;

    drawCircle(shownEnd, theme.controlPointSize / 2, theme.controlPointColor,
               {theme.controlPointColor, cutOff ? Qt::Dense6Pattern : Qt::SolidPattern});

    const QColor color =
        point.type == PointType::Automatic ? kAutomaticHandleColor : theme.tangentColor;
    painter.setPen(QPen(color, theme.tangentWidth, cutOff ? Qt::DotLine : Qt::SolidLine));
    painter.drawLine(shownEnd, centre);
}

void CurvePainter::drawLabel(const BezierPoint& point)
{
    const QString text =
        QStringLiteral("(%1, %2)").arg(point.centre.x, 0, 'g', 3).arg(point.centre.y, 0, 'g', 3);
    const QSize size =
        painter.fontMetrics().boundingRect(text).size() + QSize(2 * kLabelPadding, 0);

    painter.setPen(theme.selectedPointColor);
    painter.drawText(view.placeBeside(view.toPixel(point.centre), size), Qt::AlignCenter, text);
}

void CurvePainter::drawMarker()
{
    if (!scene.marker || !view.graph.contains(view.toPixel(*scene.marker)))
        return;

    const QPoint centre = view.toPixel(*scene.marker);
    // The cross lines below use the pen that drawCircle leaves set.
    drawCircle(centre, theme.selectedPointSize / 2, contrasted(theme.pointColor), {});
    painter.drawLine(centre.x(), view.graph.top(), centre.x(), view.graph.bottom());
    painter.drawLine(view.graph.left(), centre.y(), view.graph.right(), centre.y());
}

void CurvePainter::drawRubberBand()
{
    // Width and height can be negative when the band is dragged left or up, hence the absolute
    // values and `normalized`. A QRect whose corners coincide is 1 wide, so a press without
    // movement draws nothing.
    if (!scene.rubberBand || std::abs(scene.rubberBand->width()) < 2 ||
        std::abs(scene.rubberBand->height()) < 2)
        return;

    QColor fill = theme.selectedRegionColor;
    fill.setAlpha(kRubberBandAlpha);
    painter.setPen(QPen(theme.selectedRegionColor, theme.selectedRegionFrameThickness));
    painter.setBrush(fill);
    painter.drawRect(scene.rubberBand->normalized());
}

void CurvePainter::drawCircle(QPoint centre, float size, const QColor& outline, const QBrush& fill)
{
    const int radius = CurveTheme::scaledPixelSize(size);
    painter.setPen(outline);
    painter.setBrush(fill);
    painter.drawEllipse(centre, radius, radius);
}

void CurvePainter::drawDebugSpline(int channel)
{
    constexpr float kSlopeMarkReach = 0.1f;
    const CurveSpline& spline = scene.curves.getSpline(channel);

    QPolygon line;
    for (int x = view.graph.left(); x < view.graph.right(); ++x)
        line << QPoint(x, view.y.toPixel(spline.valueAt(view.x.toValue(x))));
    painter.setPen(Qt::darkRed);
    painter.drawPolyline(line);

    painter.setPen(Qt::darkYellow);
    for (const BezierPoint& point : scene.curve(channel).getPoints()) {
        // Scales the mark to a reach of 0.1 in curve values whatever the slope: slope 0.75 gives a
        // direction of length 1.25 and a reach of (0.08, 0.06).
        const Vector2d direction{1, spline.slopeAt(point.centre.x)};
        const Vector2d reach = direction * (kSlopeMarkReach / direction.length());
        painter.drawLine(view.toPixel(point.centre - reach), view.toPixel(point.centre + reach));
    }
}

void CurvePainter::drawDebugPoints(const BezierFunction& curve)
{
    // The tolerance is in curve values: 0.05 at 0.005 values per pixel is a radius of 10. The x
    // scale serves both directions, so the mark is a circle.
    const double pickRadius = curve.getHitTolerance() / view.x.valuesPerPixel();
    painter.setPen(Qt::magenta);
    painter.setBrush({});

    QPolygon throughHandles;
    for (const BezierPoint& point : curve.getPoints()) {
        throughHandles << view.toPixel(point.centre + point.left) << view.toPixel(point.centre)
                       << view.toPixel(point.centre + point.right);
        if (isCurveDebugOn(CurveDebug::PickDistance))
            painter.drawEllipse(view.toExactPixel(point.centre), pickRadius, pickRadius);
    }
    if (isCurveDebugOn(CurveDebug::HandlePolyline))
        painter.drawPolyline(throughHandles);
}

QColor CurvePainter::contrasted(const QColor& color) const
{
    // Inverting the bits also clears alpha, but `fromRgb` ignores it and gives an opaque colour. A
    // background of (30, 30, 30) inverts to (225, 225, 225).
    return mixColors(color, QColor::fromRgb(~theme.backgroundColor.rgb()));
}

} // namespace kelm
