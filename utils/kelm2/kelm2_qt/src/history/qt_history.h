// The history pane: the saved renders as a grid of thumbnails, with their toolbar.
#pragma once

#include "foundation/vocabulary.h"
#include "kelm2/history/history_observer.h"
#include "kelm2/properties/property_observer.h"
#include "utils/kelm2/kelm2_qt/src/common/gui_dispatcher.h"

#include <QHash>
#include <QWidget>

#include <atomic>

class QMenu;
class QStandardItemModel;

namespace kelm {

struct CoreMembers;
class History;
class HistoryProperties;
class QtHistoryList;
class QtHistoryToolbar;
struct UIContext;

/// GUI thread only. Thumbnails arrive through `History::finalizeLoading`, which the window's timer
/// calls.
class QtHistory : public QWidget, private PropertyObserver, private HistoryObserver {
    Q_OBJECT

public:
    /// Borrows `members` and `ui`, which outlive the pane.
    QtHistory(CoreMembers& members, const UIContext& ui, QWidget* parent = nullptr);
    ~QtHistory() override;

    /// At the left, at least as wide as the toolbar with all its commands.
    QSize minimumSizeHint() const override;

    /// In the order in which they were selected.
    Table<int> getSelectedIds() const;

    /// Shows the item of that row, 0 being the newest, and selects it.
    void loadItemAtRow(int row);

    /// Shows the item in the view. During a render the view keeps the render, and `noticed` says
    /// so; false then.
    bool loadItem(int id);

    /// Puts the current item into compare slot 1 to 4 and turns compare on. While compare is on it
    /// toggles the slot instead, and turns compare off when that leaves no image to compare.
    void setCompareSlotFromCurrent(int slot);

Q_SIGNALS:
    /// A word for the user about what was asked, for the status bar.
    void noticed(const QString& text);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Any thread.
    void onPropertyChanged(PropertyOwner* owner, Property* property) override;
    void onHistoryCleared() override;
    void onHistoryListChanged() override;
    void onItemUpdated(int id) override;
    void onCompareModeChanged(CompareMode oldMode, CompareMode newMode) override;
    void onCompareSlotChanged(int slot, int oldId, int newId) override;

    void createMenu(const UIContext& ui);
    void showContextMenu(const QPoint& pos);
    void showNoteFailure(const QString& reason);
    int getCurrentId() const;

    void applyPreference(const Property* property);
    void applyPosition();
    void applyCompareMode();

    void scheduleListChange(void (QtHistory::*change)());
    void clearModel();
    void fillModel();
    void refreshItem(int id);
    void repaintItem(int id);

    CoreMembers& members;
    HistoryProperties& props;
    History& history;

    QtHistoryList* const list;
    QStandardItemModel* const model;
    QtHistoryToolbar* const toolbar;
    QMenu* const menu;
    QAction* openSceneAction = nullptr;

    QHash<int, int> rowOfId;
    CompareMode lastCompareMode = CompareMode::Horizontal;
    std::atomic<unsigned> listChangeCount = 0;
    GuiDispatcher dispatcher;
};

} // namespace kelm
