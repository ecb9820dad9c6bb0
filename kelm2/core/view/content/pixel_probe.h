// Reads the pixel under the cursor, or under a locked point, for the render view's observers.
#pragma once

#include "kelm2/core/api/geometry.h"

#include <mutex>

namespace kelm {

class RenderView;

/// Any thread. Positions are in the view's normalised coordinates.
class PixelProbe {
public:
    explicit PixelProbe(const RenderView& view) : view(view) {}

    void setCursor(NormPoint position);
    void setLockedPoint(NormPoint position);

    /// Whether a change of these image pixels changes what `refresh` reports.
    bool watches(const Rect& imageRect) const;

    /// Sends `onPixelPicked` for the cursor, and then `onPixelInfo`.
    void refresh() const;

private:
    struct Positions {
        NormPoint cursor{-1, -1};
        NormPoint locked{-1, -1};
    };

    Positions getPositions() const;

    const RenderView& view;
    mutable std::mutex lock; ///< A leaf.
    Positions positions;
};

} // namespace kelm
