// Which row of the layer tree shows which layer.
#pragma once

#include <map>
#include <mutex>

class QTreeWidgetItem;

namespace kelm {

class Layer;
class PropertyOwner;

/// For any thread, under a leaf lock. It only compares the pointers, and answers null for one that
/// it does not know.
class LayerRowMap {
public:
    void add(Layer& layer, QTreeWidgetItem& row);
    void forget(const PropertyOwner* layer);
    void clear();

    QTreeWidgetItem* findRow(const PropertyOwner* layer) const;
    Layer* findLayer(const QTreeWidgetItem* row) const;

private:
    mutable std::mutex lock;
    std::map<const PropertyOwner*, QTreeWidgetItem*> rows;
    std::map<const QTreeWidgetItem*, Layer*> layers;
};

} // namespace kelm
