// Broadcasts the property events of a group of owners, and lends them the localisation table.
#pragma once

#include "foundation/observed.h"
#include "kelm2/properties/property_observer.h"

class LocalizationManager;

namespace kelm {

class PropertyOwnerManager : public Observed<PropertyObserver> {
public:
    /// Borrows `localization`, which outlives the manager.
    explicit PropertyOwnerManager(LocalizationManager& localization);
    ~PropertyOwnerManager() override;

    virtual void notifyPropAdded(Property* property);
    virtual void notifyPropRemoved(Property* property);

    /// Two passes: `onPropertyChanged` of every observer, then `onPropertyChangedLate`.
    virtual void notifyPropChanged(PropertyOwner* owner, Property* property);

    virtual void notifyUpdateUI(Property* property);
    virtual void notifyDeleteAllProps(PropertyOwner* owner);

    LocalizationManager& getLocalization() const { return localization; }

private:
    LocalizationManager& localization;
};

} // namespace kelm
