// The values that the user has chosen last for a property, such as file paths.
#pragma once

#include "foundation/vocabulary.h"

#include <map>
#include <utility>
#include <vector>

namespace kelm {

class Property;

/// All owners of one type share a list for each property. Nothing is saved. GUI thread only.
class RecentValuesRegistry {
public:
    /// Newest first. Empty for a null property and for one whose owner has no type name.
    std::vector<CharString> getValues(const Property* property);

    /// Puts a new value in front and forgets the oldest beyond ten. A known one stays where it is.
    void addValue(const Property* property, const CharString& value);

private:
    std::vector<CharString>* findOrCreateEntry(const Property* property);

    /// By the owner's type name and the property's name.
    std::map<std::pair<CharString, CharString>, std::vector<CharString>> entries;
};

} // namespace kelm
