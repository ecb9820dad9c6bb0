// The groups of check boxes among which an Alt-click solos one.
#pragma once

#include <QPointer>

#include <map>
#include <utility>
#include <vector>

namespace kelm {

class PropertyBool;
class PropertyOwner;
class QtPropertyHandler_Bool;

/// Holds rows and not their properties, so that a member whose property is gone is simply inert.
/// GUI thread only.
class BoolGroupRegistry {
public:
    /// Ignores a row whose property is in no group.
    void registerMember(QtPropertyHandler_Bool& row, const PropertyBool& property);

    /// Remembers the states of the row's group and switches the other members off; for the member
    /// that is soloed already, puts all states back. False when the row is in no group.
    bool toggleSolo(const QtPropertyHandler_Bool& row, const PropertyBool& property);

    void clear() { groups.clear(); }

private:
    struct Member {
        QPointer<QtPropertyHandler_Bool> row;
        bool saved = false;
    };

    struct Group {
        std::vector<Member> members;
        const QtPropertyHandler_Bool* soloed = nullptr;
    };

    std::map<std::pair<const PropertyOwner*, int>, Group> groups;
};

} // namespace kelm
