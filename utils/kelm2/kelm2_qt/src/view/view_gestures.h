// Turns pointer movements into pans, split drags and edits of the render region.
#pragma once

#include "utils/kelm2/kelm2_qt/src/view/region_overlay.h"

#include <optional>

class QWidget;

namespace kelm {

/// GUI thread only. Positions are the widget's pixels, and `symmetric` is the Alt key.
class ViewGestures {
public:
    /// Borrows all three; it repaints `widget` and sets its cursor.
    ViewGestures(CoreMembers& members, QWidget& widget, const RegionOverlay& overlay);

    void move(Point position, bool symmetric);
    void press(Qt::MouseButton button, Point position);
    void release(Qt::MouseButton button, Point position, bool symmetric);

    /// The compare mode has changed under the pointer.
    void refreshSplitHover(Point position);

    Point getLastPosition() const { return lastPosition; }
    RegionActivity getRegionActivity() const;

private:
    /// The lines between the compared images.
    struct Splits {
        bool vertical = false;
        bool horizontal = false;
    };

    struct NewRegion {
        NormPoint origin;
        bool started = false; ///< It has once been large enough to replace the old region.
    };

    void updateHoveredHandle(Point position);
    void updateSplitHover(Point position);
    void updateCursor();
    void finishEvent(Point position);

    /// True when the press took hold of a split line or a handle.
    bool grab(Point position);
    void dragSplits(Point position);
    void dragNewRegion(Point position, bool symmetric);
    void panTo(Point position);
    void repaintRegion();
    bool isComparing() const;

    CoreMembers& members;
    RenderView& view;
    QWidget& widget;
    const RegionOverlay& overlay;

    Point lastPosition;
    bool panning = false;
    Splits hoveredSplits;
    Splits draggedSplits;
    std::optional<Qt::CursorShape> cursor;

    RenderRegionEditor::HandleId hoveredHandle = RenderRegionEditor::kNoHandle;
    RenderRegionEditor handleDrag;
    std::optional<NewRegion> newRegion;
};

} // namespace kelm
