// A multiplier and a colour, side by side in one row of the panel.
#pragma once

#include "kelm2/properties/property_owner.h"

namespace kelm {

struct TintRow {
    /// Appends the row's properties to those of `owner`.
    void addTo(PropertyOwner& owner, const char* colorDescription)
    {
        owner.addRollout(
            {"controls_row", "Controls", PROPERTY_ROLLOUT_HORIZONTAL | PROPERTY_ROLLOUT_PLAIN});
        multiplier = owner.addFloat({"multiplier", "倍增器"}, 1, nullptr, {0, 10}, {0, 100});
        color = owner.addColor({"color", PropertyText(), colorDescription}, TUtils::Color(1));
        owner.addRollout({"controls_row_end"});
    }

    TUtils::Color getProduct() const { return color->getValue() * multiplier->getValue(); }

    PropertyFloat* multiplier = nullptr;
    PropertyColor* color = nullptr;
};

} // namespace kelm
