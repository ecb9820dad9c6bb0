// Settings that differ from the defaults, as a user would make them in the panel.
#pragma once

#include "kelm2/properties/property.h"

#include <algorithm>
#include <vector>

namespace kelm::test {

/// Sets a bool, number or colour to a value within its limits and choices that is not its
/// default; texts, curves and images are left alone. An integer whose items offer no other
/// choice stays.
inline void setOtherValue(Property& property)
{
    if (auto* number = property.as<PropertyFloat>()) {
        const auto [min, max] = number->getSpinBoxRange();
        const float from = number->getDefault();
        const float toward = from < max ? std::min(max, from + 1000) : min;
        number->setValue(from + (toward - from) * 0.375f);
    } else if (auto* precise = property.as<PropertyDouble>()) {
        const auto [min, max] = precise->getSpinBoxRange();
        const double from = precise->getDefault();
        precise->setValue(from < max ? std::min(max, from + 0.5) : min);
    } else if (auto* integer = property.as<PropertyInt>()) {
        const std::vector<PropertyEnumItem> items = integer->getEnumItems();
        const int from = integer->getDefault();
        const auto other = std::ranges::find_if(items, [from](const PropertyEnumItem& item) {
            return item.value != PropertyEnumItem::kHeading && item.value != from;
        });
        if (other != items.end())
            integer->setValue(other->value);
        else if (items.empty())
            integer->setValue(from < integer->getSpinBoxRange().max ? from + 1 : from - 1);
    } else if (auto* color = property.as<PropertyColor>()) {
        color->setValue({0.8f, 0.6f, 0.4f});
    } else if (auto* flag = property.as<PropertyBool>()) {
        flag->setValue(!flag->getDefault());
    }
}

} // namespace kelm::test
