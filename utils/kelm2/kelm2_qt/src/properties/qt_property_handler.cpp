/*
 * Refreshes a row from its property under two protections: the `updating` guard, which makes
 * `edit` ignore the signals that the widgets send meanwhile, and the owners' lock, under which
 * `active` is tested before the property is touched. The public refreshes differ in the step they
 * hand to `refresh`, and a refresh of the flags also recomputes the visibility of the group boxes
 * around the row.
 */
#include "utils/kelm2/kelm2_qt/src/properties/qt_property_handler.h"

#include "kelm2/properties/property.h"
#include "utils/kelm2/kelm2_qt/src/common/box_layouts.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/common/scoped_bool_restore.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"
#include "utils/kelm2/kelm2_qt/src/properties/qt_properties.h"

#include <QGroupBox>

namespace kelm {

namespace {

/// A group box has no row that could follow its flags, so it is shown while any of its rows is.
void hideEmptyGroups(QWidget* innermost)
{
    // Goes from the inside out, because an outer layout counts a hidden inner box as absent.
    // Spacers count as empty too, so spacing alone keeps no box visible.
    for (QWidget* box = innermost; qobject_cast<QGroupBox*>(box); box = box->parentWidget())
        box->setHidden(box->layout()->isEmpty());
}

} // namespace

QtPropertyHandler::QtPropertyHandler(QtProperties& panel, QBoxLayout& layout, Property& property)
    : panel(panel),
      label(toQString(property.getLabel())),
      description(toQString(property.getDescription())),
      gap(panel.getUIContext().scaled(4)),
      shownProperty(property),
      owner(property.getOwner())
{
    layout.addWidget(this);
}

void QtPropertyHandler::refreshUI()
{
    refresh(&QtPropertyHandler::updateUI);
    hideEmptyGroups(parentWidget());
}

void QtPropertyHandler::refreshValue()
{
    refresh(&QtPropertyHandler::propModelValueChanged);
}

void QtPropertyHandler::refresh(void (QtPropertyHandler::*step)())
{
    const ScopedBoolRestore guard(updating);
    withProperty([&] { (this->*step)(); });
}

void QtPropertyHandler::updateUI()
{
    setHidden(shownProperty.hasFlag(PROPERTY_HIDDEN));
    setEnabled(!shownProperty.hasFlag(PROPERTY_DISABLED));
}

void QtPropertyHandler::setLine(QBoxLayout* line, bool compact)
{
    line->setContentsMargins(0, 0, 0, compact ? 0 : gap);
    setLayout(line);
}

std::unique_lock<std::recursive_mutex> QtPropertyHandler::lockOwners() const
{
    return panel.lockOwners();
}

} // namespace kelm
