/*
 * Supplies the canvas's channel colours, font-based sizes and built-in style sheet, and two
 * process-wide values that are worked out on first use and then kept: the theme event's number and
 * the debug bits. Sizes are measured by one fixed font, so a theme's graph font does not alter
 * them.
 */
#include "utils/kelm2/kelm2_qt/src/curves/canvas/curve_theme.h"

#include <QFontMetrics>

#include <algorithm>
#include <cstdlib>

namespace kelm {

// In the selector `--` stands for `::`, and each `qproperty-` entry sets the property of that
// name. The flags value 7 is 1 + 2 + 4, so everything but `kAlwaysLockAxis` is on.
const char* const kEmbeddedCurveStyleSheet = "kelm--TovanQtCurveWidget {"
                                             "\tqproperty-backgroundColor : rgb(30, 30, 30);"
                                             "\tqproperty-frameMargin: 5;"
                                             "\tqproperty-drawBehaviorFlags: 7;"
                                             "\tqproperty-selectDistanceFactor: 2;"
                                             "\tqproperty-gridColor: rgb(70, 70, 70);"
                                             "\tqproperty-axisTextColor: rgb(100, 100, 100);"
                                             "\tqproperty-xOriginAxisThickness: 0;"
                                             "\tqproperty-yOriginAxisThickness: 0;"
                                             "\tqproperty-xOriginAxisColor: green;"
                                             "\tqproperty-yOriginAxisColor: red;"
                                             "\tqproperty-curveWidth: 2;"
                                             "\tqproperty-masterCurveColor: rgb(200, 200, 200);"
                                             "\tqproperty-redCurveColor: rgb(200, 0, 0);"
                                             "\tqproperty-greenCurveColor: rgb(0, 200, 0);"
                                             "\tqproperty-blueCurveColor: rgb(50, 50, 200);"
                                             "\tqproperty-histogramAlpha: 50;"
                                             "\tqproperty-selectedPointColor: rgb(255, 255, 255);"
                                             "\tqproperty-selectedPointSize: 3;"
                                             "\tqproperty-pointColor: rgb(255, 255, 255);"
                                             "\tqproperty-pointSize: 3;"
                                             "\tqproperty-controlPointColor: rgb(255, 255, 255);"
                                             "\tqproperty-controlPointSize: 2;"
                                             "\tqproperty-tangentColor: rgb(255, 0, 0);"
                                             "\tqproperty-tangentWidth: 2;"
                                             " }";

QColor CurveTheme::channelColor(int channel) const
{
    // The channel number is the position in the list; a number outside 0 to 3 gives white.
    return QList{masterCurveColor, redCurveColor, greenCurveColor, blueCurveColor}.value(channel,
                                                                                         Qt::white);
}

QFont CurveTheme::fixedFont()
{
    return {"Helvetica", 10, QFont::Normal};
}

int CurveTheme::scaledPixelSize(float factor)
{
    constexpr float kLargestFactor = 1000;
    // NaN and negative factors fail the comparison and give 0; the upper bound keeps the product
    // within an int. With an x-height of 6, a factor of 1.5 gives 9 pixels.
    const float bounded = factor > 0 ? std::min(factor, kLargestFactor) : 0;
    return qRound(bounded * static_cast<float>(QFontMetrics(fixedFont()).xHeight()));
}

QEvent::Type CurveThemeUpdateEvent::eventType()
{
    // Registered once, since each call hands out a new number and receivers could not recognise
    // the event by its type.
    static const auto type = static_cast<Type>(registerEventType());
    return type;
}

bool isCurveDebugOn(CurveDebug drawing)
{
    // Base 0 accepts decimal, hexadecimal and octal; an unset variable gives 0. The value 10 is 8
    // + 2, which turns on AllHandles and Spline.
    static const long bits =
        std::strtol(qgetenv("TOVAN_KELM2_CURVE_DEBUG").constData(), nullptr, 0);
    return (bits & static_cast<int>(drawing)) != 0;
}

} // namespace kelm
