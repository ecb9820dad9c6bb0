/*
 * Paints a cell in layers, each over the one before: the thumbnail, the two text bands, the
 * shortcut digit, the compare marks and at last the hover frame. A short-lived painter object
 * holds references to the cell, the preferences and the prepared fonts, and works within the
 * cell's rectangle less its margins. Each text is dropped when the thumbnail is too low for its
 * font or its visibility preference says no. The clip, pens and fonts set on the way are undone by
 * the save and restore around the whole paint.
 */
#include "utils/kelm2/kelm2_qt/src/history/history_cell_painter.h"

#include "foundation/files/path.h"
#include "imagefiles/loading/history_item_data.h"
#include "kelm2/core/preferences/history_properties.h"
#include "utils/kelm2/kelm2_qt/src/common/drawing.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace kelm {

namespace {

/// The most of a thumbnail's height that a text may cover.
constexpr float kBandShare = 0.3f;
constexpr float kShortcutShare = 0.5f;

// Rows 0 to 8 show the digits 1 to 9; later rows show none.
constexpr int kShortcutCount = 9;
constexpr int kRoomAroundTexts = 12;

/// Of the slots A to D.
constexpr QRgb kCompareColors[kCompareSlotCount] = {qRgb(106, 223, 255), qRgb(255, 170, 106),
                                                    qRgb(230, 255, 134), qRgb(178, 134, 255)};

QColor withOpacity(QColor color, const PropertyInt& opacity)
{
    // `setAlpha` takes 0 to 255, and a loaded preference may lie outside that range.
    color.setAlpha(std::clamp(opacity.getValue(), 0, 255));
    return color;
}

/// Where a picture goes, centred on `area`, which it may overlap.
QRect fitPicture(QSize picture, const QRect& area, ThumbnailFit fit)
{
    // The picture keeps its own size here. One larger than the area starts above or left of it,
    // and the clip cuts the rest.
    if (fit == ThumbnailFit::Centered)
        return {area.center() - QPoint(picture.width() / 2, picture.height() / 2), picture};

    // The two aspects, brought to one denominator.
    const qint64 areaAspect = qint64{area.width()} * picture.height();
    const qint64 pictureAspect = qint64{picture.width()} * area.height();
    // Comparing the cross products avoids fractions, and 64 bits keep them from overflowing. A 200
    // by 100 picture in a 100 by 100 area gives 10000 for the area and 20000 for the picture.
    // Inside then goes by width and yields 100 by 50; Outside goes by height and yields 200 by
    // 100.
    const bool byWidth = (fit == ThumbnailFit::Inside && areaAspect < pictureAspect) ||
                         (fit == ThumbnailFit::Outside && areaAspect > pictureAspect);

    const QSize size = byWidth ? QSize(area.width(), int(areaAspect / picture.width()))
                               : QSize(int(pictureAspect / picture.height()), area.height());
    // Negative along an axis where the picture exceeds the area, which moves its corner outward
    // and keeps it centred: 200 in 100 leaves -100, an offset of -50.
    const QSize spare = area.size() - size;
    return {area.topLeft() + QPoint(spare.width() / 2, spare.height() / 2), size};
}

// Lives for a single paint. It keeps references to the constructor's arguments, so they must
// outlast it.
class CellPainter {
public:
    CellPainter(QPainter& painter, const HistoryCell& cell, const HistoryProperties& props,
                const CellFonts& fonts)
        : painter(painter),
          cell(cell),
          props(props),
          fonts(fonts),
          area(cell.rect.marginsRemoved(getCellMargins(props)))
    {}

    void paint()
    {
        // Intersecting keeps the clip that the view may have set. Without this clip an oversized
        // picture or a long note would run into the margins and the neighbouring cells.
        painter.setClipRect(area, Qt::IntersectClip);
        paintThumbnail();
        paintResolutionAndTime();
        paintNote();
        paintShortcut();

        for (int slot = 1; slot <= getCompareSlotCount(cell.compare.mode); ++slot)
            paintCompareMark(slot);

        if (isHovered())
            paintFrame(area, cell.palette.color(QPalette::Light));
    }

private:
    bool isHovered() const { return cell.id == cell.hover.id; }

    // The share of the height is cut to whole pixels: an area 50 high grants a shortcut 25, so a
    // font 26 high is left out.
    bool hasRoom(const CellFont& font, float share) const
    {
        return static_cast<int>(static_cast<float>(area.height()) * share) >= font.metrics.height();
    }

    bool isShown(const PropertyInt& visibility) const
    {
        switch (InfoVisibility{visibility.getValue()}) {
        case InfoVisibility::OnHistoryHover:
            return cell.listHovered;
        case InfoVisibility::OnImageHover:
            return isHovered();
        case InfoVisibility::Never:
            return false;
        // `Never` is the one value that hides a text regardless of the pointer. A value outside
        // the enumeration counts as shown.
        default:
            return true;
        }
    }

    void paintThumbnail()
    {
        // Filled before the picture, so that the highlight shows wherever the picture leaves the
        // area uncovered. The frame comes after it, so that the selection can be seen even when
        // the picture covers everything.
        if (cell.selected)
            painter.fillRect(area, cell.palette.highlight());

        const QImage picture = wrapRGB24Image(*cell.data.thumbnail);
        const ThumbnailFit fit{props.thumbFit->getValue()};
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(fitPicture(picture.size(), area, fit), picture);

        if (cell.selected)
            paintFrame(area, QPen(cell.palette.color(QPalette::Highlight), cell.padding));
    }

    void paintResolutionAndTime()
    {
        if (!hasRoom(fonts.res, kBandShare) || !isShown(*props.showInfoRes))
            return;

        const QFontMetrics& metrics = fonts.res.metrics;
        paintBand(area.top(), metrics.height(), *props.bgOpacityRes);

        const QString size = QString("%1x%2").arg(cell.data.imageWidth).arg(cell.data.imageHeight);
        const QString time = toQString(cell.data.renderTimeText);
        const int timeWidth = metrics.horizontalAdvance(time);

        // The time has precedence when the width is short. With a resolution 60 wide and a time 40
        // wide, both appear from 112 on, the time alone from 40 to 111, and below that the band
        // stays empty.
        if (area.width() >= metrics.horizontalAdvance(size) + timeWidth + kRoomAroundTexts)
            paintText(fonts.res, {area.left() + cell.padding, area.top()},
                      Qt::AlignLeft | Qt::AlignTop, size);
        if (area.width() >= timeWidth)
            paintText(fonts.res, {area.right() - cell.padding, area.top()},
                      Qt::AlignRight | Qt::AlignTop, time);
    }

    /// The name of the scene file stands in for a missing note.
    void paintNote()
    {
        const HistoryItemData& data = cell.data;
        const QString text =
            toQString(data.note.empty() ? TUtils::getFileName(data.scenePath) : data.note);
        const bool shown =
            !text.isEmpty() && hasRoom(fonts.note, kBandShare) && isShown(*props.showInfoNote);

        const int height = fonts.note.metrics.height();
        // The delegate writes the paint time at the bottom of the cell afterwards, so that
        // preference brings the band even without a note. `bottom()` is the last row inside, hence
        // the 1: with a bottom of 99, a band 20 high starts at 80.
        if (shown || props.showLastPaintTime->getValue())
            paintBand(area.bottom() - height + 1, height, *props.bgOpacityNote);
        if (shown)
            paintText(fonts.note, {area.left() + cell.padding, area.bottom() - 1},
                      Qt::AlignLeft | Qt::AlignBottom, text);
    }

    void paintShortcut()
    {
        if (cell.row >= kShortcutCount || !hasRoom(fonts.shortcut, kShortcutShare) ||
            !isShown(*props.showShortcutKey))
            return;

        painter.setFont(fonts.shortcut.font);
        drawShadowedText(painter, area.left() + cell.padding, area.center().y(),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::number(cell.row + 1), Qt::white,
                         Qt::black);
    }

    // The two conditions are independent. An item that sits in the slot gets a tinted part, the
    // part under the pointer gets a frame, and either one brings the letter. Slots count from 1,
    // so a hover slot of 0 matches none, and slot 2 takes the colour at index 1 and the letter B.
    void paintCompareMark(int slot)
    {
        const bool hovered = isHovered() && slot == cell.hover.slot;
        const bool inSlot = cell.compare.getItemId(slot) == cell.id;
        if (!hovered && !inSlot)
            return;

        const QColor color(kCompareColors[slot - 1]);
        const QRect part = getSlotPart(area, cell.compare.mode, slot);
        // `darker(200)` halves the brightness, so that the letter and the frame in the full colour
        // stand out from the tint.
        if (inSlot)
            painter.fillRect(part, withOpacity(color.darker(200), *props.bgOpacityCompareLetter));
        if (hovered)
            paintFrame(part, color);

        painter.setFont(fonts.letter.font);
        drawShadowedText(painter, part.center().x(), part.center().y(), Qt::AlignCenter,
                         QChar('A' + slot - 1), color, Qt::black);
    }

    void paintBand(int top, int height, const PropertyInt& opacity)
    {
        painter.fillRect(area.left(), top, area.width(), height, withOpacity(Qt::black, opacity));
    }

    void paintText(const CellFont& font, QPoint anchor, Qt::Alignment alignment,
                   const QString& text)
    {
        // The rectangle is an empty one at the anchor, so the alignment decides to which side of
        // that point the text extends, and `TextDontClip` lets it leave the rectangle.
        // `TextSingleLine` turns the line breaks of a note into spaces, which keeps it within its
        // band.
        painter.setPen(Qt::white);
        painter.setFont(font.font);
        painter.drawText(QRect(anchor, QSize(0, 0)),
                         static_cast<int>(alignment) | Qt::TextSingleLine | Qt::TextDontClip, text);
    }

    void paintFrame(const QRect& rect, const QPen& pen)
    {
        painter.setPen(pen);
        drawRectFrame(painter, rect);
    }

    QPainter& painter;
    const HistoryCell& cell;
    const HistoryProperties& props;
    const CellFonts& fonts;
    const QRect area; ///< The thumbnail's part of the cell.
};

} // namespace

void paintHistoryCell(QPainter& painter, const HistoryCell& cell, const HistoryProperties& props,
                      const CellFonts& fonts)
{
    // The restore also lifts the clip to the thumbnail. The update frame below needs that, since
    // it runs along the cell's outer edge, margins included.
    painter.save();
    CellPainter(painter, cell, props, fonts).paint();
    painter.restore();

    // A colour of its own for each paint shows which cells are repainted.
    if (props.drawUpdateRect->getValue()) {
        painter.save();
        painter.setPen(randomColor());
        drawRectFrame(painter, cell.rect);
        painter.restore();
    }
}

} // namespace kelm
