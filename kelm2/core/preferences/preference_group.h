// The base of the groups of user preferences.
#pragma once

#include "kelm2/properties/property_owner.h"

#include <algorithm>
#include <initializer_list>

namespace kelm {

/// One page of the preferences dialog and one object of the preferences text. A group offers its
/// properties as pointers, which are never null and may be read from any thread.
class PreferenceGroup : public PropertyOwner {
public:
    const char* getTypeName() const final { return typeName; }
    CharString getDisplayName() const final { return typeName; }

protected:
    PreferenceGroup(PropertyOwnerManager& manager, const char* typeName)
        : PropertyOwner(manager), typeName(typeName)
    {}

    /// Whether a change of `changed` concerns one of `set`. A null change concerns them all.
    static bool concerns(const Property* changed, std::initializer_list<const Property*> set)
    {
        return !changed || std::ranges::find(set, changed) != set.end();
    }

    /// Declares a property whose texts are shown as they stand.
    static PropertyDesc untranslated(const char* name, const char* label,
                                     const char* description = nullptr, std::uint32_t flags = 0)
    {
        return {name, verbatim(label), verbatim(description), flags};
    }

private:
    const char* const typeName;
};

} // namespace kelm
