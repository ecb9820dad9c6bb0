// The handles around the render region: where they lie, and what dragging one does.
#pragma once

#include "kelm2/core/api/geometry.h"

#include <array>

namespace kelm {

class RenderRegionProperties;
class RenderView;

/// One drag of a handle; the view widget keeps it beside the handles themselves.
class RenderRegionEditor {
public:
    /// Indexes `Handles`, in the order of the hit test.
    enum HandleId : int {
        kLeft,
        kRight,
        kTop,
        kBottom,
        kTopLeft,
        kBottomRight,
        kTopRight,
        kBottomLeft,
        kMoveBars,
        kMoveCentre,
        kNoHandle,
    };

    /// In view pixels; a rectangle that a handle does not need is all zero.
    struct Handle {
        std::array<Rect, 2> draw;
        std::array<Rect, 2> hit; ///< What reacts to the mouse.
    };

    using Handles = std::array<Handle, kNoHandle>;

    /// `region` is in view pixels.
    static Handles layoutHandles(const RenderRegionProperties& preferences, const Rect& region);

    static HandleId hitTest(const Handles& handles, Point point);

    /// Covers what the handle draws; empty for `kNoHandle`.
    static Rect getHandleBounds(const Handles& handles, HandleId id);

    /// The mouse is pressed on `handle`. Cursors are in view pixels.
    void beginDrag(const RenderView& view, HandleId handle, Point cursor);

    /// Sets the render region for `cursor`. With `symmetric` the opposite edge moves too.
    void drag(RenderView& view, Point cursor, bool symmetric) const;

    /// The mouse is released: a last `drag`, and the only one of which the host hears.
    void endDrag(RenderView& view, Point cursor, bool symmetric);

    bool isDragging() const { return dragging; }

    /// `kNoHandle` outside a drag.
    HandleId getActiveHandle() const { return activeHandle; }

private:
    NormRect moveRegion(NormPoint cursor) const;
    NormRect resizeAboutCentre(NormRect region, NormPoint cursor, NormPoint onePixel) const;
    NormRect moveEdges(const NormRect& region, NormPoint cursor, NormPoint onePixel) const;

    bool dragging = false;
    NormRect start;   ///< The region at the press.
    NormPoint origin; ///< The cursor at the press.
    HandleId activeHandle = kNoHandle;
};

} // namespace kelm
