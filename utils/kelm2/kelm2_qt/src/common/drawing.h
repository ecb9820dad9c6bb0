// Small drawing operations that the render view and the history pane share.
#pragma once

#include "kelm2/core/api/geometry.h"

#include <QColor>
#include <QImage>
#include <QRect>

class QPainter;

namespace kelm {

class RGB24Image;

inline QRect toQRect(const Rect& rect)
{
    return {rect.x0, rect.y0, rect.width(), rect.height()};
}

/// Borrows the pixels, which must outlive the result.
QImage wrapRGB24Image(const RGB24Image& image);

/// Four lines with the painter's pen, on the outermost pixels of `rect`. Nothing when it is empty.
void drawRectFrame(QPainter& painter, const QRect& rect);
void drawRectOutline(QPainter& painter, const Rect& rect);

/// Places `text` beside a point as `alignment` says, over a shadow one pixel down and right.
void drawShadowedText(QPainter& painter, int x, int y, Qt::Alignment alignment, const QString& text,
                      const QColor& color, const QColor& shadowColor);

/// For the debugging frames that show what was repainted.
QColor randomColor();

} // namespace kelm
