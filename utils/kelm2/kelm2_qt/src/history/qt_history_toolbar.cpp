/*
 * Builds the history buttons and turns their clicks into calls on the history, using the pane's
 * selection for comparing, loading and removing. The mode buttons act as a group in which none
 * need be checked. A click asks the history for a mode, and the history's notification then brings
 * the check marks in line by way of the dispatcher, so a mode change made elsewhere shows up as
 * well.
 */
#include "utils/kelm2/kelm2_qt/src/history/qt_history_toolbar.h"

#include "foundation/localization/localization_manager.h"
#include "kelm2/core/core_members.h"
#include "kelm2/history/history.h"
#include "utils/kelm2/kelm2_qt/src/common/file_dialogs.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"
#include "utils/kelm2/kelm2_qt/src/history/qt_history.h"

#include <algorithm>

namespace kelm {

namespace {

struct ModeButton {
    CompareMode mode;
    const char* text;
    IconId icon;
};

constexpr ModeButton kModeButtons[] = {
    {CompareMode::Horizontal, "A/B 水平", kIconCompareHorizontal},
    {CompareMode::Vertical, "A/B 垂直", kIconCompareVertical},
    {CompareMode::Quadrants, "A/B/C/D", kIconCompareFour},
};

} // namespace

QtHistoryToolbar::QtHistoryToolbar(CoreMembers& members, const UIContext& ui, QtHistory& pane)
    : QToolBar(&pane), history(members.history), localization(members.localization), pane(pane)
{
    setIconSize(ui.iconSize());

    // The command may be a lambda or a member function; with the toolbar as context, its
    // connection ends when the toolbar does.
    const auto addButton = [&](const char* text, IconId icon, auto command) {
        return addAction(ui.icons.getIcon(icon), toQString(members.localization.translate(text)),
                         this, command);
    };

    addButton("Resave history", kIconEmpty, [this] { history.resaveHistory(); })->setVisible(false);
    addButton("保存到历史", kIconSaveToHistory,
              [this] { history.saveCurrentToHistory().ignore(); });

    for (const ModeButton& button : kModeButtons) {
        // The flag is the state after the click, so clicking the button of the current mode
        // unchecks it and turns comparing off.
        QAction* const action = addButton(button.text, button.icon, [this, button](bool checked) {
            switchCompareMode(checked ? button.mode : CompareMode::Off);
        });
        action->setCheckable(true);
        modeActions[button.mode] = action;
    }

    loadItemAction = addButton("载至 KELM", kIconLoadFromHistory, &QtHistoryToolbar::loadSelected);
    loadItemAction->setIconVisibleInMenu(false);
    removeItemsAction =
        addButton("移除", kIconRemoveFromHistory, &QtHistoryToolbar::removeSelected);
    removeItemsAction->setIconVisibleInMenu(false);

    // Attached before the first reading of the mode, so that a change in between still brings a
    // notification.
    attach(history);
    checkModeButton();
}

QtHistoryToolbar::~QtHistoryToolbar()
{
    // Runs before the members are destroyed, since a notification uses the dispatcher.
    detach();
}

void QtHistoryToolbar::onCompareModeChanged(CompareMode /*oldMode*/, CompareMode /*newMode*/)
{
    // The caller may be on another thread, so the actions are not touched here but in the
    // dispatched call.
    dispatcher.run([this] { checkModeButton(); });
}

/// Reads the mode afresh, because a queued change may have been overtaken.
void QtHistoryToolbar::checkModeButton()
{
    const CompareMode current = history.getCompareMode();
    // setChecked() does not emit triggered(), so this does not lead back into switchCompareMode().
    for (const auto& [mode, action] : modeActions)
        action->setChecked(mode == current);
}

void QtHistoryToolbar::switchCompareMode(CompareMode mode)
{
    // The slots are filled first, because the list clears its selection once comparing is applied
    // to it.
    fillCompareSlots(mode);
    history.setCompareMode(mode);
}

/// Slots beyond the selection keep what they hold.
void QtHistoryToolbar::fillCompareSlots(CompareMode mode)
{
    const Table<int> ids = pane.getSelectedIds();
    // With four slots and two selected items, the count is 2 and slots 1 and 2 are set; selected
    // items beyond the slot count are left out.
    const int count = std::min(getCompareSlotCount(mode), ids.count());
    for (int i = 0; i < count; ++i)
        history.setCompareSlot(i + 1, ids[i], /*keep=*/false, /*toggle=*/false);
}

void QtHistoryToolbar::loadSelected()
{
    const Table<int> ids = pane.getSelectedIds();
    // With several items selected, the first one is loaded.
    if (!ids.empty())
        pane.loadItem(ids[0]);
}

/// An item whose file stays where it is stays in the list, and the warning says why.
void QtHistoryToolbar::removeSelected()
{
    const ErrorChain error =
        history.removeHistoryImgs(pane.getSelectedIds(), /*recycle=*/true, /*force=*/false);
    if (error)
        showWarning(window(), toQString(localization.translate("History image not removed")),
                    toQString(getErrorChainText(error)));
}

} // namespace kelm
