/*
 * Solos one check box of a group and later puts the group back, with groups keyed by property
 * owner and group number.
 */
#include "utils/kelm2/kelm2_qt/src/properties/bool_group_registry.h"

#include "kelm2/properties/property.h"
#include "utils/kelm2/kelm2_qt/src/properties/rows/button_rows.h"

namespace kelm {

void BoolGroupRegistry::registerMember(QtPropertyHandler_Bool& row, const PropertyBool& property)
{
    if (property.getSoloGroup() != PropertyBool::kNoSoloGroup)
        groups[{property.getOwner(), property.getSoloGroup()}].members.push_back({&row});
}

bool BoolGroupRegistry::toggleSolo(const QtPropertyHandler_Bool& row, const PropertyBool& property)
{
    const auto found = groups.find({property.getOwner(), property.getSoloGroup()});
    if (found == groups.end())
        return false;

    Group& group = found->second;
    const bool restore = group.soloed == &row;
    group.soloed = restore ? nullptr : &row;
    if (!restore) {
        // With A soloed, soloing B saves the states as they are then, so releasing B returns to
        // those and not to the ones before A.
        for (Member& member : group.members)
            member.saved = member.row && member.row->getValue();
    }

    // A copy, because setting a property can rebuild the panel.
    for (const Member& member : std::vector(group.members)) {
        // A solo leaves `row` itself unchanged; a restore sets it too.
        if (member.row && (restore || member.row != &row))
            member.row->setValue(restore && member.saved);
    }
    return true;
}

} // namespace kelm
