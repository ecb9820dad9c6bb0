/*
 * Fills and edits a borrowed Qt menu through the core's popup interface; later calls find an item
 * by comparing the id stored on each action.
 */
#include "utils/kelm2/kelm2_qt/src/view/qmenu_popup_menu.h"

#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"

#include <QMenu>

namespace kelm {

void QMenuPopupMenu::addItem(int id, const char* text, bool checkable, bool enabled)
{
    QAction* const action = menu.addAction(toQString(text));
    action->setCheckable(checkable);
    action->setEnabled(enabled);
    action->setData(id);
}

void QMenuPopupMenu::addSeparator()
{
    menu.addSeparator();
}

void QMenuPopupMenu::enableItem(int id, bool enabled)
{
    setForItems(id, &QAction::setEnabled, enabled);
}

void QMenuPopupMenu::checkItem(int id, bool checked)
{
    setForItems(id, &QAction::setChecked, checked);
}

int QMenuPopupMenu::getItemCount() const
{
    return menu.actions().size();
}

// Positions count separators too, as the action list holds them; one outside the list yields a
// null action and so an empty string.
TUtils::CharString QMenuPopupMenu::getItemText(int position) const
{
    const QAction* const action = menu.actions().value(position);
    return action ? toCharString(action->text()) : TUtils::CharString();
}

// Several actions with the same id all change, and an unknown id changes nothing.
void QMenuPopupMenu::setForItems(int id, void (QAction::*set)(bool), bool value)
{
    for (QAction* action : menu.actions()) {
        if (action->data() == id)
            (action->*set)(value);
    }
}

} // namespace kelm
