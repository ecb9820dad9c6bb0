// Carries colours between the core's floats and Qt's bytes.
#pragma once

#include "image/color.h"

#include <QColor>

namespace kelm {

/// Each of the 256 values covers an equal share of 0 to 1. Clamped; NaN gives 0.
inline int toColorByte(float component)
{
    const float scaled = component * 256.0f;
    return scaled > 0.0f ? static_cast<int>(scaled < 255.0f ? scaled : 255.0f) : 0;
}

inline QRgb toQRgb(const TUtils::Color& color)
{
    return qRgb(toColorByte(color.r), toColorByte(color.g), toColorByte(color.b));
}

inline TUtils::Color fromQColor(const QColor& color)
{
    return {static_cast<float>(color.redF()), static_cast<float>(color.greenF()),
            static_cast<float>(color.blueF())};
}

/// "rgb(1, 2, 3)".
inline QString toStyleSheetColor(const TUtils::Color& color)
{
    const QRgb bytes = toQRgb(color);
    return QString("rgb(%1, %2, %3)").arg(qRed(bytes)).arg(qGreen(bytes)).arg(qBlue(bytes));
}

} // namespace kelm
