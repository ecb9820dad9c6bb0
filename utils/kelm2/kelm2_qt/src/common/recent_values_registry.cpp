/*
 * Keeps a short list of values for each pair of type name and property name. Reading and adding go
 * through the same lookup, which gives null when the property cannot be keyed.
 */
#include "utils/kelm2/kelm2_qt/src/common/recent_values_registry.h"

#include "kelm2/properties/property_owner.h"

#include <algorithm>

namespace kelm {
namespace {

constexpr std::size_t kMaxValues = 10;

} // namespace

std::vector<CharString> RecentValuesRegistry::getValues(const Property* property)
{
    const auto* values = findOrCreateEntry(property);
    return values ? *values : std::vector<CharString>();
}

void RecentValuesRegistry::addValue(const Property* property, const CharString& value)
{
    auto* values = findOrCreateEntry(property);
    // A known value returns here, so the list holds no duplicates and its order stays.
    if (!values || std::ranges::find(*values, value) != values->end())
        return;

    values->insert(values->begin(), value);
    // One value was added, so removing one is enough to return to the limit.
    if (values->size() > kMaxValues)
        values->pop_back();
}

std::vector<CharString>* RecentValuesRegistry::findOrCreateEntry(const Property* property)
{
    const PropertyOwner* owner = property ? property->getOwner() : nullptr;
    const char* typeName = owner ? owner->getTypeName() : nullptr;
    // Looking up an unknown key creates an empty list, even when only reading. The pointer stays
    // valid as other keys are added, since map nodes do not move.
    return typeName ? &entries[{typeName, property->getName()}] : nullptr;
}

} // namespace kelm
