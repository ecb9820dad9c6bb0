// The place and size of the window and its panes.
#pragma once

#include "kelm2/core/preferences/preference_group.h"

#include <atomic>
#include <limits>

namespace kelm {

/// The window writes its geometry here and follows what others write. Sizes are divided by the UI
/// scale. No page of the preferences dialog shows them.
class UIPosAndSizes final : public PreferenceGroup {
public:
    /// What an integer holds until the window has written it.
    static constexpr int kUnset = std::numeric_limits<int>::min();

    /// What a loaded place of the window is held to: unset, or within what a screen can reach.
    static constexpr PropertyRange<int> kPlaces{kUnset, 1 << 15};

    explicit UIPosAndSizes(PropertyOwnerManager& manager);

    // Saved.
    PropertyInt* windowWidth;
    PropertyInt* windowHeight;
    PropertyInt* windowX;
    PropertyInt* windowY;
    PropertyInt* historyWidth;
    PropertyInt* historyHeight;
    PropertyBool* historyCollapsed;
    PropertyInt* rightPanelWidth;
    PropertyBool* rightPanelCollapsed;
    PropertyInt* layerTreeHeight;
    PropertyBool* layerTreeCollapsed;

    // Measured by the window, so that the render view can fit it to an image.
    PropertyDouble* screenDpiMultiplier; ///< Negative until it is known.
    PropertyInt* windowFrameWidth;
    PropertyInt* windowFrameHeight;
    PropertyInt* constUiWidth; ///< What the window needs besides the view and the panes.
    PropertyInt* constUiHeight;
    PropertyInt* splitterHandleWidth;
    PropertyInt* renderMenuMinWidth;
    PropertyInt* screenWidth;
    PropertyInt* screenHeight;

    /// Whether the window has placed itself at the stored position.
    bool isPositionApplied() const { return positionApplied; }
    void setPositionApplied(bool applied) { positionApplied = applied; }

    /// Whether a single property has ever been set; loading the preferences does not count.
    bool hasChanged() const { return changed; }

    /// Whether a change concerns that part of the window; true for a null property.
    bool isHistoryPaneProperty(const Property* property) const;
    bool isWindowGeometryProperty(const Property* property) const;
    bool isSidePanelProperty(const Property* property) const;

    void onPropertyChanged(Property* property) override;

private:
    std::atomic<bool> positionApplied = false;
    std::atomic<bool> changed = false;
};

} // namespace kelm
