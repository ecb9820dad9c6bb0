/*
 * Draws the render region over the image and works out which part of the widget such a drawing can
 * touch. Painting runs from the frame through the centre cross and the handles to the texts, and
 * preferences and pointer activity decide how much of it appears. Painting and repaint area share
 * the layout of handles and texts. Anything newly drawn outside that layout must be added to the
 * repaint area too, or traces of it stay behind when the region moves.
 */
#include "utils/kelm2/kelm2_qt/src/view/region_overlay.h"

#include "kelm2/core/core_members.h"
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/history/history.h"
#include "utils/kelm2/kelm2_qt/src/common/drawing.h"

#include <QPainter>

namespace kelm {
namespace {

using Editor = RenderRegionEditor;

constexpr int kFrameWidth = 2;
constexpr int kLongestCrossArm = 10;
constexpr int kTextClearance = 10;

/// Preferences come from a file, unchecked.
int pixelsOf(const PropertyInt* preference)
{
    // Bounded both ways, so that sums of several preferences cannot overflow: 5000 becomes 1000.
    // Negative values remain possible, and callers that need a width must raise them to zero
    // themselves.
    constexpr int kLimit = 1000;
    return std::clamp(preference->getValue(), -kLimit, kLimit);
}

QRect grown(const QRect& rect, int margin)
{
    return rect.adjusted(-margin, -margin, margin, margin);
}

/// Outlines the shape that two touching rectangles form, without the seam between them.
void drawJointOutline(QPainter& painter, const std::array<Rect, 2>& parts)
{
    const QRegion shape = QRegion(toQRect(parts[0])) + toQRect(parts[1]);
    // Keeps the pixels whose four diagonal neighbours all lie in the shape; the rest is a border
    // one pixel wide. A 10 by 10 square keeps its middle 8 by 8. Diagonal shifts also catch the
    // inner corner of an L.
    QRegion inside = shape;
    for (const QPoint shift : {QPoint(1, 1), QPoint(1, -1), QPoint(-1, 1), QPoint(-1, -1)})
        inside &= shape.translated(shift);

    for (const QRect& line : shape - inside)
        painter.fillRect(line, painter.pen().color());
}

} // namespace

RegionOverlay::RegionOverlay(const CoreMembers& members)
    : members(members), view(members.renderView), preferences(members.userPreferences.renderRegion)
{}

void RegionOverlay::paint(QPainter& painter, const RegionActivity& activity) const
{
    const bool comparing = members.history.getCompareMode() != CompareMode::Off;
    if (comparing || !view.isRenderRegionEnabled() || view.renderRegionToImage().isEmpty())
        return;

    const Rect frame = view.renderRegionToView();
    painter.setPen(Qt::white);
    // White is grown by one pixel and black by two, so the frame stays within the kFrameWidth
    // margin that regionRepaintRect allows for.
    drawRectFrame(painter, grown(toQRect(frame), kFrameWidth - 1));
    painter.setPen(Qt::black);
    drawRectFrame(painter, grown(toQRect(frame), kFrameWidth));

    const bool editing = activity.dragging || activity.drawing;
    // With controls on hover only, an idle pointer leaves just the frame; the texts are skipped as
    // well.
    if (!editing && activity.handle == Editor::kNoHandle &&
        preferences.controlsDrawOnHoverOnly->getValue())
        return;

    if (editing || preferences.regionCenterMove->getValue())
        paintCentreCross(painter, frame, activity);
    paintRegionHandles(painter, activity);

    if (preferences.showRectTexts->getValue()) {
        painter.setPen(Qt::white);
        painter.setFont(font);
        for (const auto& [text, anchor, flags, fits] : layoutRegionTexts(view.getRenderRegion())) {
            // The rectangle is a single pixel. Since the flags turn clipping off, the text spreads
            // from that point in the direction its alignment gives.
            if (fits)
                painter.drawText(QRect(anchor, anchor), flags, text);
        }
    }
}

Editor::Handles RegionOverlay::layoutHandles() const
{
    return Editor::layoutHandles(preferences, view.renderRegionToView());
}

QRect RegionOverlay::regionRepaintRect(const NormRect& region) const
{
    const Rect frame = view.normRectToView(region);
    // The handle thickness counts here because the centre cross, drawn that thick, can reach past
    // the frame of a tiny region.
    QRect covered =
        grown(toQRect(frame), std::max(kFrameWidth, pixelsOf(preferences.handleThickness)));
    // Hit rectangles are included since a preference can have them outlined.
    for (const Editor::Handle& handle : Editor::layoutHandles(preferences, frame)) {
        for (const Rect& rect : {handle.draw[0], handle.draw[1], handle.hit[0], handle.hit[1]})
            covered |= toQRect(rect);
    }

    if (preferences.showRectTexts->getValue()) {
        const QFontMetrics metrics(font);
        // Texts that do not fit are counted too; the area may be too large but not too small.
        for (const Text& text : layoutRegionTexts(region)) {
            const QRect bounds =
                metrics.boundingRect(QRect(text.anchor, text.anchor), text.flags, text.text);
            covered |= grown(bounds, metrics.height() / 2);
        }
    }
    return covered;
}

std::array<RegionOverlay::Text, 4> RegionOverlay::layoutRegionTexts(const NormRect& region) const
{
    const QFontMetrics metrics(font);
    const Rect pixels = view.normRectToImage(region);
    const Rect frame = view.normRectToView(region);

    const int tolerance =
        preferences.handleDrawHitRects->getValue() ? pixelsOf(preferences.handleHitTolerance) : 0;
    // Keeps the texts clear of the handles. Distance 2, thickness 6 and a drawn tolerance of 4
    // make 12, so beside a right edge at 100 the text starts at 112.
    const int gap =
        pixelsOf(preferences.handleDistance) + pixelsOf(preferences.handleThickness) + tolerance;
    const int above = frame.y0 - metrics.horizontalAdvance(' ') - gap;
    const QString width = QString::number(pixels.width());

    // Numbers are in image pixels, anchors in view pixels. Corner texts are always shown, but
    // width and height must leave room inside the frame: a number 25 pixels wide needs a frame of
    // at least 36, as 25 + 10 has to be smaller.
    return {{
        {QStringLiteral("[%1, %2] ").arg(pixels.x0).arg(pixels.y0),
         {frame.x0 - gap, above},
         Qt::AlignRight | Qt::AlignBottom | Qt::TextDontClip,
         true},
        {QStringLiteral(" [%1, %2]").arg(pixels.x1).arg(pixels.y1),
         {frame.x1 + gap, frame.y1 + gap},
         Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
         true},
        {width,
         {(frame.x0 + frame.x1) / 2, above},
         Qt::AlignHCenter | Qt::AlignBottom | Qt::TextDontClip,
         metrics.horizontalAdvance(width) + kTextClearance < frame.width()},
        {" " + QString::number(pixels.height()),
         {frame.x1 + gap, (frame.y0 + frame.y1) / 2},
         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
         metrics.height() + kTextClearance < frame.height()},
    }};
}

void RegionOverlay::paintCentreCross(QPainter& painter, const Rect& frame,
                                     const RegionActivity& activity) const
{
    // A quarter of the shorter side at most, so the cross stays small in a small region: a frame
    // of 24 by 100 gives arms of 6.
    const int arm = std::min({frame.width() / 4, frame.height() / 4, kLongestCrossArm});
    const int x = (frame.x0 + frame.x1) / 2;
    const int y = (frame.y0 + frame.y1) / 2;
    const QLine lines[] = {{x - arm, y, x + arm, y}, {x, y - arm, x, y + arm}};
    const int thickness = std::max(pixelsOf(preferences.handleThickness), 0);

    painter.save();
    painter.setPen(QPen(QColor(0, 0, 0, getOpacity()), thickness));
    painter.drawLines(lines, std::size(lines));
    // Replaces the black underneath instead of blending with it. The line is two pixels thinner,
    // which leaves a black rim of one pixel on each side; at a width of 0 Qt still draws one
    // pixel.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setPen(QPen(getHandleColor(Editor::kMoveCentre, activity), std::max(thickness - 2, 0)));
    painter.drawLines(lines, std::size(lines));
    painter.restore();
}

void RegionOverlay::paintRegionHandles(QPainter& painter, const RegionActivity& activity) const
{
    const Editor::Handles handles = layoutHandles();
    // kNoHandle also serves as the end of the loop, so it must stay behind the last real handle.
    for (int index = 0; index < Editor::kNoHandle; ++index) {
        const auto id = static_cast<Editor::HandleId>(index);
        const auto& [drawn, hit] = handles[id];
        const auto outlineEach = [&painter](const std::array<Rect, 2>& rects) {
            for (const Rect& rect : rects)
                drawRectOutline(painter, rect);
        };

        for (const Rect& rect : drawn) {
            if (!rect.isEmpty() && preferences.handleFillRects->getValue())
                painter.fillRect(toQRect(rect), getHandleColor(id, activity));
        }
        if (preferences.handleDrawOutlines->getValue()) {
            // A corner is made of two touching rectangles and gets one outline around both. The
            // test relies on the corner ids being consecutive.
            const bool isCorner = id >= Editor::kTopLeft && id <= Editor::kBottomLeft;
            painter.setPen(Qt::black);
            isCorner ? drawJointOutline(painter, drawn) : outlineEach(drawn);
        }
        if (preferences.handleDrawHitRects->getValue()) {
            painter.setPen(Qt::red);
            outlineEach(hit);
        }
    }
}

QColor RegionOverlay::getHandleColor(Editor::HandleId id, const RegionActivity& activity) const
{
    // Only the active handle is opaque, red while dragged and white while hovered; the others take
    // their opacity from the preferences.
    if (id != activity.handle)
        return {255, 255, 255, getOpacity()};
    return activity.dragging ? Qt::red : Qt::white;
}

int RegionOverlay::getOpacity() const
{
    return std::clamp(preferences.handleOpacity->getValue(), 0, 255);
}

} // namespace kelm
