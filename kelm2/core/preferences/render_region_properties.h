// The preferences for the handles of the render region.
#pragma once

#include "kelm2/core/preferences/preference_group.h"

namespace kelm {

class RenderRegionProperties final : public PreferenceGroup {
public:
    explicit RenderRegionProperties(PropertyOwnerManager& manager);

    PropertyInt* handleThickness;    ///< View pixels.
    PropertyInt* handleOpacity;      ///< 0 to 255.
    PropertyInt* handleDistance;     ///< View pixels from the frame; negative is inside.
    PropertyInt* handleHitTolerance; ///< View pixels.

    /// Lengths, as fractions of the region's width or height.
    PropertyFloat* handleCornerRatio;
    PropertyFloat* handleMiddleRatio;
    PropertyFloat* handleMoveRatio;

    PropertyBool* controlsDrawOnHoverOnly;
    PropertyBool* regionCenterMove; ///< Move by a cross in the centre, not by bars on top.
    PropertyBool* handleFillRects;
    PropertyBool* handleDrawOutlines;
    PropertyBool* handleDrawHitRects;
    PropertyBool* showRectTexts;
};

} // namespace kelm
