// The history pane's toolbar: save, the three compare modes, load and remove.
#pragma once

#include "kelm2/history/history_observer.h"
#include "utils/kelm2/kelm2_qt/src/common/gui_dispatcher.h"

#include <QToolBar>

#include <map>

class LocalizationManager;

namespace kelm {

struct CoreMembers;
class History;
class QtHistory;
struct UIContext;

/// GUI thread only.
class QtHistoryToolbar : public QToolBar, private HistoryObserver {
    Q_OBJECT

public:
    /// Borrows `members`. `pane` owns the toolbar, which acts on its selection.
    QtHistoryToolbar(CoreMembers& members, const UIContext& ui, QtHistory& pane);
    ~QtHistoryToolbar() override;

    QAction* getLoadAction() const { return loadItemAction; }
    QAction* getRemoveAction() const { return removeItemsAction; }

private:
    /// Any thread.
    void onCompareModeChanged(CompareMode oldMode, CompareMode newMode) override;

    void checkModeButton();
    void switchCompareMode(CompareMode mode);
    void fillCompareSlots(CompareMode mode);
    void loadSelected();
    void removeSelected();

    History& history;
    const LocalizationManager& localization;
    QtHistory& pane;

    std::map<CompareMode, QAction*> modeActions;
    QAction* loadItemAction = nullptr;
    QAction* removeItemsAction = nullptr;
    GuiDispatcher dispatcher;
};

} // namespace kelm
