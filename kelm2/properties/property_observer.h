// The listener interface of property events.
#pragma once

#include "foundation/observed.h"

namespace kelm {

class Property;
class PropertyOwner;

/// Hooks run on the thread that caused the event.
class PropertyObserver : public BaseObserver<PropertyObserver> {
public:
    virtual void onPropertyAdded(Property*) {}

    /// The property is deleted right afterwards: drop every pointer to it.
    virtual void onPropertyRemoved(Property*) {}

    /// Precedes the `onPropertyRemoved` of each of the owner's properties.
    virtual void onAllPropertiesDeleted(PropertyOwner*) {}

    /// A null property means that any property of the owner may have changed.
    virtual void onPropertyChanged(PropertyOwner*, Property*) {}

    /// Follows once every observer has had `onPropertyChanged`.
    virtual void onPropertyChangedLate(PropertyOwner*, Property*) {}

    /// The property's flags, ranges, items or gradient changed.
    virtual void onUpdateUI(Property*) {}
};

} // namespace kelm
