/*
 * Keeps a list of thumbnails in step with the history and passes the user's commands back to it.
 * The model holds just ids and tooltips; the pictures are looked up when a cell is painted.
 * Notifications from the history and the preferences may come from any thread, so each goes
 * through the dispatcher before it touches a widget. The model's rows, the ids by row and the map
 * from id to row describe the same order and have to change together. Commands act on the current
 * item, or on the selection where several items make sense.
 */
#include "utils/kelm2/kelm2_qt/src/history/qt_history.h"

#include "foundation/localization/localization_manager.h"
#include "kelm2/core/core_members.h"
#include "kelm2/core/preferences/user_preferences.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/history/history.h"
#include "utils/kelm2/kelm2_qt/src/common/box_layouts.h"
#include "utils/kelm2/kelm2_qt/src/common/file_dialogs.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"
#include "utils/kelm2/kelm2_qt/src/history/qt_history_item_delegate.h"
#include "utils/kelm2/kelm2_qt/src/history/qt_history_list.h"
#include "utils/kelm2/kelm2_qt/src/history/qt_history_toolbar.h"

#include <QFocusEvent>
#include <QMenu>
#include <QStandardItemModel>
#include <QTextDocument>

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace kelm {

namespace {

QString itemToolTip(const HistoryItem* item)
{
    if (!item)
        return "No image loaded";
    if (!item->data)
        return "No image data loaded";

    // The problem line is added only if there is one, and empty lines are dropped, so an item
    // without a note shows no gap.
    QStringList lines{toQString(item->data->scenePath), toQString(item->data->note)};
    if (!item->data->problem.empty())
        lines.append(QString("\"%1\" cannot be read: %2")
                         .arg(toQString(item->fileName), toQString(item->data->problem)));
    lines.removeAll(QString());

    // A note that looks like markup is still shown as it was typed.
    const QString text = lines.join('\n');
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text;
}

bool hasImageToCompare(const CompareState& compare)
{
    // Counts just the slots that the mode uses: with two of them, an item left in the third does
    // not keep compare on.
    return std::any_of(compare.itemIds.begin(),
                       compare.itemIds.begin() + getCompareSlotCount(compare.mode),
                       [](int id) { return id != kNoHistoryItem; });
}

} // namespace

QtHistory::QtHistory(CoreMembers& members, const UIContext& ui, QWidget* parent)
    : QWidget(parent),
      members(members),
      props(members.userPreferences.history),
      history(members.history),
      list(new QtHistoryList(history, props, ui, this)),
      model(new QStandardItemModel(0, 1, this)),
      toolbar(new QtHistoryToolbar(members, ui, *this)),
      menu(new QMenu(this))
{
    // The model is set before anything asks the list for its selection model, and the toolbar
    // exists by now because the menu borrows two of its actions.
    setFocusPolicy(Qt::ClickFocus);
    list->setModel(model);
    createMenu(ui);

    connect(list, &QWidget::customContextMenuRequested, this, &QtHistory::showContextMenu);
    connect(list, &QListView::doubleClicked, this,
            [this](const QModelIndex& index) { loadItem(getItemId(index)); });
    // Queued, so that the editor has closed before the warning asks for the user's attention.
    connect(list, &QtHistoryList::noteNotStored, this, &QtHistory::showNoteFailure,
            Qt::QueuedConnection);

    // Observing starts before the first read of the preferences and the history, so that a change
    // made in between is not missed.
    PropertyObserver::attach(members.userPreferences);
    HistoryObserver::attach(history);

    applyPreference(nullptr);
    applyCompareMode();
    fillModel();
}

QtHistory::~QtHistory()
{
    // Detached first, so that no notification reaches a pane whose members are going. The
    // dispatcher is declared last and is therefore destroyed before the fields that its calls use.
    PropertyObserver::detach();
    HistoryObserver::detach();
}

void QtHistory::createMenu(const UIContext& ui)
{
    const auto addEntry = [this](const char* text, auto command) {
        return menu->addAction(toQString(members.localization.translate(text)), this, command);
    };
    const auto addSlotEntry = [&](const char* text, IconId icon, int slot) {
        QAction* const action = addEntry(text, [this, slot] { setCompareSlotFromCurrent(slot); });
        action->setIcon(ui.icons.getIcon(icon));
        action->setIconVisibleInMenu(false);
    };

    addEntry("编辑注释", [this] { list->editNote(list->currentIndex()); });
    addSlotEntry("置 A", kIconSetA, 1);
    addSlotEntry("置 B", kIconSetB, 2);
    // These are the toolbar's own actions, so their text and enabled state are the same in both
    // places.
    menu->addAction(toolbar->getLoadAction());
    menu->addAction(toolbar->getRemoveAction());
    addEntry("载入层", [this] { history.loadLayers(getCurrentId()).ignore(); });
    // Without this entry `openSceneAction` stays null, which `showContextMenu` tests for.
    if (history.isOpenSceneEnabled())
        openSceneAction = addEntry("打开场景", [this] { history.openScene(getCurrentId()); });

    menu->addSeparator();
    addEntry("重载历史", [this] { history.scanHistoryFolder(); });
}

void QtHistory::showNoteFailure(const QString& reason)
{
    showWarning(window(), toQString(members.localization.translate("History note not saved")),
                reason);
}

void QtHistory::showContextMenu(const QPoint& pos)
{
    // Whether the scene can be opened depends on the current item, so it is asked anew each time
    // the menu opens.
    if (openSceneAction)
        openSceneAction->setEnabled(history.canOpenScene(getCurrentId()));
    menu->popup(list->mapToGlobal(pos));
}

int QtHistory::getCurrentId() const
{
    // With no current item the index is invalid, and this gives `kNoHistoryItem`.
    return getItemId(list->currentIndex());
}

Table<int> QtHistory::getSelectedIds() const
{
    Table<int> ids;
    for (const QModelIndex& index : list->selectionModel()->selectedIndexes())
        ids.append(getItemId(index));
    return ids;
}

bool QtHistory::loadItem(int id)
{
    if (members.renderView.isRendering()) {
        Q_EMIT noticed(toQString(members.localization.translate(
            "A history image can be shown once the render has ended")));
        return false;
    }
    history.loadIntoFrameBuffer(id);
    return true;
}

void QtHistory::loadItemAtRow(int row)
{
    if (!loadItem(getItemId(model->index(row, 0))))
        return;

    // Looked up again, since the load may have changed the rows.
    const QModelIndex index = model->index(row, 0);
    if (index.isValid())
        list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::SelectCurrent);
}

void QtHistory::setCompareSlotFromCurrent(int slot)
{
    // Read before the slot changes, since it decides both steps. With compare off the item is put
    // into the slot and the last used mode comes back, which is `Horizontal` at first. With
    // compare on the slot toggles: if A holds the only image and its item is current, setting A
    // again empties it and turns compare off.
    const bool comparing = history.getCompareMode() != CompareMode::Off;
    history.setCompareSlot(slot, getCurrentId(), /*keep=*/false, /*toggle=*/comparing);

    if (!comparing)
        history.setCompareMode(lastCompareMode);
    else if (!hasImageToCompare(history.getCompareState()))
        history.setCompareMode(CompareMode::Off);
}

void QtHistory::focusOutEvent(QFocusEvent* event)
{
    // Only a click elsewhere drops the selection. Focus lost in another way, such as by the Tab
    // key or a change of window, leaves it.
    if (event->reason() == Qt::MouseFocusReason)
        list->clearSelection();
    QWidget::focusOutEvent(event);
}

void QtHistory::onPropertyChanged(PropertyOwner* owner, Property* property)
{
    // The pane observes all user preferences, so those of other owners are filtered out here.
    if (owner == &props)
        dispatcher.run([this, property] { applyPreference(property); });
}

void QtHistory::onHistoryCleared()
{
    scheduleListChange(&QtHistory::clearModel);
}

void QtHistory::onHistoryListChanged()
{
    scheduleListChange(&QtHistory::fillModel);
}

void QtHistory::onItemUpdated(int id)
{
    dispatcher.run([this, id] { refreshItem(id); });
}

void QtHistory::onCompareModeChanged(CompareMode /*oldMode*/, CompareMode /*newMode*/)
{
    dispatcher.run([this] { applyCompareMode(); });
}

void QtHistory::onCompareSlotChanged(int /*slot*/, int oldId, int newId)
{
    // Both cells change: one loses its mark and the other gains it. An id without a row is
    // harmless, as `repaintItem` explains.
    dispatcher.run([this, oldId, newId] {
        repaintItem(oldId);
        repaintItem(newId);
    });
}

/// A null property stands for all of them.
void QtHistory::applyPreference(const Property* property)
{
    // The groups are tested one by one without `else`, since a property may belong to several, and
    // null has to reach them all.
    if (props.isPositionProperty(property))
        applyPosition();
    if (props.isLayoutProperty(property))
        list->layoutCells();
    if (props.isFontProperty(property))
        list->loadFonts();
    if (props.isInfoProperty(property))
        list->viewport()->update();
}

void QtHistory::applyPosition()
{
    const bool bottom =
        HistoryPosition{props.historyUiPosition->getValue()} == HistoryPosition::Bottom;
    toolbar->setOrientation(bottom ? Qt::Vertical : Qt::Horizontal);
    list->setScrollDirection(bottom ? Qt::Horizontal : Qt::Vertical);

    // A widget that has a layout does not accept another, so the old one goes first. Deleting a
    // layout leaves its widgets alive, and they are added to the new one.
    delete layout();
    QBoxLayout* const box = createVBoxLayout();
    box->setDirection(bottom ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    box->addWidget(toolbar);
    box->addWidget(list);
    setLayout(box);
    updateGeometry();
}

/// A splitter that made the pane narrower would hide the last commands of its toolbar behind a
/// menu button.
QSize QtHistory::minimumSizeHint() const
{
    QSize least = QWidget::minimumSizeHint();
    if (toolbar->orientation() == Qt::Horizontal)
        least.setWidth(std::max(least.width(), toolbar->sizeHint().width()));
    return least;
}

/// Reads the mode afresh, because a queued change may have been overtaken.
void QtHistory::applyCompareMode()
{
    // The last mode other than `Off` is remembered, so that `setCompareSlotFromCurrent` can return
    // to it.
    const CompareMode mode = history.getCompareMode();
    if (mode != CompareMode::Off)
        lastCompareMode = mode;
    list->applyCompareMode(mode);
}

/// Any thread. A change that still waits in the queue gives way to a later one.
void QtHistory::scheduleListChange(void (QtHistory::*change)())
{
    // The number is taken when the change is scheduled and compared when it runs. Of three waiting
    // changes with the numbers 1, 2 and 3, the first two find the count at 3 and do nothing.
    // Skipping them loses nothing, because a fill compares the rows with the whole history and a
    // clear removes them all. The count is atomic because several threads may raise it.
    dispatcher.run([this, change, number = ++listChangeCount] {
        if (number == listChangeCount)
            (this->*change)();
    });
}

void QtHistory::clearModel()
{
    rowOfId.clear();
    rowIds.clear();
    model->setRowCount(0);
}

/// The rows of items that stay are kept, so that an auto-save spares a note that is being typed.
/// Only the rows that go or come touch the model, so that a save costs the same at any length.
void QtHistory::fillModel()
{
    // Rows that have left the history go first, then missing ones are inserted at their place.
    // With rows 5, 4, 3 and items 6, 5, 4, row 3 is removed, 6 goes in at the top, and 5 and 4 are
    // untouched. This relies on the items that stay keeping their relative order; one that moved
    // would get a second row.
    const Table<HistoryItemRef> items = history.getItems();
    std::unordered_set<int> listed;
    listed.reserve(static_cast<std::size_t>(items.count()));
    for (const HistoryItemRef& item : items)
        listed.insert(item->id);

    bool changed = false;
    // Runs from the end, so that a removal does not shift the rows still to be visited.
    for (auto row = static_cast<int>(rowIds.size()) - 1; row >= 0; --row) {
        if (listed.contains(rowIds[row]))
            continue;
        // `exchange` makes this happen once, before the first change to the model. When no row
        // goes or comes, the selection survives.
        if (!std::exchange(changed, true))
            list->clearSelection();
        model->removeRow(row);
        rowIds.erase(rowIds.begin() + row);
    }

    for (int row = 0; row < items.count(); ++row) {
        const int id = items[row]->id;
        if (row < std::ssize(rowIds) && rowIds[row] == id)
            continue;
        if (!std::exchange(changed, true))
            list->clearSelection();

        auto* const entry = new QStandardItem;
        entry->setData(id, kHistoryIdRole);
        entry->setToolTip(itemToolTip(items[row].get()));
        model->insertRow(row, entry);
        rowIds.insert(rowIds.begin() + row, id);
    }

    if (!changed)
        return;
    // Rebuilt as a whole, because each insertion or removal shifts the rows after it.
    rowOfId.clear();
    rowOfId.reserve(static_cast<int>(rowIds.size()));
    for (std::size_t row = 0; row < rowIds.size(); ++row)
        rowOfId.insert(rowIds[row], static_cast<int>(row));
}

/// A newly saved item gets its row only here, once there is a thumbnail to show.
void QtHistory::refreshItem(int id)
{
    if (!rowOfId.contains(id)) {
        fillModel();
        return;
    }

    // The row stays, so a new tooltip and a repaint suffice: the delegate fetches the item's data
    // afresh when it paints. The item may be gone from the history by now, and `itemToolTip`
    // accepts null.
    model->item(rowOfId.value(id))->setToolTip(itemToolTip(history.findItem(id).get()));
    repaintItem(id);
}

void QtHistory::repaintItem(int id)
{
    // An unknown id gives row -1 and so an invalid index, for which the view repaints nothing.
    list->update(model->index(rowOfId.value(id, -1), 0));
}

} // namespace kelm
