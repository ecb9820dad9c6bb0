/*
 * Shows the properties of the chosen owners as rows in a scroll area and keeps those rows in step
 * with changes. setPropertyOwners drops the old content and has RowBuilder fill a new one, while a
 * callback records rows in `rows` under their properties. The observer hooks search that map under
 * `rowsLock` and send refreshes to `dispatcher`. When a property goes away its row is deactivated
 * at once, moved to `retiredRows` and deleted later by a posted deleteRetiredRows.
 */
#include "utils/kelm2/kelm2_qt/src/properties/qt_properties.h"

#include "kelm2/layers/layer_manager.h"
#include "utils/kelm2/kelm2_qt/src/common/box_layouts.h"
#include "utils/kelm2/kelm2_qt/src/common/file_dialogs.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/properties/qt_property_handler.h"
#include "utils/kelm2/kelm2_qt/src/properties/row_builder.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace kelm {

// `layerManager` stays null for a manager of another kind; lockOwners then returns a lock that
// holds nothing.
QtProperties::QtProperties(QWidget* parent, PropertyOwnerManager* manager, UIContext& ui)
    : QScrollArea(parent), ui(ui), layerManager(dynamic_cast<LayerManager*>(manager))
{
    auto* const holder = new QWidget;
    holder->setLayout(createVBoxLayout());
    setWidget(holder);
    setWidgetResizable(true);

    if (manager)
        PropertyObserver::attach(*manager);
    if (layerManager)
        LayerObserver::attach(*layerManager);
}

QtProperties::~QtProperties()
{
    PropertyObserver::detach();
    LayerObserver::detach();

    // The rows use the members, so they cannot wait for the base class to delete them.
    discardContent();
    delete widget();
}

std::unique_lock<std::recursive_mutex> QtProperties::lockOwners() const
{
    return layerManager ? layerManager->lockTree() : std::unique_lock<std::recursive_mutex>();
}

void QtProperties::setPropertyOwners(const QList<PropertyOwner*>& owners, bool separateOwners)
{
    discardContent();

    content = new QWidget;
    {
        const auto guard = lockOwners();
        RowBuilder builder(*this, *content, [this](const Property& property, auto& row) {
            const std::scoped_lock rowsGuard(rowsLock);
            rows[&property] = &row;
        });

        for (PropertyOwner* owner : owners) {
            if (owner)
                builder.addOwner(*owner, separateOwners && owners.size() > 1);
        }
        builder.finish();
    }

    widget()->layout()->addWidget(content);
    content->show();
    verticalScrollBar()->setValue(0);
}

QSize QtProperties::minimumSizeHint() const
{
    const QSize least = QScrollArea::minimumSizeHint();
    const int rows = widget()->minimumSizeHint().width();
    // Leaves room for the scroll bar even while it is hidden. Rows of 240, a bar of 16 and a frame
    // of 1 need 240 + 16 + 2 = 258.
    const int width = rows + verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
    return {std::max(least.width(), width), least.height()};
}

/// A scroll area filters the events of its widget. A row that opens or shows may need more width.
bool QtProperties::eventFilter(QObject* watched, QEvent* event)
{
    // Makes the surrounding layout ask for minimumSizeHint again.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

/// The content outlives this call, which one of its own rows may have caused.
void QtProperties::discardContent()
{
    // While its rows are still active: the curve editor stores its state when it hides.
    if (QWidget* old = std::exchange(content, nullptr)) {
        old->hide();
        old->deleteLater();
    }

    {
        const std::scoped_lock guard(rowsLock);
        for (const auto& [property, row] : std::exchange(rows, {}))
            row->deactivate();
        // Drops just the pointers, so a deleteRetiredRows still posted finds nothing of the old
        // content.
        retiredRows.clear();
    }
    boolGroups.clear();
}

QtPropertyHandler* QtProperties::findRow(const Property* property) const
{
    const std::scoped_lock guard(rowsLock);
    const auto found = rows.find(property);
    return found == rows.end() ? nullptr : found->second;
}

/// The row of `property`, or for a null one all rows of `owner`. Only compares the pointers.
QtProperties::Rows QtProperties::findRows(const PropertyOwner* owner,
                                          const Property* property) const
{
    if (property) {
        QtPropertyHandler* const row = findRow(property);
        return row ? Rows{row} : Rows{};
    }

    const std::scoped_lock guard(rowsLock);
    Rows found;
    for (const auto& [shown, row] : rows) {
        if (row->getOwner() == owner)
            found.push_back(row);
    }
    return found;
}

void QtProperties::onPropertyChanged(PropertyOwner* owner, Property* property)
{
    // A change without a property, or of a rollout, refreshes all rows of the owner.
    const bool wholeOwner = !property || property->getTypeId() == PT_ROLLOUT;
    refreshRows(owner, wholeOwner ? nullptr : property, &QtPropertyHandler::refreshValue);
}

void QtProperties::onUpdateUI(Property* property)
{
    refreshRows(nullptr, property, &QtPropertyHandler::refreshUI);
}

void QtProperties::refreshRows(const PropertyOwner* owner, const Property* property,
                               void (QtPropertyHandler::*refresh)())
{
    // Spares the GUI thread a task when nothing shown is concerned.
    if (findRows(owner, property).empty())
        return;

    dispatcher.run([this, owner, property, refresh] {
        // Searched again, since the rows may have been retired or rebuilt before the task runs.
        for (QtPropertyHandler* row : findRows(owner, property))
            (row->*refresh)();
    });
}

void QtProperties::onPropertyRemoved(Property* property)
{
    retireRows(nullptr, property);
}

void QtProperties::onAllPropertiesDeleted(PropertyOwner* owner)
{
    retireRows(owner, nullptr);
}

void QtProperties::layerDestroyed(Layer* layer)
{
    retireRows(layer, nullptr);
}

/// Shown from the event loop, once the command's property write and the tree's lock are over.
void QtProperties::layerCommandFailed(Layer*, const char* caption, const ErrorChain& error)
{
    // Both texts become QStrings now, so the task does not depend on `caption` or `error`
    // outliving this call.
    dispatcher.post([this, caption = toQString(caption), text = toQString(error.message())] {
        showWarning(window(), caption, text);
    });
}

void QtProperties::retireRows(const PropertyOwner* owner, const Property* property)
{
    {
        // findRows locks again inside this, so `rowsLock` has to be recursive. Holding it
        // throughout keeps a search on another thread from finding a row that is deactivated but
        // still listed.
        const std::scoped_lock guard(rowsLock);
        const Rows found = findRows(owner, property);
        if (found.empty())
            return;

        for (QtPropertyHandler* row : found) {
            // Done on the calling thread, so the row is inactive before this hook returns; only
            // the deletion of the widget waits for the GUI thread.
            row->deactivate();
            retiredRows.push_back(row);
        }
        std::erase_if(rows, [](const auto& entry) { return !entry.second->isActive(); });
    }
    dispatcher.post([this] { deleteRetiredRows(); });
}

void QtProperties::deleteRetiredRows()
{
    // Takes the list under the lock and lets go before calling the rows, so hooks on other threads
    // need not wait for them. A second posted call with nothing newly retired finds the list
    // empty.
    std::unique_lock guard(rowsLock);
    const Rows retired = std::exchange(retiredRows, {});
    guard.unlock();

    for (QtPropertyHandler* row : retired) {
        row->propertyRemoved();
        row->deleteLater();
    }
}

} // namespace kelm
