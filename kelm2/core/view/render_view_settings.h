// The switches of the render view, which are saved with the scene.
#pragma once

#include "kelm2/core/api/geometry.h"
#include "kelm2/properties/property_owner.h"

namespace kelm {

/// The property owner that `RenderView` is. Any thread.
class RenderViewSettings : public PropertyOwner {
public:
    /// The values of `colorClampMode`.
    static constexpr int kForceClamping = 69;
    static constexpr int kShowClampedColors = 70;

    const char* getTypeName() const override;
    CharString getDisplayName() const override;

    bool isRenderRegionEnabled() const { return enableRenderRegion->getValue(); }
    bool isPixelInfoLocked() const { return pixelInfoLocked->getValue(); }

    /// Without area until the first region is set.
    NormRect getRenderRegion() const;

    PropertyBool* const enableRenderRegion;
    PropertyDouble* const renderRegionX0;
    PropertyDouble* const renderRegionY0;
    PropertyDouble* const renderRegionX1;
    PropertyDouble* const renderRegionY1;
    PropertyBool* const viewRed;
    PropertyBool* const viewGreen;
    PropertyBool* const viewBlue;
    PropertyBool* const viewMono;
    PropertyBool* const viewAlpha; ///< It and the shown channel follow each other.
    PropertyInt* const colorClampMode;
    PropertyBool* const colorClampOn;
    PropertyBool* const pixelInfoLocked;
    PropertyBool* const pixelInfoCorrectedColors;

protected:
    explicit RenderViewSettings(PropertyOwnerManager& manager);
};

} // namespace kelm
