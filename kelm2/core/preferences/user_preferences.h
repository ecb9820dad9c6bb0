// The user's lasting settings, which the host stores as one JSON text.
#pragma once

#include "kelm2/core/preferences/history_properties.h"
#include "kelm2/core/preferences/layer_manager_properties.h"
#include "kelm2/core/preferences/render_region_properties.h"
#include "kelm2/core/preferences/render_view_properties.h"
#include "kelm2/core/preferences/ui_pos_and_sizes.h"
#include "kelm2/properties/property_owner_manager.h"

namespace kelm {

/// The manager of the five groups: its observers hear of every change in any of them.
class UserPreferences final : public PropertyOwnerManager {
public:
    explicit UserPreferences(const CoreMembers& members);

    RenderRegionProperties renderRegion;
    RenderViewProperties renderView;
    HistoryProperties history;
    LayerManagerProperties layerManager;
    UIPosAndSizes uiPosAndSizes;

    /// A failure changes nothing, and neither does a group or key that the text lacks.
    ErrorChain loadPersistentSettings(const CharString& text);

    /// Null when a value has no JSON form.
    CharString savePersistentSettings() const;

    /// Replaces `text` only once the window's geometry has changed.
    ErrorChain savePersistentSettingsIfChanged(CharString& text) const;

private:
    ErrorChain save(CharString& text) const;
};

} // namespace kelm
