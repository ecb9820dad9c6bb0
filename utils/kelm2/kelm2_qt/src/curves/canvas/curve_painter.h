// Draws the curves with their points and handles, the marker and the rubber band.
#pragma once

#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_scene.h"

#include <QColor>

class QBrush;
class QPainter;

namespace kelm {

/// Borrows its arguments for one paint.
class CurvePainter {
public:
    CurvePainter(QPainter& painter, const CurveScene& scene, const CurveTheme& theme)
        : painter(painter), scene(scene), view(scene.view), theme(theme)
    {}

    void drawIdentityLine();
    void drawCurve(int channel);
    void drawMarker();
    void drawRubberBand();

private:
    void drawLine(int channel);
    void drawPoint(int channel, int index);
    void drawHandle(const BezierPoint& point, Vector2d handle);
    void drawLabel(const BezierPoint& point);
    void drawCircle(QPoint centre, float size, const QColor& outline, const QBrush& fill);
    void drawDebugSpline(int channel);
    void drawDebugPoints(const BezierFunction& curve);

    /// Halfway to the inverse of the background.
    QColor contrasted(const QColor& color) const;

    QPainter& painter;
    const CurveScene& scene;
    const CurveView& view;
    const CurveTheme& theme;
};

} // namespace kelm
