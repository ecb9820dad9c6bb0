// An entry of the core's action table as a Qt action.
#pragma once

#include "kelm2/core/actions/action.h"
#include "kelm2/properties/property_observer.h"
#include "utils/kelm2/kelm2_qt/src/common/gui_dispatcher.h"

#include <QAction>

#include <set>
#include <unordered_map>
#include <vector>

class QActionGroup;

namespace kelm {

class ActionProperties;
class IconStore;
class PropertyInt;
class PropertyOwnerManager;

/// Triggering it writes the entry's properties; `refresh` reads them. GUI thread only.
class CoreAction final : public QAction {
public:
    /// Borrows `entry`. `parent` owns the action and its menu of options.
    CoreAction(const ActionEntry& entry, const IconStore& icons, QWidget& parent);

    bool isCommand() const;

    /// The properties whose values it shows.
    std::vector<Property*> getProperties() const;

    /// Shows the present value of one of them; of them all for null.
    void refresh(const Property* property);

private:
    void addOptions(PropertyInt& choice, const IconStore& icons, QWidget& parent);
    void pickOption(PropertyInt& choice, QAction& option);
    void refreshValue();

    const ActionEntry& entry;
    QActionGroup* options = nullptr; ///< Null unless the value is a choice.
};

/// Makes an action for each entry of the table, and refreshes them whenever any thread changes a
/// property that they show.
class CoreActionSet final : private PropertyObserver {
public:
    /// Borrows `table`. `parent` owns the actions, and outlives the set.
    CoreActionSet(const ActionProperties& table, const IconStore& icons, QWidget& parent);
    ~CoreActionSet() override;

    const std::vector<CoreAction*>& getActions() const { return actions; }

private:
    void onPropertyChanged(PropertyOwner* owner, Property* property) override;
    void refreshOwner(const PropertyOwner* owner);

    // None of these changes after construction, so hooks read them without a lock.
    std::vector<CoreAction*> actions;
    std::unordered_map<const Property*, CoreAction*> actionsByProperty;
    std::set<const PropertyOwner*> owners;
    std::set<PropertyOwnerManager*> managers;

    GuiDispatcher dispatcher;
};

} // namespace kelm
