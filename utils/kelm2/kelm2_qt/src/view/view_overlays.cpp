/*
 * Draws bucket outlines, split lines, the picker square and debugging aids with a painter that the
 * caller supplies. Nothing is kept between calls: each paint function reads the current settings
 * and view state from the members passed to it. Positions in the image go through the render view
 * to become widget pixels, while split positions are used as they come. Pens and the font are left
 * changed on the painter, so later drawing must set its own.
 */
#include "utils/kelm2/kelm2_qt/src/view/view_overlays.h"

#include "foundation/hash.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/view/regions_gen_manager.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/history/history.h"
#include "utils/kelm2/kelm2_qt/src/common/drawing.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"

#include <QElapsedTimer>
#include <QPainter>

namespace kelm {
namespace {

constexpr int kNameInset = 2;

QColor getMarkerColor(const RegionMarker& marker, BucketOutlineMode mode)
{
    if (mode == BucketOutlineMode::White)
        return Qt::white;
    if (mode == BucketOutlineMode::Black)
        return Qt::black;

    // Adding the thread index to the name's hash gives threads that share a name neighbouring
    // keys, which getBucketColor spreads apart. The sum is cut to its low 32 bits, so overflow
    // merely wraps.
    const std::uint64_t hash = TUtils::hash64(marker.name.ptr(), marker.name.length());
    return getBucketColor(static_cast<std::uint32_t>(hash + marker.threadIndex));
}

} // namespace

QColor getBucketColor(std::uint32_t key)
{
    const TUtils::RGB24 bytes = TUtils::idToBytes(static_cast<std::int32_t>(key));
    // Integer scaling maps 255 to 254 and 128 to 127, so a channel never exceeds QColor's range.
    return {bytes.r * 255 / 256, bytes.g * 255 / 256, bytes.b * 255 / 256};
}

void paintBucketMarkers(QPainter& painter, const CoreMembers& members)
{
    const auto mode =
        BucketOutlineMode(members.userPreferences.renderView.bucketOutlineDrawMode->getValue());
    if (mode == BucketOutlineMode::None)
        return;

    Table<RegionMarker> markers;
    members.regionsGen.copyMarkers(markers);
    for (const RegionMarker& marker : markers) {
        // Rounding outwards makes the outline enclose view pixels that the bucket covers only in
        // part.
        const QRect outline = toQRect(members.renderView.imageRectToView(
            sortRect(marker.region.rect), Rounding::Down, Rounding::Up));
        const QRect inside = outline.adjusted(kNameInset, kNameInset, -kNameInset, -kNameInset);

        painter.setPen(getMarkerColor(marker, mode));
        drawRectFrame(painter, outline);
        // An outline 4 pixels wide has no width left after the insets, so it gets no name.
        if (!inside.isEmpty())
            painter.drawText(inside, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere,
                             toQString(marker.name));
    }
}

void paintSplitLines(QPainter& painter, const CoreMembers& members, Size viewSize)
{
    const CompareMode mode = members.history.getCompareMode();
    const int x = members.renderView.getSplitX();
    const int y = members.renderView.getSplitY();

    painter.setPen(Qt::white);
    // The two tests are independent, so a mode that passes both gets crossing lines.
    if (splitsLeftFromRight(mode))
        painter.drawLine(x, 0, x, viewSize.height);
    if (splitsTopFromBottom(mode))
        painter.drawLine(0, y, viewSize.width, y);
}

void paintPickerSquare(QPainter& painter, const CoreMembers& members, Point pointer, Size size)
{
    const RenderView& view = members.renderView;
    const Point centre = view.viewToImage(pointer, Rounding::Down);
    // With a width of 5 and a centre at 10, the square runs from 8 up to, but not including, 13.
    const Point corner{centre.x - size.width / 2, centre.y - size.height / 2};
    const Rect square =
        intersect({corner.x, corner.y, corner.x + size.width, corner.y + size.height},
                  {0, 0, view.getImageWidth(), view.getImageHeight()});
    // Nothing is left when the square lies wholly outside the image.
    if (square.isEmpty())
        return;

    painter.setPen(Qt::red);
    drawRectOutline(painter, view.imageRectToView(square, Rounding::Down, Rounding::Up));
}

void paintTimingText(QPainter& painter, const CoreMembers& members, const QRect& repainted,
                     const QElapsedTimer& timer)
{
    const RenderViewProperties& preferences = members.userPreferences.renderView;
    if (preferences.drawUpdateRect->getValue()) {
        painter.setPen(randomColor());
        drawRectFrame(painter, repainted);
    }
    if (preferences.showLastPaintTime->getValue()) {
        painter.setPen(Qt::red);
        painter.setFont(QFont("Helvetica", 12, QFont::Black));
        // The time is read here, so painting done after this call is not counted. Text may run
        // past a small repainted area.
        painter.drawText(repainted, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                         QStringLiteral("%1ms. ").arg(timer.elapsed()));
    }
}

} // namespace kelm
