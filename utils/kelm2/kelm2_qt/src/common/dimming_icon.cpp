/*
 * Wraps an icon in an engine that asks the source icon for its normal look and lowers the opacity
 * when the disabled mode is wanted. Qt reaches the engine by pixmap or by direct painting, and
 * both ways use the same factor, so they look alike.
 */
#include "utils/kelm2/kelm2_qt/src/common/dimming_icon.h"

#include <QIconEngine>
#include <QPainter>

namespace kelm {
namespace {

constexpr double kDisabledOpacity = 0.3;

QPixmap dim(const QPixmap& pixmap)
{
    QPixmap dimmed(pixmap.size());
    // Without the ratio, a picture of ratio 2 would fill only a quarter of the copy.
    dimmed.setDevicePixelRatio(pixmap.devicePixelRatio());
    dimmed.fill(Qt::transparent);

    QPainter painter(&dimmed);
    painter.setOpacity(kDisabledOpacity);
    painter.drawPixmap(0, 0, pixmap);
    return dimmed;
}

class DimmingIconEngine final : public QIconEngine {
public:
    explicit DimmingIconEngine(const QIcon& source) : source(source) {}

    QIconEngine* clone() const override { return new DimmingIconEngine(source); }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return source.actualSize(size);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const QPixmap normal = source.pixmap(size);
        // A null pixmap passes through as it is, since a painter cannot work on one.
        return mode == QIcon::Disabled && !normal.isNull() ? dim(normal) : normal;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The factor multiplies what the caller has set, so 0.5 becomes 0.15, and the caller's
        // value is put back afterwards.
        const double opacity = painter->opacity();
        if (mode == QIcon::Disabled)
            painter->setOpacity(opacity * kDisabledOpacity);
        source.paint(painter, rect);
        painter->setOpacity(opacity);
    }

private:
    const QIcon source;
};

} // namespace

QIcon withDimmedDisabledLook(const QIcon& icon)
{
    return icon.isNull() ? icon : QIcon(new DimmingIconEngine(icon));
}

} // namespace kelm
