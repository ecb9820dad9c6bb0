// Lets the core and the host's plug-ins fill a Qt menu without knowing Qt.
#pragma once

#include "kelm2/core/api/popup_menu.h"

class QAction;
class QMenu;

namespace kelm {

/// Borrows the menu. An item keeps its id as the data of its action.
class QMenuPopupMenu final : public TUtils::PopupMenu {
public:
    explicit QMenuPopupMenu(QMenu& menu) : menu(menu) {}

    void addItem(int id, const char* text, bool checkable, bool enabled) override;
    void addSeparator() override;
    void enableItem(int id, bool enabled) override;
    void checkItem(int id, bool checked) override;
    int getItemCount() const override;
    TUtils::CharString getItemText(int position) const override;

private:
    void setForItems(int id, void (QAction::*set)(bool), bool value);

    QMenu& menu;
};

} // namespace kelm
