// What the pointer and the keys do in the layer tree.
#include "utils/kelm2/kelm2_qt/src/layers/qt_layers_tree.h"

#include "kelm2/layers/layer_manager.h"
#include "utils/kelm2/kelm2_qt/src/layers/layers_tree_delegate.h"

#include <QDropEvent>
#include <QKeyEvent>

namespace kelm {

void QtLayersTree::deleteSelectedLayers()
{
    const auto guard = layerManager.lockTree();
    layerManager.deleteLayers(getSelectedLayers(), false);
}

void QtLayersTree::keyPressEvent(QKeyEvent* event)
{
    // Every other key, the arrows included, is a shortcut of the window.
    if (event->key() == Qt::Key_Delete)
        deleteSelectedLayers();
    else
        event->ignore();
}

void QtLayersTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A switch follows every click, however fast they come.
    if (columnAt(event->x()) == kSwitchColumn)
        mousePressEvent(event);
    else
        QTreeWidget::mouseDoubleClickEvent(event);
}

QItemSelectionModel::SelectionFlags QtLayersTree::selectionCommand(const QModelIndex& index,
                                                                   const QEvent* event) const
{
    if (index.column() == kSwitchColumn)
        return QItemSelectionModel::NoUpdate;
    return QTreeWidget::selectionCommand(index, event);
}

void QtLayersTree::toggleLayer(const QTreeWidgetItem* row, int column)
{
    if (column != kSwitchColumn)
        return;

    const auto guard = layerManager.lockTree();
    if (Layer* layer = rowMap.findLayer(row))
        layer->setEnabled(!layer->isEnabled());
}

void QtLayersTree::storeExpandedState(QTreeWidgetItem* row)
{
    if (applyingLayerState)
        return;

    // The layer's notification opens a top-level row again.
    const auto guard = layerManager.lockTree();
    if (Layer* layer = rowMap.findLayer(row))
        layer->setExpanded(row->isExpanded() || !row->parent());
}

/// Without data no drag starts.
QMimeData* QtLayersTree::mimeData(const QList<QTreeWidgetItem*> items) const
{
    const auto guard = layerManager.lockTree();
    draggedLayer = selectedItems().size() == 1 ? rowMap.findLayer(items.value(0)) : nullptr;
    return draggedLayer ? QTreeWidget::mimeData(items) : nullptr;
}

/// Empty where the dragged layer may not go. Needs the layer manager's lock.
std::optional<QtLayersTree::Drop> QtLayersTree::findDrop(const QDropEvent& event) const
{
    const DropIndicatorPosition indicator = dropIndicatorPosition();
    if (indicator == OnViewport)
        return std::nullopt;

    Drop drop{rowMap.findLayer(itemAt(event.pos())), DropPosition::Onto};
    if (indicator != OnItem)
        drop.position = indicator == AboveItem ? DropPosition::Above : DropPosition::Below;

    if (!layerManager.canMoveLayer(draggedLayer, drop.target, drop.position))
        return std::nullopt;
    return drop;
}

void QtLayersTree::dragMoveEvent(QDragMoveEvent* event)
{
    QTreeWidget::dragMoveEvent(event);

    const auto guard = layerManager.lockTree();
    if (!findDrop(*event))
        event->ignore();
}

void QtLayersTree::dropEvent(QDropEvent* event)
{
    {
        const auto guard = layerManager.lockTree();
        const std::optional<Drop> drop = findDrop(*event);
        if (drop && !layerManager.moveLayer(draggedLayer, drop->target, drop->position))
            reloadRequested();
        draggedLayer = nullptr;
    }

    // The reload moves the rows. After an accepted drop the view would move or delete them itself.
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();

    stopAutoScroll();
    setState(NoState);
    viewport()->update();
}

} // namespace kelm
