/*
 * Wraps the core's pixels for Qt, and paints frames and shadowed text with the caller's painter;
 * the text call leaves its own pen set.
 */
#include "utils/kelm2/kelm2_qt/src/common/drawing.h"

#include "image/rgb24_image.h"

#include <QPainter>
#include <QRandomGenerator>

namespace kelm {

QImage wrapRGB24Image(const RGB24Image& image)
{
    // The line length is passed because Qt would otherwise assume lines padded to four bytes: a
    // width of 5 takes 15 bytes here, not 16.
    return {reinterpret_cast<const uchar*>(image.getPixels()), image.getWidth(), image.getHeight(),
            3 * image.getWidth(), QImage::Format_RGB888};
}

void drawRectFrame(QPainter& painter, const QRect& rect)
{
    if (rect.isEmpty())
        return;

    const QLine lines[] = {{rect.topLeft(), rect.topRight()},
                           {rect.topRight(), rect.bottomRight()},
                           {rect.bottomRight(), rect.bottomLeft()},
                           {rect.bottomLeft(), rect.topLeft()}};
    painter.drawLines(lines, std::size(lines));
}

void drawRectOutline(QPainter& painter, const Rect& rect)
{
    drawRectFrame(painter, toQRect(rect));
}

void drawShadowedText(QPainter& painter, int x, int y, Qt::Alignment alignment, const QString& text,
                      const QColor& color, const QColor& shadowColor)
{
    // The rectangle has no size, so the alignment places the text around the point, and the text
    // must be allowed to run outside it.
    const int flags = static_cast<int>(alignment) | Qt::TextDontClip;
    painter.setPen(shadowColor);
    painter.drawText(x + 1, y + 1, 0, 0, flags, text);
    painter.setPen(color);
    painter.drawText(x, y, 0, 0, flags, text);
}

QColor randomColor()
{
    // The top byte of the random number is ignored as alpha, so the colour is opaque.
    return QColor::fromRgb(QRandomGenerator::global()->generate());
}

} // namespace kelm
