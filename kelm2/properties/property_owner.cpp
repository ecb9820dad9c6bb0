/*
 * Keeps an owner's list of properties and passes their changes on, first to the owner's own hook
 * and then to the manager. The typed add operations end in one template that builds the property,
 * appends it under the value lock and announces it after the lock is released. Look-ups take the
 * same lock but hand out plain pointers, which last only until the properties are deleted. A hold
 * on the owner silences change notices while many values are set and ends in one notice for them
 * all.
 */
#include "kelm2/properties/property_owner.h"

#include "foundation/localization/localization_manager.h"
#include "kelm2/properties/property_owner_manager.h"

#include <utility>

namespace kelm {

PropertyOwner::PropertyOwner(PropertyOwnerManager& manager) : manager(manager) {}

PropertyOwner::~PropertyOwner()
{
    // Announces no removals, so an owner whose properties observers still point at needs
    // `deleteAllProperties` first. Doing it in the body lets the properties go while the owner's
    // other members still exist.
    deleteProperties();
}

template <class Class, class... Arguments>
Class* PropertyOwner::add(const PropertyDesc& desc, Arguments&&... arguments)
{
    auto created = std::make_unique<Class>(this, desc, std::forward<Arguments>(arguments)...);
    Class* const property = created.get();
    {
        const auto guard = lockValues();
        properties.push_back(std::move(created));
    }

    // Sent after the property is on the list, so an observer can already find it there, and
    // outside the lock, so its hook does not run with the values locked.
    manager.notifyPropAdded(property);
    return property;
}

PropertyBool* PropertyOwner::addBool(const PropertyDesc& desc, bool defaultValue,
                                     PropertyBinding<bool> bound, std::int8_t soloGroup)
{
    return add<PropertyBool>(desc, defaultValue, bound, soloGroup);
}

// One range serves both slider and spin box, so a loaded value is held to the slider's limits too.
PropertyInt* PropertyOwner::addInt(const PropertyDesc& desc, int defaultValue,
                                   PropertyBinding<int> bound, PropertyRange<int> slider)
{
    return addInt(desc, defaultValue, bound, slider, slider);
}

PropertyInt* PropertyOwner::addInt(const PropertyDesc& desc, int defaultValue,
                                   PropertyBinding<int> bound, PropertyRange<int> slider,
                                   PropertyRange<int> spinBox)
{
    return add<PropertyInt>(desc, defaultValue, bound, slider, spinBox);
}

PropertyFloat* PropertyOwner::addFloat(const PropertyDesc& desc, float defaultValue,
                                       PropertyBinding<float> bound, PropertyRange<float> slider)
{
    return addFloat(desc, defaultValue, bound, slider, slider);
}

PropertyFloat* PropertyOwner::addFloat(const PropertyDesc& desc, float defaultValue,
                                       PropertyBinding<float> bound, PropertyRange<float> slider,
                                       PropertyRange<float> spinBox)
{
    return add<PropertyFloat>(desc, defaultValue, bound, slider, spinBox);
}

PropertyDouble* PropertyOwner::addDouble(const PropertyDesc& desc, double defaultValue,
                                         PropertyBinding<double> bound,
                                         PropertyRange<double> slider)
{
    return addDouble(desc, defaultValue, bound, slider, slider);
}

PropertyDouble* PropertyOwner::addDouble(const PropertyDesc& desc, double defaultValue,
                                         PropertyBinding<double> bound,
                                         PropertyRange<double> slider,
                                         PropertyRange<double> spinBox)
{
    return add<PropertyDouble>(desc, defaultValue, bound, slider, spinBox);
}

PropertyColor* PropertyOwner::addColor(const PropertyDesc& desc, const TUtils::Color& defaultValue,
                                       PropertyBinding<TUtils::Color> bound)
{
    return add<PropertyColor>(desc, defaultValue, bound);
}

PropertyString* PropertyOwner::addString(const PropertyDesc& desc, StringKind kind,
                                         const CharString& defaultValue,
                                         PropertyBinding<CharString> bound)
{
    return add<PropertyString>(desc, kind, defaultValue, bound);
}

PropertyRollout* PropertyOwner::addRollout(const PropertyDesc& desc)
{
    return add<PropertyRollout>(desc);
}

PropertyCurve* PropertyOwner::addCurve(const PropertyDesc& desc)
{
    return add<PropertyCurve>(desc);
}

PropertyImage* PropertyOwner::addImage(const PropertyDesc& desc)
{
    return add<PropertyImage>(desc);
}

PropertyInt* PropertyOwner::addEnum(const PropertyDesc& desc, int defaultValue,
                                    PropertyBinding<int> bound,
                                    std::initializer_list<PropertyEnumDesc> items)
{
    // Observers hear of the property while it has no items yet; `setEnumItems` then has the
    // editors rebuild.
    PropertyInt* property = addInt(desc, defaultValue, bound);
    property->setEnumItems(items);
    return property;
}

PropertyInt* PropertyOwner::addCommand(PropertyDesc desc, int defaultValue)
{
    // `desc` is a copy, so the caller's flags stay as they were. A `defaultValue` of 0 gives a
    // command that starts out disabled.
    desc.flags |= PROPERTY_INT_COMMAND | PROPERTY_NOT_SAVED;
    return addInt(desc, defaultValue);
}

int PropertyOwner::getPropertyCount() const
{
    const auto guard = lockValues();
    return static_cast<int>(properties.size());
}

Property* PropertyOwner::getProperty(int index) const
{
    const auto guard = lockValues();
    return index >= 0 && index < std::ssize(properties) ? properties[index].get() : nullptr;
}

// A copy, so that callers can loop without the lock while hooks add properties; those added later
// are not in it.
std::vector<Property*> PropertyOwner::getProperties() const
{
    const auto guard = lockValues();
    std::vector<Property*> list;
    list.reserve(properties.size());
    for (const auto& property : properties)
        list.push_back(property.get());
    return list;
}

Property* PropertyOwner::findProperty(const char* name) const
{
    const auto guard = lockValues();
    for (const auto& property : properties) {
        const CharString& candidate = property->getName();
        // A null `name` can match only a property whose name is null as well. Among equal names
        // the first one added wins.
        if (candidate.isNull() == !name && candidate == name)
            return property.get();
    }
    return nullptr;
}

void PropertyOwner::deleteAllProperties()
{
    // Sent while the list is still complete, so observers can walk it one last time.
    manager.notifyDeleteAllProps(this);

    // Off the list first, so that nobody picks up a property after its removal was announced, and
    // deleted last, because a rollout points at its siblings.
    const auto removed = takeProperties();
    for (const auto& property : removed)
        manager.notifyPropRemoved(property.get());
}

void PropertyOwner::deleteProperties()
{
    // The returned list dies at the end of this statement, when `takeProperties` has released the
    // lock, so the destructors run outside it.
    takeProperties();
}

std::vector<std::unique_ptr<Property>> PropertyOwner::takeProperties()
{
    const auto guard = lockValues();
    return std::exchange(properties, {});
}

void PropertyOwner::resetAllProperties(std::uint32_t keepMask)
{
    const PropertyNotifyHold hold(*this);
    for (Property* property : getProperties()) {
        // Any one bit is enough to spare a property: a `keepMask` of 0x40 makes the mask 0x840,
        // which spares the unsaved ones too.
        if (!property->hasFlag(keepMask | PROPERTY_KEEP_ON_RESET))
            property->resetToDefault();
    }
}

void PropertyOwner::notifyPropertyChanged(Property* property)
{
    // The notice is dropped, not queued, whichever thread it comes from; the end of the hold makes
    // up for it with a null property.
    if (holdCount > 0)
        return;

    onPropertyChanged(property);
    manager.notifyPropChanged(this, property);
}

const char* PropertyOwner::translate(const char* text) const
{
    return translateWithContext(text, nullptr);
}

const char* PropertyOwner::translateWithContext(const char* text, const char* context) const
{
    return manager.getLocalization().translate(text, context);
}

PropertyNotifyHold::PropertyNotifyHold(PropertyOwner& owner) : owner(owner)
{
    ++owner.holdCount;
}

PropertyNotifyHold::~PropertyNotifyHold()
{
    // Holds nest, and only the last one to end announces: with `fromJSON` inside an outer hold the
    // count goes 1, 2, 1, 0, and the notice goes out at 0. It is sent even if no value changed.
    if (--owner.holdCount == 0)
        owner.notifyPropertyChanged(nullptr);
}

} // namespace kelm
