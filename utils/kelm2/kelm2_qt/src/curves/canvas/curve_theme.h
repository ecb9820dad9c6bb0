// The colours and sizes of the curve canvas.
#pragma once

#include <QColor>
#include <QEvent>
#include <QFont>

namespace kelm {

/// It starts with the built-in values; style sheets set them as properties of the canvas. Sizes
/// that are floats are factors for `scaledPixelSize`.
struct CurveTheme {
    // The bits of `drawBehaviorFlags`.
    static constexpr uint kFillHoveredHistogramOnly = 1;
    static constexpr uint kRingPoints = 2;
    static constexpr uint kFixedUnitView = 4; ///< Always 0 to 1, without zoom, pan or labels.
    static constexpr uint kAlwaysLockAxis = 8;

    bool hasBehavior(uint flag) const { return (drawBehaviorFlags & flag) != 0; }
    QColor channelColor(int channel) const;

    /// The editor's own font, by which sizes and distances are measured whatever the theme.
    static QFont fixedFont();
    static int scaledPixelSize(float factor);

    QColor backgroundColor{20, 20, 20};
    int frameMargin = 0;
    uint drawBehaviorFlags = 0;
    int selectDistanceFactor = 1;
    QColor gridColor{50, 80, 50};
    QColor axisTextColor{50, 80, 50};
    QFont graphFont = fixedFont();
    int xOriginAxisThickness = 3;
    int yOriginAxisThickness = 3;
    QColor xOriginAxisColor = Qt::green;
    QColor yOriginAxisColor = Qt::red;
    int curveWidth = 2;
    QColor masterCurveColor{220, 220, 0};
    QColor redCurveColor{220, 50, 50};
    QColor greenCurveColor{50, 220, 50};
    QColor blueCurveColor{50, 50, 220};
    int histogramAlpha = 50;
    QColor selectedPointColor = Qt::white;
    float selectedPointSize = 2;
    QColor pointColor = Qt::red;
    float pointSize = 1;
    QColor selectedRegionColor = Qt::white;
    int selectedRegionFrameThickness = 2;
    QColor controlPointColor = Qt::white;
    float controlPointSize = 2;
    QColor tangentColor = Qt::red;
    int tangentWidth = 2;
};

/// The presets of the theme menu. One choice holds for every canvas of the process.
enum CurveThemePreset : int { kNoPreset = -1, kWindowTheme = 0, kLevelsTheme = 1 };

/// The style sheet of `kLevelsTheme`.
extern const char* const kEmbeddedCurveStyleSheet;

/// Posted to the canvas's owner when the preset has changed.
class CurveThemeUpdateEvent final : public QEvent {
public:
    CurveThemeUpdateEvent() : QEvent(eventType()) {}

    static Type eventType();
};

/// The bits of `TOVAN_KELM2_CURVE_DEBUG`, which is read once.
enum class CurveDebug { HandlePolyline = 1, Spline = 2, PickDistance = 4, AllHandles = 8 };
bool isCurveDebugOn(CurveDebug drawing);

} // namespace kelm
