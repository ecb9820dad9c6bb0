/*
 * Turns entries of the core's action table into Qt actions and keeps the two in step. A trigger
 * writes the entry's properties; a property change comes back through the set's observer hook,
 * goes to the dispatcher and ends in `refresh`, which copies the value into the action. Writes
 * hang on `triggered`, which `setChecked` does not emit, so a refresh never turns into a write.
 * The set observes the property managers from its constructor to its destructor.
 */
#include "utils/kelm2/kelm2_qt/src/shell/controls/core_action.h"

#include "kelm2/core/actions/action_properties.h"
#include "kelm2/properties/property_owner_manager.h"
#include "utils/kelm2/kelm2_qt/src/common/icon_store.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"

#include <QActionGroup>
#include <QMenu>
#include <QPointer>

namespace kelm {

namespace {

/// Null unless `property` is an integer with `flag`.
PropertyInt* asIntWithFlag(Property* property, std::uint32_t flag)
{
    return property && property->hasFlag(flag) ? property->as<PropertyInt>() : nullptr;
}

PropertyBool* asSwitch(Property* property)
{
    return property ? property->as<PropertyBool>() : nullptr;
}

/// What the action's own check mark stands for; null when it has none.
PropertyBool* findSwitch(const ActionEntry& entry)
{
    return entry.checked ? entry.checked : asSwitch(entry.value);
}

} // namespace

CoreAction::CoreAction(const ActionEntry& entry, const IconStore& icons, QWidget& parent)
    : QAction(icons.getIcon(entry.icon), toQString(entry.caption->getLabel()), &parent),
      entry(entry)
{
    setToolTip(toQString(entry.caption->getDescription()));
    setData(toQString(entry.caption->getName()));

    // The command flag is tested first: a value with both flags becomes a plain command and gets
    // no menu of options.
    if (PropertyInt* const command = asIntWithFlag(entry.value, PROPERTY_INT_COMMAND))
        connect(this, &QAction::triggered, this, [command] { command->trigger(); });
    else if (PropertyInt* const choice = asIntWithFlag(entry.value, PROPERTY_INT_RADIO))
        addOptions(*choice, icons, parent);

    // Independent of the branches above: a choice whose entry also has `checked` gets both a menu
    // of options and a check mark of its own.
    if (PropertyBool* const onOff = findSwitch(entry)) {
        setCheckable(true);
        connect(this, &QAction::triggered, this, [onOff](bool on) { onOff->setValue(on); });
    }
}

bool CoreAction::isCommand() const
{
    return asIntWithFlag(entry.value, PROPERTY_INT_COMMAND) != nullptr;
}

std::vector<Property*> CoreAction::getProperties() const
{
    // `value` and `checked` may be null and are dropped here, so that the set can ask each
    // property for its owner.
    std::vector<Property*> properties{entry.enabled, entry.visible, entry.value, entry.checked};
    std::erase(properties, nullptr);
    return properties;
}

void CoreAction::addOptions(PropertyInt& choice, const IconStore& icons, QWidget& parent)
{
    // A QActionGroup is exclusive by default: checking one option unchecks the one before, so
    // `refreshValue` need only check the new one.
    options = new QActionGroup(this);
    for (const auto& [value, label] : choice.getEnumItems()) {
        QAction* const option = options->addAction(icons.getIcon(value), toQString(label));
        option->setData(value);
        option->setCheckable(true);
        connect(option, &QAction::triggered, this,
                [this, &choice, option] { pickOption(choice, *option); });
    }

    // QAction does not take ownership of a menu given to `setMenu`, and a QMenu needs a widget as
    // its parent, hence `parent` rather than `this`.
    setMenu(new QMenu(text(), &parent));
    menu()->addActions(options->actions());
}

/// Any option switches the action on, except that the one in force switches it off.
void CoreAction::pickOption(PropertyInt& choice, QAction& option)
{
    // Both writes reach the host, which may destroy the window in answer.
    const QPointer<QAction> livingOption(&option);
    // Fetched before the first write, because `entry` cannot be reached through this action once
    // the window is gone.
    PropertyBool* const onOff = entry.checked;
    const int value = option.data().toInt();
    // Must be worked out before `choice` is written, or the values would always be equal. With 2
    // in force and the action on, picking 2 gives false and picking 3 gives true; with the action
    // off, picking 2 gives true.
    const bool on = !isChecked() || value != choice.getValue();

    choice.setValue(value);
    if (!onOff)
        return;

    onOff->setValue(on);
    // Clicking the checked option of an exclusive group leaves it checked, so its mark has to be
    // cleared by hand.
    if (livingOption && !on)
        option.setChecked(false);
}

void CoreAction::refresh(const Property* property)
{
    if (!property || property == entry.enabled)
        setEnabled(entry.enabled->getValue());
    if (!property || property == entry.visible)
        setVisible(entry.visible->getValue());
    // The two share one step, since either may hold the state behind the check mark.
    if (!property || property == entry.value || property == entry.checked)
        refreshValue();
}

void CoreAction::refreshValue()
{
    if (const PropertyBool* const onOff = findSwitch(entry))
        setChecked(onOff->getValue());
    if (!options)
        return;

    // `options` exists only if the constructor found an integer here, so the cast cannot give
    // null.
    const int value = entry.value->as<PropertyInt>()->getValue();
    for (QAction* const option : options->actions()) {
        // The action wears the icon of the option in force. A value that matches no option leaves
        // the marks and the icon as they were.
        if (option->data() == value) {
            option->setChecked(true);
            setIcon(option->icon());
        }
    }
}

CoreActionSet::CoreActionSet(const ActionProperties& table, const IconStore& icons, QWidget& parent)
{
    for (int index = 0; index < table.getActionCount(); ++index) {
        CoreAction* const action =
            actions.emplace_back(new CoreAction(*table.getAction(index), icons, parent));
        for (const Property* const property : action->getProperties()) {
            actionsByProperty[property] = action;
            owners.insert(property->getOwner());
            // A set, because many properties share a manager and the observer must be added to
            // each one once.
            managers.insert(&property->getOwner()->getManager());
        }
    }

    // Listen before reading, so that no change falls between the two.
    for (PropertyOwnerManager* const manager : managers)
        manager->addObserver(this);
    for (CoreAction* const action : actions)
        action->refresh(nullptr);
}

CoreActionSet::~CoreActionSet()
{
    for (PropertyOwnerManager* const manager : managers)
        manager->removeObserver(this);
}

void CoreActionSet::onPropertyChanged(PropertyOwner* owner, Property* property)
{
    // Runs on the thread that made the change, so it only looks up the maps and leaves the widgets
    // to the dispatcher. A null property stands for all of the owner's; changes to properties that
    // no action shows are dropped here.
    if (const auto found = actionsByProperty.find(property); found != actionsByProperty.end())
        dispatcher.run([action = found->second, property] { action->refresh(property); });
    else if (!property && owners.contains(owner))
        dispatcher.run([this, owner] { refreshOwner(owner); });
}

void CoreActionSet::refreshOwner(const PropertyOwner* owner)
{
    // Goes through the whole map, and refreshes an action once for each of its properties that the
    // owner holds.
    for (const auto& [property, action] : actionsByProperty) {
        if (property->isOwnedBy(owner))
            action->refresh(property);
    }
}

} // namespace kelm
