/*
 * Builds the tree's rows from the layers and keeps their names, icons, expansion, grey state and
 * selection in step with them. The hooks at the end search or shrink `rowMap` directly but hand
 * widget work to `dispatcher`, whose tasks look rows up again because a layer may have died since.
 * A full rebuild goes from reloadLayerTree through addLayerItems and addItem to updateItem; a
 * second pass, updateItemsEnabled, then greys rows from the top down. Rebuilds and refreshes hold
 * the layer manager's lock throughout.
 */
#include "utils/kelm2/kelm2_qt/src/layers/qt_layers_tree.h"

#include "kelm2/core/core_members.h"
#include "kelm2/core/view/render_view.h"
#include "kelm2/layers/layer_manager.h"
#include "utils/kelm2/kelm2_qt/src/common/qt_text.h"
#include "utils/kelm2/kelm2_qt/src/common/scoped_bool_restore.h"
#include "utils/kelm2/kelm2_qt/src/common/ui_context.h"
#include "utils/kelm2/kelm2_qt/src/layers/layers_tree_delegate.h"

#include <QHeaderView>

namespace kelm {

namespace {

constexpr int kIconSide = 20;
constexpr int kIndentation = 16;

/// The children of any other layer are listed above it, at its own level.
bool nestsChildren(const Layer& layer)
{
    return layer.getKind() == LayerKind::DisplayCorrection || layer.getKind() == LayerKind::Folder;
}

// Picks the properties whose change can alter a row. Any other change skips the refresh, so a
// property newly shown by updateItem has to be added here or its row goes stale.
bool showsInRow(const Property& property)
{
    const CharString& name = property.getName();
    return name == "enable" || name == "expand" || name == "expandable" || name == "name";
}

} // namespace

QtLayersTree::QtLayersTree(CoreMembers& members, const UIContext& ui)
    : members(members), layerManager(members.layerManager), ui(ui)
{
    setUpView();

    connect(this, &QTreeWidget::itemPressed, this, &QtLayersTree::toggleLayer);
    connect(this, &QTreeWidget::itemCollapsed, this, &QtLayersTree::storeExpandedState);
    connect(this, &QTreeWidget::itemExpanded, this, &QtLayersTree::storeExpandedState);
    // A selection change that updateGreySelection did not make counts as a new choice, so grey
    // rows lose their claim to be selected again.
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!changingGreySelection)
            greySelection.clear();
    });

    PropertyObserver::attach(layerManager);
    LayerObserver::attach(layerManager);
    RenderViewObserver::attach(members.renderView);
    reloadLayerTree();
}

QtLayersTree::~QtLayersTree()
{
    PropertyObserver::detach();
    LayerObserver::detach();
    RenderViewObserver::detach();

    // The base class deletes the rows, and nobody may ask about them then.
    disconnect(this, &QTreeWidget::itemSelectionChanged, nullptr, nullptr);
}

void QtLayersTree::setUpView()
{
    setColumnCount(kLayerColumnCount);
    setItemDelegate(new QtLayersTreeItemDelegate(this, ui.icons.getIcon(kIconSubRowArrow)));
    setIconSize({ui.scaled(kIconSide), ui.scaled(kIconSide)});
    setIndentation(ui.scaled(kIndentation));
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    setSelectionMode(ExtendedSelection);
    setDragDropMode(InternalMove);
    setDefaultDropAction(Qt::MoveAction);

    // Fixed, because a column that fits its contents would shrink when every layer is off.
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(0);
    header()->setSectionResizeMode(kSwitchColumn, QHeaderView::Fixed);
    header()->resizeSection(kSwitchColumn, ui.scaled(kIconSide + 6));
    header()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    // Takes visual positions, which still equal the column numbers because nothing has been moved
    // yet.
    header()->moveSection(kNameColumn, 1);
    header()->hide();
}

// Rows

QTreeWidgetItem* QtLayersTree::findRow(const Layer* layer) const
{
    return rowMap.findRow(layer);
}

void QtLayersTree::reloadLayerTree()
{
    const auto guard = layerManager.lockTree();
    // Both hold pointers to rows that clear() deletes. With the map already empty, a listener that
    // asks for the selected layers while clear() empties the selection gets none.
    rowMap.clear();
    greySelection.clear();
    clear();

    if (const Layer* root = layerManager.getRoot())
        addLayerItems(*invisibleRootItem(), *root, false);
    updateItemsEnabled(layerManager.getRoot());
}

// Goes from the last child to the first, because a new row lands below its siblings. Take children
// A and B, where B does not nest but has a child M, all with their own rows: B is visited first
// and M is added before it, so the rows read M, B, A, with M marked as a sub-row. A layer that
// neither nests nor has its own row is left out together with everything below it.
void QtLayersTree::addLayerItems(QTreeWidgetItem& parentRow, const Layer& parent, bool subRows)
{
    for (int i = parent.getChildCount() - 1; i >= 0; --i) {
        Layer& layer = *parent.getChild(i);

        if (nestsChildren(layer)) {
            // A nesting layer without its own row passes its children up to `parentRow`.
            addLayerItems(layer.hasOwnTreeRow() ? addItem(parentRow, layer, subRows) : parentRow,
                          layer, false);
        } else if (layer.hasOwnTreeRow()) {
            addLayerItems(parentRow, layer, true);
            addItem(parentRow, layer, subRows);
        }
    }
}

QTreeWidgetItem& QtLayersTree::addItem(QTreeWidgetItem& parentRow, Layer& layer, bool subRow)
{
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    flags.setFlag(Qt::ItemIsDragEnabled, layerManager.isLayerDraggable(&layer));
    flags.setFlag(Qt::ItemIsDropEnabled, layerManager.acceptsDrops(&layer));

    auto& row = *new QTreeWidgetItem(&parentRow);
    row.setFlags(flags);
    row.setData(kNameColumn, kSubRowRole, subRow);

    rowMap.add(layer, row);
    updateItem(row, layer);
    return row;
}

void QtLayersTree::updateItem(QTreeWidgetItem& row, const Layer& layer)
{
    row.setText(kNameColumn, toQString(layer.getName()));
    row.setIcon(kNameColumn, ui.icons.getIcon(layer.getIconId()));
    row.setIcon(kSwitchColumn, layer.isEnabled() ? ui.icons.getIcon(kIconLayerOn) : QIcon());

    // setExpanded signals at once, and without this guard storeExpandedState would write the state
    // back to the layer.
    const ScopedBoolRestore guard(applyingLayerState);
    row.setChildIndicatorPolicy(layer.isExpandable()
                                    ? QTreeWidgetItem::DontShowIndicatorWhenChildless
                                    : QTreeWidgetItem::DontShowIndicator);
    // Needs the row to be in the tree already, as the view keeps the expansion. parent() is null
    // for a top-level row, which has no arrow and so stays open.
    row.setExpanded(layer.isExpanded() || !row.parent());
}

/// Greys what lies below a layer that is off or grey. Only the display correction applies to other
/// channels than RGB.
void QtLayersTree::updateItemsEnabled(const Layer* parent)
{
    if (!parent)
        return;

    const RenderView& view = members.renderView;
    const bool showsRgb = view.getShownChannel() == view.getRGBChannel();
    const QTreeWidgetItem* const parentRow = findRow(parent);
    // Parents are settled before their children, so grey passes down level by level. With a folder
    // off, its child goes grey; a grandchild then sees a parent that is on but whose row is grey,
    // and goes grey too.
    const bool parentOn = parent->isEnabled() && !(parentRow && parentRow->isDisabled());

    for (int i = 0; i < parent->getChildCount(); ++i) {
        const Layer* const layer = parent->getChild(i);
        const bool applies = showsRgb || layer->getKind() == LayerKind::DisplayCorrection;
        if (QTreeWidgetItem* row = findRow(layer)) {
            row->setDisabled(!parentOn || !applies);
            updateGreySelection(*row);
        }
        updateItemsEnabled(layer);
    }
}

/// The properties panel lets go of a grey row, so the row does not look selected either. It joins
/// the selection again when it comes back, unless the user has chosen other rows meanwhile.
void QtLayersTree::updateGreySelection(QTreeWidgetItem& row)
{
    // The view keeps a grey row that it is told to select, though its list of selected rows leaves
    // it out.
    const QModelIndex index = indexFromItem(&row);
    const ScopedBoolRestore ownChange(changingGreySelection);
    if (row.isDisabled() && selectionModel()->isSelected(index)) {
        greySelection.insert(&row);
        selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    } else if (!row.isDisabled() && greySelection.erase(&row) > 0) {
        // erase finds only a row that was selected when it went grey, and Select without a clear
        // adds it to the present selection.
        selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// `owner` may be gone when this runs, so it serves just as a key; the layer comes from the map,
// under the lock. The layer's own grey state depends on what is above it, so updateItemsEnabled
// starts with its children.
void QtLayersTree::refreshLayer(const PropertyOwner* owner)
{
    const auto guard = layerManager.lockTree();
    QTreeWidgetItem* const row = rowMap.findRow(owner);
    if (const Layer* layer = rowMap.findLayer(row)) {
        updateItem(*row, *layer);
        updateItemsEnabled(layer);
    }
}

/// Whatever lies below a forgotten row is forgotten too, or has moved and awaits a reload.
void QtLayersTree::deleteForgottenItems(QTreeWidgetItem& parentRow)
{
    // Backwards, because deleting a row shifts those after it. Children go first, so a forgotten
    // folder with two forgotten children is empty when its turn comes and is deleted in the same
    // pass.
    for (int i = parentRow.childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* const row = parentRow.child(i);
        deleteForgottenItems(*row);
        if (!rowMap.findLayer(row) && row->childCount() == 0)
            delete row;
    }
}

// Selection

Table<Layer*> QtLayersTree::getSelectedLayers() const
{
    Table<Layer*> layers;
    for (const QTreeWidgetItem* row : selectedItems()) {
        if (Layer* layer = rowMap.findLayer(row))
            layers.append(layer);
    }
    return layers;
}

bool QtLayersTree::isSelected(const PropertyOwner* owner) const
{
    const QTreeWidgetItem* const row = rowMap.findRow(owner);
    return row && row->isSelected();
}

void QtLayersTree::selectOnly(QTreeWidgetItem* row)
{
    if (!row)
        return;

    setCurrentItem(row, kNameColumn,
                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // A layer created inside a folder that is off has a grey row already; its selection then waits
    // in `greySelection`.
    updateGreySelection(*row);
    scrollToItem(row);
}

// Hooks, on any thread

void QtLayersTree::onAllPropertiesDeleted(PropertyOwner* owner)
{
    if (!rowMap.findRow(owner))
        return;

    dispatcher.run([this, owner] {
        if (isSelected(owner))
            selectionModel()->clear();
    });
}

void QtLayersTree::onPropertyChanged(PropertyOwner* owner, Property* property)
{
    if ((!property || showsInRow(*property)) && rowMap.findRow(owner))
        dispatcher.run([this, owner] { refreshLayer(owner); });
}

void QtLayersTree::layerCreated(Layer* layer)
{
    dispatcher.run([this, owner = static_cast<PropertyOwner*>(layer)] {
        reloadLayerTree();
        selectOnly(rowMap.findRow(owner));
    });
}

void QtLayersTree::beforeLayersDelete(const Table<Layer*>& layers)
{
    // Forgotten before this returns, sublayers included, so that later lookups do not give a layer
    // that is being deleted.
    for (Layer* top : layers) {
        if (top) {
            top->enumLayers([this](Layer& layer) {
                layerDestroyed(&layer);
                return true;
            });
        }
    }

    dispatcher.run([this] {
        selectionModel()->clear();
        // Cleared by hand, because an already empty selection sends no signal, and these pointers
        // must go before their rows.
        greySelection.clear();
        deleteForgottenItems(*invisibleRootItem());
    });
}

void QtLayersTree::layerDestroyed(Layer* layer)
{
    rowMap.forget(layer);
    // Ends the drag only if it is of this layer. A failed exchange overwrites `layer`, so this has
    // to come last.
    draggedLayer.compare_exchange_strong(layer, nullptr);
}

void QtLayersTree::layerTreeReloaded()
{
    dispatcher.run([this] { reloadLayerTree(); });
}

void QtLayersTree::layerNeedsUIUpdate(Layer* layer)
{
    dispatcher.run([this, owner = static_cast<PropertyOwner*>(layer)] {
        if (isSelected(owner))
            Q_EMIT updateLayerUI();
    });
}

void QtLayersTree::reloadRequested()
{
    dispatcher.post([this] { reloadLayerTree(); });
}

void QtLayersTree::onShownChannelChanged(int oldChannel, int newChannel)
{
    const int rgb = members.renderView.getRGBChannel();
    // Greying depends just on whether RGB is shown. If RGB were channel 0, going from 3 to 4 would
    // return here, but 0 to 3 or 3 to 0 would not.
    if (oldChannel == newChannel || (oldChannel != rgb && newChannel != rgb))
        return;

    dispatcher.run([this, leftRgb = oldChannel == rgb] {
        const auto guard = layerManager.lockTree();
        updateItemsEnabled(layerManager.getRoot());
        if (leftRgb)
            selectOnly(topLevelItem(0));
    });
}

} // namespace kelm
