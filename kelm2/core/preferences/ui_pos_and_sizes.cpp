/*
 * Holds the geometry of the window and its panes, split into values that are saved and values that
 * are measured anew in each session. Setting a single property raises a flag that UserPreferences
 * reads to decide whether saving is worthwhile.
 */
#include "kelm2/core/preferences/ui_pos_and_sizes.h"

namespace kelm {

namespace {

constexpr std::uint32_t kSaved = PROPERTY_NOT_IN_PANEL;
constexpr std::uint32_t kMeasured = PROPERTY_NOT_IN_PANEL | PROPERTY_NOT_SAVED;

/// What a stored size of a window or a pane may be, in pixels: a pane that it would hide or a size
/// beyond every screen is held to these when the preferences are read.
constexpr PropertyRange<int> kSizeRange{16, 1 << 15};

} // namespace

UIPosAndSizes::UIPosAndSizes(PropertyOwnerManager& manager)
    : PreferenceGroup(manager, "UIPosAndSizes")
{
    // A double cannot share the integer marker kUnset, so -1 stands for a multiplier not yet
    // known.
    screenDpiMultiplier = addDouble({"screen_dpi_multiplier", kMeasured}, -1);

    windowWidth = addInt({"window_width", kSaved}, 1200, {}, kSizeRange);
    windowHeight = addInt({"window_height", kSaved}, 650, {}, kSizeRange);
    windowFrameWidth = addInt({"window_frame_width", kMeasured}, kUnset);
    windowFrameHeight = addInt({"window_frame_height", kMeasured}, kUnset);
    // Zero and negative numbers can be real places, so the unset marker is the smallest int.
    // kPlaces starts at that value, which keeps an unset place within its range.
    windowX = addInt({"window_x", kSaved}, kUnset, {}, kPlaces, kPlaces);
    windowY = addInt({"window_y", kSaved}, kUnset, {}, kPlaces, kPlaces);

    historyWidth = addInt({"history_width", kSaved}, 220, {}, kSizeRange);
    historyHeight = addInt({"history_height", kSaved}, 200, {}, kSizeRange);
    historyCollapsed = addBool({"history_collapsed", kSaved}, false);
    rightPanelWidth = addInt({"right_panel_width", kSaved}, 300, {}, kSizeRange);
    rightPanelCollapsed = addBool({"right_panel_collapsed", kSaved}, false);
    layerTreeHeight = addInt({"layer_tree_height", kSaved}, 270, {}, kSizeRange);
    layerTreeCollapsed = addBool({"layer_tree_collapsed", kSaved}, false);

    constUiWidth = addInt({"const_ui_width", kMeasured}, kUnset);
    constUiHeight = addInt({"const_ui_height", kMeasured}, kUnset);
    splitterHandleWidth = addInt({"splitter_handle_width", kMeasured}, kUnset);
    renderMenuMinWidth = addInt({"render_menu_min_width", kMeasured}, kUnset);
    screenWidth = addInt({"screen_width", kMeasured}, kUnset);
    screenHeight = addInt({"screen_height", kMeasured}, kUnset);
}

bool UIPosAndSizes::isHistoryPaneProperty(const Property* property) const
{
    return concerns(property, {historyWidth, historyHeight, historyCollapsed});
}

bool UIPosAndSizes::isWindowGeometryProperty(const Property* property) const
{
    return concerns(property, {windowWidth, windowHeight, windowX, windowY});
}

bool UIPosAndSizes::isSidePanelProperty(const Property* property) const
{
    return concerns(property,
                    {rightPanelWidth, rightPanelCollapsed, layerTreeHeight, layerTreeCollapsed});
}

// A null property announces a bulk change such as loading and must not count as one. Measured
// properties raise the flag as well, and nothing here lowers it again.
void UIPosAndSizes::onPropertyChanged(Property* property)
{
    if (property)
        changed = true;
}

} // namespace kelm
