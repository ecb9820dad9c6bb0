// The preferences for zooming, panning, comparing and bucket outlines in the render view.
#pragma once

#include "kelm2/core/preferences/preference_group.h"

namespace kelm {

/// How compared images of different sizes are brought onto one canvas.
enum class CompareFitMode { Horizontal = 0, Vertical = 1, Centered = 2 };

enum class BucketOutlineMode { ThreadColors = 0, White = 1, Black = 2, None = 3 };

/// Loaded values are not checked against their limits or items.
class RenderViewProperties final : public PreferenceGroup {
public:
    explicit RenderViewProperties(PropertyOwnerManager& manager);

    PropertyFloat* zoomMultiplier; ///< The factor of one wheel step.
    PropertyFloat* outsideMargin;  ///< The fraction of the view that may lie beyond the image.

    PropertyInt* compareFitMode;    ///< A `CompareFitMode`.
    PropertyInt* splitHitTolerance; ///< View pixels.
    PropertyBool* zoomOnSplit;

    PropertyBool* useOldKeyboardPan; ///< Pan by image pixels, not by a fraction of the view.
    PropertyInt* keyboardPanImgPixels;
    PropertyFloat* keyboardPanDisplayFraction;
    PropertyInt* keyboardPanShiftMultiplier;

    PropertyInt* bucketOutlineDrawMode; ///< A `BucketOutlineMode`.

    PropertyBool* drawUpdateRect;
    PropertyBool* updateAllOnRenderRegion;
    PropertyBool* showLastPaintTime;

    void onPropertyChanged(Property* property) override;

private:
    void addZoomProperties();
    void addCompareProperties();
    void addPanProperties();
    void addDebugProperties();
    void updatePanVisibility();
};

} // namespace kelm
