/*
 * Hands each property event to the inherited `notify` as a pointer to the matching
 * `PropertyObserver` member plus its arguments.
 */
#include "kelm2/properties/property_owner_manager.h"

namespace kelm {

PropertyOwnerManager::PropertyOwnerManager(LocalizationManager& localization)
    : localization(localization)
{}

PropertyOwnerManager::~PropertyOwnerManager() = default;

void PropertyOwnerManager::notifyPropAdded(Property* property)
{
    notify(&PropertyObserver::onPropertyAdded, property);
}

void PropertyOwnerManager::notifyPropRemoved(Property* property)
{
    notify(&PropertyObserver::onPropertyRemoved, property);
}

void PropertyOwnerManager::notifyPropChanged(PropertyOwner* owner, Property* property)
{
    notify(&PropertyObserver::onPropertyChanged, owner, property);
    // A separate pass, so with observers A and B both have had `onPropertyChanged` before either
    // gets the late call. A null `property`, meaning that any may have changed, is passed on as it
    // is in both.
    notify(&PropertyObserver::onPropertyChangedLate, owner, property);
}

void PropertyOwnerManager::notifyUpdateUI(Property* property)
{
    notify(&PropertyObserver::onUpdateUI, property);
}

void PropertyOwnerManager::notifyDeleteAllProps(PropertyOwner* owner)
{
    notify(&PropertyObserver::onAllPropertiesDeleted, owner);
}

} // namespace kelm
