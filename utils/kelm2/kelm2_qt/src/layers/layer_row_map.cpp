/*
 * Links layers and tree rows through two maps, one for each direction. Both change under the same
 * lock, so a lookup from another thread cannot find a pair half added or half removed.
 */
#include "utils/kelm2/kelm2_qt/src/layers/layer_row_map.h"

#include "kelm2/layers/layer.h"

namespace kelm {

void LayerRowMap::add(Layer& layer, QTreeWidgetItem& row)
{
    const std::scoped_lock guard(lock);
    rows[&layer] = &row;
    layers[&row] = &layer;
}

void LayerRowMap::forget(const PropertyOwner* layer)
{
    const std::scoped_lock guard(lock);
    // extract() gives an empty node for an unknown layer; otherwise the node still holds the row
    // needed to erase the opposite entry.
    if (const auto entry = rows.extract(layer))
        layers.erase(entry.mapped());
}

void LayerRowMap::clear()
{
    const std::scoped_lock guard(lock);
    rows.clear();
    layers.clear();
}

QTreeWidgetItem* LayerRowMap::findRow(const PropertyOwner* layer) const
{
    const std::scoped_lock guard(lock);
    const auto found = rows.find(layer);
    return found == rows.end() ? nullptr : found->second;
}

Layer* LayerRowMap::findLayer(const QTreeWidgetItem* row) const
{
    const std::scoped_lock guard(lock);
    const auto found = layers.find(row);
    return found == layers.end() ? nullptr : found->second;
}

} // namespace kelm
