// Shows the layer tree as rows, which can be switched, selected, deleted and dragged.
#pragma once

#include "kelm2/core/view/render_view_observer.h"
#include "kelm2/layers/layer_observer.h"
#include "kelm2/properties/property_observer.h"
#include "utils/kelm2/kelm2_qt/src/common/gui_dispatcher.h"
#include "utils/kelm2/kelm2_qt/src/layers/layer_row_map.h"

#include <QTreeWidget>

#include <atomic>
#include <optional>
#include <unordered_set>

namespace kelm {

struct CoreMembers;
enum class DropPosition : int;
class LayerManager;
struct UIContext;

/// The last child of a layer is its top row. GUI thread only, except for the hooks.
///
/// Any thread may delete layers. A hook forgets them at once and leaves the widget to the GUI
/// thread, so a layer that `rowMap` gives under the layer manager's lock is alive until that lock
/// is released.
class QtLayersTree : public QTreeWidget,
                     private PropertyObserver,
                     private LayerObserver,
                     private RenderViewObserver {
    Q_OBJECT

public:
    /// Borrows `members` and `ui`, which outlive the widget.
    QtLayersTree(CoreMembers& members, const UIContext& ui);
    ~QtLayersTree() override;

    /// Hold the layer manager's lock from before the call for as long as the result is used.
    Table<Layer*> getSelectedLayers() const;

    /// Spares those that may not be deleted.
    void deleteSelectedLayers();

    /// Null for a layer without a row.
    QTreeWidgetItem* findRow(const Layer* layer) const;

Q_SIGNALS:
    /// A selected layer needs new editors.
    void updateLayerUI();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

    QMimeData* mimeData(const QList<QTreeWidgetItem*> items) const override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Drop {
        Layer* target;
        DropPosition position;
    };

    void onAllPropertiesDeleted(PropertyOwner* owner) override;
    void onPropertyChanged(PropertyOwner* owner, Property* property) override;
    void layerCreated(Layer* layer) override;
    void beforeLayersDelete(const Table<Layer*>& layers) override;
    void layerDestroyed(Layer* layer) override;
    void layerTreeReloaded() override;
    void layerNeedsUIUpdate(Layer* layer) override;
    void reloadRequested() override;
    void onShownChannelChanged(int oldChannel, int newChannel) override;

    void setUpView();
    void reloadLayerTree();
    void addLayerItems(QTreeWidgetItem& parentRow, const Layer& parent, bool subRows);
    QTreeWidgetItem& addItem(QTreeWidgetItem& parentRow, Layer& layer, bool subRow);
    void updateItem(QTreeWidgetItem& row, const Layer& layer);
    void updateItemsEnabled(const Layer* parent);
    void updateGreySelection(QTreeWidgetItem& row);
    void refreshLayer(const PropertyOwner* owner);
    void deleteForgottenItems(QTreeWidgetItem& parentRow);

    bool isSelected(const PropertyOwner* owner) const;
    void selectOnly(QTreeWidgetItem* row);
    void toggleLayer(const QTreeWidgetItem* row, int column);
    void storeExpandedState(QTreeWidgetItem* row);
    std::optional<Drop> findDrop(const QDropEvent& event) const;

    CoreMembers& members;
    LayerManager& layerManager;
    const UIContext& ui;

    LayerRowMap rowMap;
    mutable std::atomic<Layer*> draggedLayer = nullptr;
    bool applyingLayerState = false; ///< A row is opened or closed by its layer, not by the user.

    /// Selected rows that went grey, and so left the selection until they come back.
    std::unordered_set<QTreeWidgetItem*> greySelection;
    bool changingGreySelection = false;
    GuiDispatcher dispatcher;
};

} // namespace kelm
