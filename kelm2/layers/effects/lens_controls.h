// The properties of the lens-effects layer: their rows, their place in the host's record, and when
// each of them is enabled.
#pragma once

#include "kelm2/core/api/lens_effects_settings.h"
#include "kelm2/properties/property_owner.h"

#include <vector>

namespace kelm {

struct LensRow;

class LensControls {
public:
    /// Appends the properties to those of `owner`.
    explicit LensControls(PropertyOwner& owner);
    LensControls(const LensControls&) = delete;
    LensControls& operator=(const LensControls&) = delete;

    /// The host's record, as the properties have it now. Its glare weight is always 1.
    SettingsLensEffects getSettings() const;

    /// Sets every property that has a field in the record, and "glare_weight". Announces nothing.
    void setSettings(const SettingsLensEffects& source);

    /// Whether `property` is one of these whose change the host need not hear of at once.
    bool needsNoRun(const Property* property) const;

    /// Refreshes only the editors whose state changes.
    void updateEnabledStates();

    PropertyBool* glareOn = nullptr;
    PropertyFloat* glareWeight = nullptr;
    PropertyBool* interactive = nullptr;
    PropertyInt* update = nullptr;
    PropertyBool* useFilterImage = nullptr;
    PropertyImage* apertureImage = nullptr;

    /// Names the layers whose change the glare does not see; hidden while there are none.
    PropertyString* missedInput = nullptr;

private:
    struct Control {
        const LensRow* row;
        Property* property;
    };

    Property* add(const LensRow& row);
    PropertyRollout* addSection(const LensRow& row);
    void addEnd(const LensRow& opener);

    PropertyOwner& owner;
    SettingsLensEffects settings; ///< Bound, so guarded by the owner's value lock.
    std::vector<Control> controls;
};

} // namespace kelm
