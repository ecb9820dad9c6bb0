/*
 * Keeps the layer tree, in which each layer owns its children and points back to its parent, along
 * with the base properties of a layer. Insertions and removals keep the child list and the parent
 * pointer in step, and removeChild also tells the ancestors. The property setters go through
 * atomic handles that removeAllProperties nulls, while the values stay in the layer's own fields.
 * Nothing here takes the tree lock, so callers that edit the tree must hold it.
 */
#include "kelm2/layers/layer.h"

#include "kelm2/layers/layer_manager.h"

#include <algorithm>

namespace kelm {

Layer::Layer(LayerManager& manager, const CharString& name, bool withBaseProperties)
    : PropertyOwner(manager), layerManager(manager), name(name)
{
    // Without them the handles stay null and the setters do nothing until createProperties is
    // called.
    if (withBaseProperties)
        addBaseProperties();
}

Layer::~Layer()
{
    // The list is taken first, so that no hook meets a half-destroyed child in it.
    for (auto& child : std::exchange(children, {})) {
        // Detached before it is destroyed, so that nothing run by its destructor can climb to this
        // half-destroyed parent.
        child->parent = nullptr;
        child.reset();
    }
    // The derived parts are gone by now, so a receiver may use the pointer as an identity but must
    // not call getKind or getClassId, which are pure virtual here.
    layerManager.notifyLayerDestroyed(this);
}

bool Layer::isBaseProperty(const Property* property) const
{
    // The null test matters after removeAllProperties, when a null argument would equal the nulled
    // handles. The enable property is left out because switching a layer changes the image.
    return property && (property == nameProperty || property == expandProperty ||
                        property == expandableProperty);
}

std::unique_ptr<LayerColorCorrector> Layer::makeCorrector(const TUtils::TNRegionData&)
{
    return nullptr;
}

CoreMembers& Layer::getMembers() const
{
    return layerManager.getMembers();
}

void Layer::removeAllProperties()
{
    // Nulled before the deletion, so that a setter loading a handle from here on finds null.
    nameProperty = nullptr;
    enableProperty = nullptr;
    expandProperty = nullptr;
    expandableProperty = nullptr;
    deleteAllProperties();
}

void Layer::addBaseProperties()
{
    removeAllProperties();

    // Each property starts from the current value of the field it is bound to, so rebuilding the
    // set loses nothing.
    nameProperty = addString({"name", "Name", PROPERTY_KEEP_ON_RESET}, SK_TEXT, getName(), &name);
    enableProperty = addBool({"enable", "启用", PROPERTY_NOT_IN_PANEL}, enabled, &enabled);
    expandProperty = addBool({"expand", "展开", PROPERTY_NOT_IN_PANEL}, expanded, &expanded);
    expandableProperty =
        addBool({"expandable", "可扩展", PROPERTY_NOT_IN_PANEL}, expandable, &expandable);
}

void Layer::setName(const CharString& text)
{
    // The handle is loaded once, so the test and the call see the same pointer. Without a property
    // the new value is dropped; the setters below work alike.
    if (PropertyString* property = nameProperty)
        property->setValue(text);
}

void Layer::setEnabled(bool on)
{
    if (PropertyBool* property = enableProperty)
        property->setValue(on);
}

void Layer::setExpanded(bool on)
{
    if (PropertyBool* property = expandProperty)
        property->setValue(on);
}

void Layer::setExpandable(bool on)
{
    if (PropertyBool* property = expandableProperty)
        property->setValue(on);
}

void Layer::setPropertiesHidden(bool hidden)
{
    for (Property* property : getProperties())
        property->updateFlag(PROPERTY_HIDDEN, hidden);
}

Layer* Layer::getChild(int index) const
{
    return index >= 0 && index < getChildCount() ? children[index].get() : nullptr;
}

int Layer::indexOfChild(const Layer* layer) const
{
    const auto found = std::ranges::find(children, layer, &std::unique_ptr<Layer>::get);
    return found == children.end() ? -1 : static_cast<int>(found - children.begin());
}

bool Layer::contains(const Layer* layer) const
{
    // Climbs from the layer towards the root, so the cost is the depth and not the size of the
    // subtree. Null gives false.
    while (layer && layer != this)
        layer = layer->getParent();
    return layer != nullptr;
}

Layer& Layer::insertChildAt(std::unique_ptr<Layer> layer, int index)
{
    const auto place = children.begin() + std::clamp(index, 0, getChildCount());
    // The reference is to the layer and not to its slot in the vector, so it survives later
    // insertions.
    Layer& child = **children.insert(place, std::move(layer));
    child.parent = this;
    return child;
}

Layer& Layer::appendChild(std::unique_ptr<Layer> layer)
{
    return insertChildAt(std::move(layer), getChildCount());
}

void Layer::insertChildAt(Layer& layer, int index)
{
    if (layer.getParent() != this) {
        // The removal runs the hooks of the old ancestors; a move within one parent, below, runs
        // none.
        insertChildAt(layer.getParent()->removeChild(&layer), index);
        return;
    }

    const auto from = children.begin() + indexOfChild(&layer);
    const auto to = children.begin() + std::clamp(index, 0, getChildCount());
    // With children A B C D, moving A to index 3 gives B C A D, and moving D to index 1 gives A D
    // B C. In both cases the layer lands in front of the child that stood at that index.
    if (from < to)
        std::rotate(from, from + 1, to);
    else
        std::rotate(to, from, from + 1);
}

bool Layer::insertChildAfter(Layer& layer, const Layer* sibling)
{
    const int index = indexOfChild(sibling);
    if (index < 0)
        return false;

    insertChildAt(layer, index + 1);
    return true;
}

std::unique_ptr<Layer> Layer::removeChild(const Layer* layer)
{
    const int index = indexOfChild(layer);
    if (index < 0)
        return nullptr;

    std::unique_ptr<Layer> child = std::move(children[index]);
    children.erase(children.begin() + index);
    child->parent = nullptr;

    // The hooks run once the child has left the list and has no parent, but while it and its
    // subtree are still alive.
    for (Layer* ancestor = this; ancestor; ancestor = ancestor->getParent())
        ancestor->onDescendantRemoved(*child);
    return child;
}

Layer* Layer::findLayerByClass(std::string_view classId)
{
    Layer* found = nullptr;
    enumLayers([&](Layer& layer) {
        if (layer.isOfClass(classId))
            found = &layer;
        // Answering false ends the walk at the first match, which may be this layer itself.
        return !found;
    });
    return found;
}

} // namespace kelm
