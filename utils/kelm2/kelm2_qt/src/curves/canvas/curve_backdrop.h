// What lies behind the curves: the grid with its labels, and the histograms.
#pragma once

#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_scene.h"

#include <QColor>
#include <QPolygon>

class QPainter;

namespace kelm {

/// Moves `from` towards `to` by `share` of the way.
QColor mixColors(const QColor& from, const QColor& to, double share = 0.5);

void drawGrid(QPainter& painter, const CurveView& view, const CurveTheme& theme);

/// Remembers each outline until its histogram or the view changes, since there may be tens of
/// thousands of buckets.
class HistogramPainter {
public:
    void drawHistograms(QPainter& painter, const CurveScene& scene, const CurveTheme& theme);

private:
    struct Outline {
        std::shared_ptr<const TUtils::IntHashMap> buckets;
        CurveView view;
        QPolygon polygon;
    };

    std::array<Outline, MultiCurveBezier::kChannelCount> outlines;
};

} // namespace kelm
