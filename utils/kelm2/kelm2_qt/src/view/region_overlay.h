// Draws the render region: its frame, its handles and the texts around it.
#pragma once

#include "kelm2/core/view/render_region_editor.h"

#include <QFont>
#include <QRect>

class QPainter;

namespace kelm {

struct CoreMembers;

/// What the pointer is doing to the region.
struct RegionActivity {
    RenderRegionEditor::HandleId handle = RenderRegionEditor::kNoHandle; ///< Hovered or dragged.
    bool dragging = false;
    bool drawing = false; ///< A new region is being drawn.
};

/// GUI thread only.
class RegionOverlay {
public:
    explicit RegionOverlay(const CoreMembers& members);

    /// Nothing in compare mode, and while the region is off or has no area.
    void paint(QPainter& painter, const RegionActivity& activity) const;

    RenderRegionEditor::Handles layoutHandles() const;

    /// Covers all that `paint` would draw for `region`.
    QRect regionRepaintRect(const NormRect& region) const;

private:
    struct Text {
        QString text;
        QPoint anchor;
        int flags;
        bool fits;
    };

    std::array<Text, 4> layoutRegionTexts(const NormRect& region) const;
    void paintCentreCross(QPainter& painter, const Rect& frame,
                          const RegionActivity& activity) const;
    void paintRegionHandles(QPainter& painter, const RegionActivity& activity) const;
    QColor getHandleColor(RenderRegionEditor::HandleId id, const RegionActivity& activity) const;
    int getOpacity() const;

    const CoreMembers& members;
    const RenderView& view;
    const RenderRegionProperties& preferences;
    const QFont font{"Helvetica", 10, QFont::Normal};
};

} // namespace kelm
